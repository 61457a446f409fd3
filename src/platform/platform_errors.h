#pragma once

#include <QString>

#include <functional>

namespace quorvane {

// Errors that a platform plug-in cannot hand back to a caller (a failure in
// a callback from the system). The handler answers whether it handled the
// error; when it did not, the plug-in reports it its own way (stderr).
using PlatformErrorHandler = std::function<bool(const QString& error, const QString& stackTrace)>;

void setPlatformErrorHandler(PlatformErrorHandler handler);
void reportPlatformError(const QString& error, const QString& stackTrace);

} // namespace quorvane
