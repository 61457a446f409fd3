#pragma once

#include "core/pdf/pdf_report.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace quorvane {

// The two files every report screen exports, in the order its menu lists them.
enum class ExportFormat { pdf, csv };

// A built export, ready for the share sheet.
struct ExportFile {
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    QString subject; // CSV only
};

// "sales" + "_export_" + "20260305_140700" + ".csv": the local time of writing.
QString exportFileName(const QString& kind, ExportFormat format, const QDateTime& now);
ExportFile csvExportFile(QByteArray bytes, const QString& kind, const QString& subject, const QDateTime& now);
ExportFile pdfExportFile(QByteArray bytes, const QString& kind, const QDateTime& now);

// A record's time in local time, "2026-03-05 14:07".
QString exportRecordDate(const QDateTime& time);
// The generation time of a report, "Mar 5, 2026 14:07", in English whatever the language.
QString exportGeneratedAt(const QDateTime& now);

// Every report page: A4 landscape with 20 points all round.
QByteArray renderReportPdf(QList<pdf::ElementPtr> flow, const QString& title);

// The table look of the transactions and tax reports; the sales export aligns
// everything left and centres rows vertically.
pdf::TableStyle reportTableStyle();

} // namespace quorvane
