#pragma once

namespace quorvane {

// The restaurant edition's entry, called by the host program once its
// plug-ins are registered.
void main();

} // namespace quorvane
