#pragma once

namespace quorvane {

// The retail edition's entry, called by its host program once the plug-ins
// are registered.
void mainRetail();

} // namespace quorvane
