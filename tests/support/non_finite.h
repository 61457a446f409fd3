#pragma once

#include <limits>

namespace quorvane::test {

// Amounts no field or record may take.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace quorvane::test
