/*
 * Shows the tax or service fee of closed sales as a totals card over one row per sale, with
 * period, refund and metric filters. The controller holds the sales, filters and load state, and
 * its changed signal leads to rebuild, which picks one of four views: no business, loading, error
 * or content. The business id and the business entity arrive through two separate watches that
 * bindBusiness reconciles. The first load waits for the first show, and later ones come from
 * filters, retries or a change of business. An export uses the sales and metric the controller
 * holds at that moment.
 */
#include "features/sales/reports/tax_service_report_screen.h"

#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/sales/reports/report_exporter.h"
#include "features/sales/reports/report_screen_parts.h"
#include "features/sales/reports/tax_service_report_controller.h"
#include "features/sales/sales_providers.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The time is moved to the local zone before formatting. The fixed English locale keeps month
// names in English whatever language the app uses, and HH gives a 24-hour clock, so seven past two
// in the afternoon reads 14:07.
QString rowDate(const QDateTime& time) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time.toLocalTime(), QStringLiteral("MMM d, yyyy \u00B7 HH:mm"));
}

// "1 sale", "0 sales": fixed English words.
QString saleCount(int count) {
    return QString::number(count) + QStringLiteral(" sale") + (count == 1 ? QString() : QStringLiteral("s"));
}

AppIconKind metricIcon(ReportMetric metric) {
    return metric == ReportMetric::tax ? AppIconKind::percent : AppIconKind::roomService;
}

// Takes the theme as an argument so that the icon's colour callback in makeTotals can ask again
// with whatever theme it is handed.
QColor metricColor(const AppThemeData& theme, ReportMetric metric) {
    return metric == ReportMetric::tax ? theme.colors.primary : theme.colors.tertiary;
}

} // namespace

// The watches stay alive as long as the screen does. Until a provider has a value, its readers
// fall back to an empty optional, which the screen treats as no business.
struct TaxServiceReportScreen::Holder {
    Watch<std::optional<QString>> businessId;
    Watch<std::optional<BusinessEntity>> business;
};

// Builds the chips before the controller, whose bounds callback captures them, and every widget
// before screenReady, because retranslate and rebuild use them without null checks.
TaxServiceReportScreen::TaxServiceReportScreen(AppScope& scope, ShellSession& session,
                                               std::function<void()> back, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_back(std::move(back))
    , m_holder(std::make_unique<Holder>()) {
    setObjectName(QStringLiteral("taxServiceReportScreen"));
    m_periodChips = new ReportPeriodChips(scope.clock());
    auto& sales = scope[salesRepositoryProvider];
    TaxServiceReportController::Dependencies deps;
    // The capture refers to the provider inside the scope, not to the local name, so it stays
    // valid after the constructor as long as the scope lives. The repository is read anew on each
    // call.
    deps.sales = [&sales] { return std::shared_ptr<SalesReadRepository>(sales.read()); };
    deps.businessId = [this] { return m_holder->businessId.value().valueOr(std::nullopt); };
    // Bounds are asked of the chips on each call, so a load covers the period chosen at that time
    // rather than the one at construction.
    deps.bounds = [chips = m_periodChips] {
        const ReportPeriodBounds bounds = chips->bounds();
        return ReportBounds{bounds.from, bounds.to};
    };
    m_controller = new TaxServiceReportController(std::move(deps), this);
    const AppLocalizations texts = textsFor(this);
    m_exporter = new ReportExporter(
        this, {texts.fileSharingNotReadyStopAndRunAgain(), texts.pdfSharingNotReadyStopAndRunAgain()});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleBar =
        new ReportTitleBar(QStringLiteral("taxService"), AppIconKind::percent, 24, session, m_back, this);
    m_titleBar = titleBar;
    m_titleBadge = titleBar->badge();
    m_exportButton = titleBar->exportButton();
    connect(m_exportButton, &ReportExportMenuButton::exportChosen, this, &TaxServiceReportScreen::exportAs);
    column->addWidget(m_titleBar);

    m_filterPanel = new ReportFilterPanel(QStringLiteral("taxService"), m_periodChips);
    connect(m_filterPanel, &ReportFilterPanel::reloadRequested, this, [this] { m_controller->load(); });
    m_filterPanel->addRefundFilter();
    connect(m_filterPanel, &ReportFilterPanel::refundFilterChosen, this,
            [this](std::optional<bool> refunded) {
                // Choosing the refund state already in force is ignored. An empty optional is a
                // choice of its own, distinct from false.
                if (refunded != m_controller->refundedFilter()) m_controller->setRefundedFilter(refunded);
            });
    // The labels start empty and are filled by retranslate. Its order, tax then service fee, must
    // match the index test below, where 1 means service fee and any other index means tax.
    m_metric = new AppSegmentedControl({QString(), QString()});
    m_metric->setObjectName(QStringLiteral("taxServiceMetric"));
    connect(m_metric, &AppSegmentedControl::currentIndexChanged, this, [this](int index) {
        m_controller->setMetric(index == 1 ? ReportMetric::serviceFee : ReportMetric::tax);
    });
    m_filterPanel->addFilter(m_metric);

    m_scaffold = new ReportScaffold(QStringLiteral("taxService"), m_filterPanel, this);
    column->addWidget(m_scaffold, 1);

    connect(m_controller, &TaxServiceReportController::changed, this, &TaxServiceReportScreen::rebuild);
    connect(m_exporter, &ReportExporter::runningChanged, this, &TaxServiceReportScreen::rebuild);
    m_holder->businessId = scope[effectiveBusinessIdProvider].watch([this](const auto&) { bindBusiness(); });
    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { bindBusiness(); });
    // Picks up values the watches already hold. Since m_started is still false, this records the
    // id without loading.
    bindBusiness();
    screenReady();
}

