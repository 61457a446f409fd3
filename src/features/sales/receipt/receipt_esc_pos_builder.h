#pragma once

#include "core/utils/printer_settings.h"
#include "features/sales/receipt/receipt_data.h"

#include <QByteArray>

#include <optional>

namespace quorvane {

// The ESC/POS bytes of one thermal receipt, ending with a paper cut: 80 mm
// paper for mm80 and 58 mm otherwise; the minimal template prints the
// minimal look, the others the classic one. Every text is reduced to plain
// ASCII first, so any receipt prints. `logoPath` is the business's stored
// logo path; a logo that cannot be found or read is left out.
QByteArray buildReceiptEscPosBytes(const ReceiptData& receipt, const std::optional<QString>& logoPath,
                                   PrinterPaperSize paperSize, ReceiptTemplate receiptTemplate);

} // namespace quorvane
