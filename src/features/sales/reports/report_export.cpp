/*
 * Names, packages and dates the files a report screen exports, and lays a report's flow out into
 * PDF bytes. The two ExportFile builders share one naming scheme, and every time passes through
 * toLocalTime(), so callers may hand in UTC.
 */
#include "features/sales/reports/report_export.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace quorvane {

QString exportFileName(const QString& kind, ExportFormat format, const QDateTime& now) {
    return kind + u"_export_"_s + now.toLocalTime().toString(u"yyyyMMdd_HHmmss"_s) +
           (format == ExportFormat::pdf ? u".pdf"_s : u".csv"_s);
}

ExportFile csvExportFile(QByteArray bytes, const QString& kind, const QString& subject,
                         const QDateTime& now) {
    return {std::move(bytes), exportFileName(kind, ExportFormat::csv, now), u"text/csv"_s, subject};
}

ExportFile pdfExportFile(QByteArray bytes, const QString& kind, const QDateTime& now) {
    return {std::move(bytes), exportFileName(kind, ExportFormat::pdf, now), u"application/pdf"_s, {}};
}

// The conversion can move the date: 2026-03-05 23:30 UTC on a machine at UTC+2 comes out as
// "2026-03-06 01:30".
QString exportRecordDate(const QDateTime& time) {
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QString exportGeneratedAt(const QDateTime& now) {
    // Fixed because "MMM" is a month name, which another locale would write in its own language.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(now.toLocalTime(), u"MMM d, yyyy HH:mm"_s);
}

QByteArray renderReportPdf(QList<pdf::ElementPtr> flow, const QString& title) {
    return pdf::PagedDocument(pdf::PageOrientation::landscape, QMarginsF(20, 20, 20, 20), std::move(flow),
                              title)
        .toPdf();
}

pdf::TableStyle reportTableStyle() {
    return {};
}

} // namespace quorvane