// Defined here because unique_ptr needs the complete Holder type to delete it, and the header only
// declares that type.
TaxServiceReportScreen::~TaxServiceReportScreen() = default;

// Only the first show starts a load, and it is queued so that the show event finishes first. If no
// id is known by then nothing is asked for, and bindBusiness loads once an id arrives, since
// m_started is already true.
void TaxServiceReportScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    if (m_started) return;
    m_started = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_loadedFor) m_controller->load();
        },
        Qt::QueuedConnection);
}

void TaxServiceReportScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    retranslate();
}

// The two watches can disagree for a while. If the id is already "b2" but the entity is still
// "b1", m_business is dropped so that the old currency and name are not used with the new id. The
// load depends on the id alone and may start before the entity arrives.
void TaxServiceReportScreen::bindBusiness() {
    const std::optional<QString> id = m_holder->businessId.value().valueOr(std::nullopt);
    m_business = m_holder->business.value().valueOr(std::nullopt);
    if (m_business && (!id || m_business->id != *id)) m_business.reset();
    // A business that becomes effective (or changes) while the page is open is loaded for.
    if (id != m_loadedFor) {
        // An empty id is recorded too, so going from "b1" to none and back to "b1" loads again.
        m_loadedFor = id;
        if (m_started && id) m_controller->load();
    }
    rebuild();
}

// Also runs on each resize, so it only touches texts and visibility and leaves the rows alone. The
// window's width decides, not this widget's: at 599 the subtitle and badge are gone, at 600 they
// show.
void TaxServiceReportScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    const bool wide = window() && window()->width() >= 600;
    m_titleBar->setTitle(texts.taxService());
    m_titleBar->setSubtitle(wide ? texts.totalsFromFilteredSales() : QString());
    m_titleBadge->setVisible(wide);
    m_filterPanel->retranslate();
    m_metric->setSegments({texts.tax(), texts.serviceFee()});
}

// Labels in the cards get their colours when they are built, so a theme change has to build them
// again.
void TaxServiceReportScreen::restyle() {
    m_filterPanel->restyle();
    rebuild();
}

