#pragma once

#include <QString>

namespace quorvane {

// A random version 4 UUID in its 36-character lower-case text form, from the
// system's secure random source. Every row id is made this way on the device.
QString generateUuid();

} // namespace quorvane
