#pragma once

#include "core/pdf/pdf_document.h"
#include "core/utils/printer_settings.h"
#include "features/sales/receipt/receipt_data.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quorvane {

// Roll widths of the PDF receipt, in points.
inline constexpr double kReceiptRoll57Width = 161.5748;
inline constexpr double kReceiptRoll80Width = 226.7717;

inline double receiptRollWidth(PrinterPaperSize paperSize) {
    return paperSize == PrinterPaperSize::mm58 ? kReceiptRoll57Width : kReceiptRoll80Width;
}

// What a receipt layout gives: its side margin and its blocks, top to bottom.
struct ReceiptPdfTemplateLayout {
    double horizontalMargin = 0;
    QList<pdf::ElementPtr> elements;
};

// Replaces currency signs and typographic marks that receipt fonts and
// printers' PDF paths often lack by plain forms ("NGN 1,500.00").
QString safePdfAmount(const QString& text);

ReceiptPdfTemplateLayout buildClassicReceiptPdfTemplate(const ReceiptData& receipt,
                                                        const std::optional<QImage>& logo);
ReceiptPdfTemplateLayout buildModernReceiptPdfTemplate(const ReceiptData& receipt,
                                                       const std::optional<QImage>& logo);
ReceiptPdfTemplateLayout buildMinimalReceiptPdfTemplate(const ReceiptData& receipt);

// The business logo of a stored path, decoded; nothing for a missing,
// unreadable or undecodable file or one not fetched yet.
std::optional<QImage> loadReceiptLogo(const std::optional<QString>& storedPath);

// One page as long as the receipt, on a roll `pageWidth` points wide.
pdf::PdfDocument buildReceiptPdfDocument(const ReceiptData& receipt, const std::optional<QImage>& logo,
                                         ReceiptTemplate receiptTemplate,
                                         double pageWidth = kReceiptRoll80Width);
QByteArray buildReceiptPdfFromReceiptData(const ReceiptData& receipt, const std::optional<QString>& logoPath,
                                          ReceiptTemplate receiptTemplate,
                                          double pageWidth = kReceiptRoll80Width);

} // namespace quorvane