// The order of the checks matters: makeTotals and makeRow dereference m_business, so the case
// without one must return first. Loading comes before error, and both return before any card is
// built.
void TaxServiceReportScreen::rebuild() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    retranslate();
    const std::optional<QString> id = m_holder->businessId.value().valueOr(std::nullopt);
    if (!id || !m_business) {
        m_exportButton->setEnabled(false);
        // The back arrow stays: a page opened over the shell must lead back.
        m_exportButton->hide();
        m_scaffold->showNoBusiness(AppIconKind::storefront, texts.noBusinessSelected(),
                                   texts.selectABusinessToViewTaxServiceReports());
        return;
    }
    // Undoes the hide of the branch without a business. The runningChanged connection brings
    // control back here, so the button is enabled again once an export ends.
    m_exportButton->show();
    m_exportButton->setEnabled(m_controller->canExport() && !m_exporter->isRunning());
    if (m_controller->isLoading()) {
        m_scaffold->showLoading();
        return;
    }
    if (m_controller->error()) {
        m_scaffold->showError(*m_controller->error(), [this] { m_controller->load(); });
        return;
    }
    m_scaffold->setTotals(makeTotals());
    // Rows are given as callbacks that read the controller's current list when called, so no row
    // is built here. The empty view is built each time, whether or not there are sales.
    m_scaffold->setResults([this] { return int(m_controller->sales().size()); },
                           [this](int index) { return makeRow(index); }, makeEmpty());
    m_scaffold->showContent();
}

