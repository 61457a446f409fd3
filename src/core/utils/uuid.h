#pragma once

#include <QString>

namespace quorvane {

// A UUID in version 4 form (36 lower-case characters) that leads with the time
// it was made, so later ids sort later. Every row id is made this way.
QString generateUuid();

} // namespace quorvane
