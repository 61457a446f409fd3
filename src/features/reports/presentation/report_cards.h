#pragma once

#include "core/widgets/app_icons.h"
#include "features/reports/domain/report_bundle.h"
#include "l10n/app_localizations.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace quorvane {

// The pieces of the business report page: the summary at its top, the
// eleven report cards and the rows they share. Every text that comes from
// the store (names, methods, categories) is shown as plain text.

// A rounded card with a title, a subtitle and a body.
class ReportCard : public QWidget {
    Q_OBJECT
public:
    ReportCard(const QString& title, const QString& subtitle, QWidget* body, QWidget* parent = nullptr);
    QString title() const;
    QWidget* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QWidget* m_body;
};

// A label and a value with an icon on a small rounded tile.
QWidget* reportHeroStatTile(const QString& label, const QString& value, AppIconKind icon,
                            QWidget* parent = nullptr);

// The hero summary above the filters: sale count and revenue.
QWidget* reportHeroSummary(const ReportBundle& bundle, const QString& currency,
                           const AppLocalizations& texts);

// The margin as shown: gross profit over revenue, 0 without revenue.
double reportMargin(const ReportBundle& bundle);

// The eleven cards, each from the bundle and, except the stock cards, the currency.
QWidget* profitCard(const ReportBundle& bundle, const QString& currency, const AppLocalizations& texts);
QWidget* topProductsCard(const ReportBundle& bundle, const QString& currency, const AppLocalizations& texts);
QWidget* worstProductsCard(const ReportBundle& bundle, const QString& currency,
                           const AppLocalizations& texts);
QWidget* monthlyTrendsCard(const ReportBundle& bundle, const QString& currency,
                           const AppLocalizations& texts);
QWidget* peakHoursCard(const ReportBundle& bundle, const QString& currency, const AppLocalizations& texts);
QWidget* categoryPerformanceCard(const ReportBundle& bundle, const QString& currency,
                                 const AppLocalizations& texts);
QWidget* staffPerformanceCard(const ReportBundle& bundle, const QString& currency,
                              const AppLocalizations& texts);
QWidget* productProfitabilityCard(const ReportBundle& bundle, const QString& currency,
                                  const AppLocalizations& texts);
QWidget* paymentMethodsCard(const ReportBundle& bundle, const QString& currency,
                            const AppLocalizations& texts);
QWidget* inventoryMovementCard(const ReportBundle& bundle, const AppLocalizations& texts);
QWidget* lowStockCard(const ReportBundle& bundle, const AppLocalizations& texts);

} // namespace quorvane