// Needs m_business to be set. The figures are whole minor units and pass through fromMinorUnits
// before formatting. Both the metric total and the gross total cover the same loaded sales.
QWidget* TaxServiceReportScreen::makeTotals() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const ReportMetric metric = m_controller->metric();
    const TaxServiceFigures figures = m_controller->figures();
    const QColor color = metricColor(theme, metric);
    const QString currency = m_business->currency;
    auto* card = new AppCard;
    card->setObjectName(QStringLiteral("taxServiceTotalsCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    auto* icon = new AppIconView(
        metricIcon(metric), 28, [metric](const AppThemeData& t) { return metricColor(t, metric); }, card);
    icon->setFixedSize(40, 40);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* figuresColumn = new QVBoxLayout;
    figuresColumn->setSpacing(2);
    QLabel* title =
        reportPlainLabel(reportMetricCaption(metric, texts).toUpper() + QStringLiteral(" TOTAL"), card);
    title->setObjectName(QStringLiteral("taxServiceTotalTitle"));
    styleLabel(title, theme.text(AppTextStyle::labelMedium), color);
    QLabel* total = reportPlainLabel(formatMoney(currency, fromMinorUnits(figures.metricTotal)), card);
    total->setObjectName(QStringLiteral("taxServiceMetricTotal"));
    styleLabel(total, theme.text(AppTextStyle::headlineMedium), color);
    auto* grossRow = new QHBoxLayout;
    QLabel* grossCaption = reportPlainLabel(texts.grossTotal(), card);
    styleLabel(grossCaption, theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
    QLabel* gross = reportPlainLabel(formatMoney(currency, fromMinorUnits(figures.grossTotal)), card);
    gross->setObjectName(QStringLiteral("taxServiceGrossTotal"));
    styleLabel(gross, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    grossRow->addWidget(grossCaption);
    grossRow->addWidget(gross);
    grossRow->addStretch(1);
    figuresColumn->addWidget(title);
    figuresColumn->addWidget(total);
    figuresColumn->addLayout(grossRow);
    row->addLayout(figuresColumn, 1);
    QWidget* badge = reportTag(AppIconKind::receipt, saleCount(figures.saleCount), card);
    badge->setObjectName(QStringLiteral("taxServiceSaleCount"));
    row->addWidget(badge, 0, Qt::AlignTop);
    return card;
}

// The index must lie within the controller's current list. The sale is a reference into that list,
// so the callback below captures only the refunded flag, which stays valid after a later load
// replaces the sales.
QWidget* TaxServiceReportScreen::makeRow(int index) {
    const SaleEntity& sale = m_controller->sales()[index];
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const ReportMetric metric = m_controller->metric();
    const bool refunded = sale.refundedAt.has_value();
    const QColor accent = refunded ? theme.colors.error : theme.colors.primary;
    const QString currency = m_business->currency;
    // Refunded rows get the error colour and a see-through error background, fainter on a dark
    // theme (0.35) than on a light one (0.5).
    auto* card = new ReportStripeCard(
        accent, refunded ? withOpacity(theme.colors.errorContainer, theme.isDark() ? 0.35 : 0.5)
                         : theme.colors.surfaceContainerLow);
    card->setObjectName(QStringLiteral("taxServiceSaleRow"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 10, 12, 10);
    row->setSpacing(12);
    auto* icon = new AppIconView(
        metricIcon(metric), 22,
        [refunded](const AppThemeData& t) { return refunded ? t.colors.error : t.colors.primary; }, card);
    icon->setFixedSize(36, 36);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* first = new QHBoxLayout;
    QLabel* number = reportPlainLabel(QStringLiteral("Sale #") + sale.saleNumber, card);
    number->setObjectName(QStringLiteral("taxServiceSaleNumber"));
    number->setMinimumWidth(1);
    styleLabel(number, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    first->addWidget(number, 1);
    if (refunded) {
        QLabel* badge = reportPlainLabel(texts.refunded(), card);
        badge->setObjectName(QStringLiteral("taxServiceRefundedTag"));
        badge->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 8px;")
                .arg(theme.colors.onError.name(QColor::HexArgb), theme.colors.error.name(QColor::HexArgb)));
        first->addWidget(badge);
    }
    // The sale's own amount goes straight to formatMoney, without the conversion from minor units
    // that the totals need.
    QLabel* amount = reportPlainLabel(formatMoney(currency, reportMetricAmount(sale, metric)), card);
    amount->setObjectName(QStringLiteral("taxServiceRowAmount"));
    styleLabel(amount, theme.text(AppTextStyle::titleSmall), accent);
    first->addWidget(amount);
    lines->addLayout(first);
    lines->addLayout(reportDateRow(rowDate(sale.createdAt), card));
    auto* third = new QHBoxLayout;
    third->addWidget(
        reportTag(AppIconKind::receipt,
                  texts.finalLabel() + QStringLiteral(": ") + formatMoney(currency, sale.finalAmount), card));
    third->addStretch(1);
    lines->addLayout(third);
    row->addLayout(lines, 1);
    // A number wider than 320 pixels ends in an ellipsis. The minimum width of 1 set above lets
    // the layout squeeze the label further on narrow screens.
    number->setText(number->fontMetrics().elidedText(number->text(), Qt::ElideRight, 320));
    return card;
}

QWidget* TaxServiceReportScreen::makeEmpty() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("taxServiceEmpty"));
    auto* box = new QVBoxLayout(empty);
    box->setContentsMargins(0, 48, 0, 48);
    auto* icon = new AppIconView(
        AppIconKind::percent, 40, [](const AppThemeData& t) { return t.colors.primary; }, empty);
    icon->setFixedSize(56, 56);
    box->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = reportPlainLabel(texts.noSalesMatchYourFilters(), empty);
    QLabel* text = reportPlainLabel(texts.tryADifferentDateRangeOrRefundStatus(), empty);
    styleLabel(title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(text, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    for (QLabel* label : {title, text}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        box->addWidget(label);
    }
    return empty;
}

// Repeats the button's conditions because this method is public and can be called without the
// button. An empty list gives a warning instead of a file with no rows.
void TaxServiceReportScreen::exportAs(ExportFormat format) {
    if (!m_controller->canExport() || m_exporter->isRunning() || !m_business) return;
    const AppLocalizations texts = textsFor(this);
    if (m_controller->sales().isEmpty()) {
        AppSnackBar::warning(this, texts.noRowsToExportForSelectedFilters());
        return;
    }
    const TaxServiceExportInput input{*m_business, m_controller->sales(), m_controller->metric()};
    // The time is read once, when the export is asked for. The builder captures copies and not the
    // screen, so it does not depend on the controller's state when it runs.
    const QDateTime now = m_scope.clock().now();
    m_exporter->start(
        format, [format, input, texts, now] { return buildTaxServiceExport(format, input, texts, now); });
}

} // namespace quorvane

#include "moc_tax_service_report_screen.cpp"
