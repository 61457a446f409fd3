#pragma once

#include <QString>

namespace quorvane {

// How a sale identifier is shown to people: a sale number ("QV-T1-00025", any
// case) whole in upper case; any other id as its last eight ASCII letters and
// digits in upper case; an id without any of them unchanged.
QString formatSaleIdForDisplay(const QString& id);

} // namespace quorvane
