#pragma once

#include <QtGlobal>

namespace quorvane {

// Goes up each time a theme is put into effect: a page that made widgets in
// the theme's colours makes them again only when it changed, not on every
// palette change that reaches it (being moved into a window is one).
quint64 appThemeGeneration();

} // namespace quorvane
