/*
 * Passes platform errors to one process-wide handler; if none is set or it returns false, the
 * error goes to stderr without its stack trace.
 */
#include "platform/platform_errors.h"

#include <cstdio>

namespace quorvane {

namespace {
PlatformErrorHandler& handler() {
    static PlatformErrorHandler h;
    return h;
}
} // namespace

void setPlatformErrorHandler(PlatformErrorHandler h) {
    handler() = std::move(h);
}

void reportPlatformError(const QString& error, const QString& stackTrace) {
    if (handler() && handler()(error, stackTrace)) return;
    std::fprintf(stderr, "Platform error: %s\n", qPrintable(error));
}

} // namespace quorvane
