#pragma once

#include <QStringList>

namespace quorvane {

// The currencies a business can pick, "USD" first and the default.
const QStringList& supportedCurrencyCodes();

} // namespace quorvane
