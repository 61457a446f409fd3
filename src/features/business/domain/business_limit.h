#pragma once

#include <QtGlobal>

namespace quorvane {

// One installation holds at most this many businesses, whoever asks.
inline constexpr qsizetype kMaxBusinessesPerDevice = 3;

inline bool canAddBusiness(qsizetype existingBusinesses) {
    return existingBusinesses < kMaxBusinessesPerDevice;
}

} // namespace quorvane
