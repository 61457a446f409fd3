#pragma once

#include <QString>

namespace quorvane {

// The number of the printer's test receipt: no sale has it.
inline QString testPrintSaleNumber() {
    return QStringLiteral("TEST-PRINT");
}

// How a sale identifier is shown to people: a sale number ("QV-T1-00025", any
// case) whole in upper case, and so the test receipt's number; any other id as
// its last eight ASCII letters and digits in upper case; an id without any of
// them unchanged.
QString formatSaleIdForDisplay(const QString& id);

} // namespace quorvane
