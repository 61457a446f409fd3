#pragma once

#include "core/widgets/app_snack_bar.h"

#include <QString>

namespace quorvane::test {

// The message of the snack bar on screen, empty when none shows.
inline QString toastText() {
    return AppSnackBar::current() ? AppSnackBar::current()->message() : QString();
}

} // namespace quorvane::test
