#pragma once

namespace quorvane {

// Hands the heap that the program has freed back to the system. After a
// large page closes (a year's business reports), the C library otherwise
// keeps the freed memory mapped, and the program stays that size for good.
void releaseFreedMemory();

} // namespace quorvane
