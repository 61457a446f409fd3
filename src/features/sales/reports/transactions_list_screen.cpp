/*
 * Shows the payment lines of the business in use as cards, with filters, optional totals and
 * export. Two scope watches feed bindBusiness(), which settles the business, asks the controller
 * for a load when the id changes and renews the watch on the payment methods. The filter widgets
 * write into the controller, and its change signal, like those of the exporter and the session,
 * leads to rebuild(), which picks one scaffold state: no business, loading, error or content.
 * Cards and totals read a snapshot of the lines kept in the holder, so rebuild() refreshes it
 * before it hands out the builders.
 */
#include "features/sales/reports/transactions_list_screen.h"

#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/utils/sale_number_display.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/sales/presentation/sale_detail_screen.h"
#include "features/sales/reports/report_exporter.h"
#include "features/sales/reports/report_screen_parts.h"
#include "features/sales/reports/transactions_list_controller.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_session.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The locale is fixed to US English, so month names do not follow the system language, and the
// moment is turned into local time first. A sale at five past two in the afternoon, local time,
// ends in "14:05".
QString cardDate(const QDateTime& time) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time.toLocalTime(), QStringLiteral("MMM d, yyyy \u00B7 HH:mm"));
}

// "1 line", "2 lines": fixed English words.
QString lineCount(int count) {
    // Only exactly 1 drops the "s", so an empty count reads "0 lines".
    return QString::number(count) + QStringLiteral(" line") + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Keeps the watches and their value types out of the header, which only needs to declare the
// struct.
struct TransactionsListScreen::Holder {
    Watch<std::optional<QString>> businessId;
    Watch<std::optional<BusinessEntity>> business;
    Watch<QList<PaymentMethodEntity>> methods;
    // The id the methods watch was made for, empty when there is no business. bindMethods()
    // compares against it to keep a watch that still fits.
    QString methodsBusiness;
    // The filtered lines as of the last rebuild(). The result callbacks index into this list, so
    // the count and the cards agree with each other even if the controller's own list has moved
    // on.
    QList<PaymentTransactionLineEntity> visible;
};

TransactionsListScreen::TransactionsListScreen(AppScope& scope, ShellSession& session, Actions actions,
                                               QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_actions(std::move(actions))
    , m_holder(std::make_unique<Holder>()) {
    setObjectName(QStringLiteral("transactionsListScreen"));
    // Made before the controller, because the bounds callback below captures this pointer by
    // value.
    m_periodChips = new ReportPeriodChips(scope.clock());
    auto& sales = scope[salesRepositoryProvider];
    TransactionsListController::Dependencies deps;
    // The repository is read from the scope's entry at each call, not once here, and the captured
    // reference points into the scope, which therefore has to outlive the controller.
    deps.sales = [&sales] { return std::shared_ptr<SalesReadRepository>(sales.read()); };
    // A watch that has no value yet counts as no business.
    deps.businessId = [this] { return m_holder->businessId.value().valueOr(std::nullopt); };
    deps.staff = [&session] { return session.currentStaff(); };
    // The period is taken from the chips when the controller asks, so a load uses what is chosen
    // at that moment.
    deps.bounds = [chips = m_periodChips] {
        const ReportPeriodBounds bounds = chips->bounds();
        return ReportBounds{bounds.from, bounds.to};
    };
    m_controller = new TransactionsListController(std::move(deps), this);
    m_exporter = new ReportExporter(this, {kTransactionsCsvShareNotReady, kTransactionsPdfShareNotReady});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleBar = new ReportTitleBar(QStringLiteral("transactions"), AppIconKind::wallet, 24, session,
                                        m_actions.back, this);
    m_titleBar = titleBar;
    m_titleBadge = titleBar->badge();
    m_exportButton = titleBar->exportButton();
    connect(m_exportButton, &ReportExportMenuButton::exportChosen, this, &TransactionsListScreen::exportAs);
    column->addWidget(m_titleBar);

    m_filterPanel = new ReportFilterPanel(QStringLiteral("transactions"), m_periodChips);
    connect(m_filterPanel, &ReportFilterPanel::reloadRequested, this, [this] { m_controller->load(); });
    m_search = new AppTextField(QString());
    m_search->setObjectName(QStringLiteral("transactionsSearch"));
    connect(m_search, &AppTextField::textChanged, m_controller, &TransactionsListController::setSearchText);
    m_filterPanel->addFilter(m_search);
    // This holder keeps the method filter's place in the panel while rebuildMethods() swaps what
    // is inside it: a progress bar, an error text or the combo box.
    m_methodHolder = new QWidget;
    m_methodHolder->setObjectName(QStringLiteral("transactionsMethodHolder"));
    new QVBoxLayout(m_methodHolder);
    m_methodHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_filterPanel->addFilter(m_methodHolder);
    m_filterPanel->addRefundFilter();
    connect(m_filterPanel, &ReportFilterPanel::refundFilterChosen, this,
            [this](std::optional<bool> refunded) {
                // Choosing the state that is already set leaves the controller alone.
                if (refunded != m_controller->refundedFilter()) m_controller->setRefundedFilter(refunded);
            });

    m_scaffold = new ReportScaffold(QStringLiteral("transactions"), m_filterPanel, this);
    column->addWidget(m_scaffold, 1);

    // Three sources redraw the page: the lines and filters, the running state of an export, which
    // decides whether the button is enabled, and the session, whose staff role decides whether
    // totals show.
    connect(m_controller, &TransactionsListController::changed, this, &TransactionsListScreen::rebuild);
    connect(m_exporter, &ReportExporter::runningChanged, this, &TransactionsListScreen::rebuild);
    connect(&session, &ShellSession::changed, this, &TransactionsListScreen::rebuild);
    // The watches are taken after the widgets and the controller exist, since bindBusiness() uses
    // both. The call by hand below picks up values that the watches already hold.
    m_holder->businessId = scope[effectiveBusinessIdProvider].watch([this](const auto&) { bindBusiness(); });
    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { bindBusiness(); });
    bindBusiness();
    screenReady();
}

// Defined here, where Holder is complete, because the unique_ptr has to delete it.
TransactionsListScreen::~TransactionsListScreen() = default;

void TransactionsListScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    // Show events repeat each time the page comes back, and only the first one queues a load.
    if (m_started) return;
    m_started = true;
    // The first load starts once the page is on screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // With no business yet, nothing is asked for here. m_started is already true by then,
            // so bindBusiness() starts the load itself once an id arrives.
            if (m_loadedFor) m_controller->load();
        },
        Qt::QueuedConnection);
}

void TransactionsListScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // The subtitle and the badge depend on the window's width, so a resize has to decide on them
    // again.
    retranslate();
}

// Brings the two business watches together and is run by either of them. It may run many times
// with the same id, and only a change of id starts a load.
void TransactionsListScreen::bindBusiness() {
    const std::optional<QString> id = m_holder->businessId.value().valueOr(std::nullopt);
    m_business = m_holder->business.value().valueOr(std::nullopt);
    // The id and the entity come from separate watches and may change one after the other. If the
    // id is already B while the entity is still A, the page counts as having no business until the
    // entity catches up.
    if (m_business && (!id || m_business->id != *id)) m_business.reset();
    // A business that becomes effective (or changes) while the page is open is loaded for.
    if (id != m_loadedFor) {
        // Recorded even before the page is first shown, because the queued first load checks it.
        // When the id goes away it is recorded as empty and no load starts.
        m_loadedFor = id;
        if (m_started && id) m_controller->load();
    }
    bindMethods();
    rebuild();
}

void TransactionsListScreen::bindMethods() {
    const QString id = m_business ? m_business->id : QString();
    // The same business with a live watch needs nothing. Without a business there is no watch, so
    // the code goes on and clears the holder again, which does no harm to an empty one.
    if (id == m_holder->methodsBusiness && m_holder->methods) return;
    m_holder->methodsBusiness = id;
    // The old watch is dropped before a new one is made, so methods of the previous business
    // cannot stay in use when the id is empty.
    m_holder->methods.reset();
    if (!id.isEmpty())
        m_holder->methods = m_scope[activePaymentMethodsForBusinessProvider].watch(
            id, [this](const auto&) { rebuildMethods(); });
    rebuildMethods();
}

// Fills the method holder from the state of the watch: nothing without a watch, an error text or a
// busy bar without a usable value, otherwise the combo box. The content is made anew each time, so
// the chosen filter has to be restored from the controller.
void TransactionsListScreen::rebuildMethods() {
    QLayout* layout = m_methodHolder->layout();
    // takeAt() hands the item over to the caller, and deleting the item does not delete its
    // widget. The widget is hidden at once because deleteLater() only takes effect back in the
    // event loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Cleared before any early return, so that retranslate() does not reach for the box just
    // removed.
    m_methods = nullptr;
    if (!m_holder->methods) return;
    const AppLocalizations texts = textsFor(this);
    const AsyncValue<QList<PaymentMethodEntity>>& value = m_holder->methods.value();
    const QList<PaymentMethodEntity>* methods = value.usableValue();
    // A usable value is preferred to an error. The error shows only when there is no list to
    // offer, and with neither the request is taken to be under way.
    if (!methods) {
        if (const AsyncError* error = value.error()) {
            layout->addWidget(
                new AppInlineErrorText(texts.couldNotLoadPaymentMethods(error->message), m_methodHolder));
        } else {
            auto* bar = new QProgressBar(m_methodHolder);
            // A range from 0 to 0 turns the bar into a busy indicator with no known end.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(2);
            layout->addWidget(bar);
        }
        return;
    }
    QStringList names;
    for (const PaymentMethodEntity& method : *methods)
        names << method.name;
    auto* label = reportPlainLabel(texts.payment(), m_methodHolder);
    styleLabel(label, appTheme().text(AppTextStyle::labelMedium), appTheme().colors.onSurfaceVariant);
    layout->addWidget(label);
    m_methods = new AppComboBox(m_methodHolder);
    m_methods->setObjectName(QStringLiteral("transactionsMethodFilter"));
    // The first entry carries no item data and stands for no filter, which shifts the stored names
    // by one.
    m_methods->addItem(texts.allMethods());
    // Stored names, shown and matched as they are.
    for (const QString& name : names)
        m_methods->addItem(name, name);
    const std::optional<QString>& filter = m_controller->methodFilter();
    // The name at position 2 of the list is entry 3 of the box, hence the + 1. A filter whose name
    // is no longer among the active methods shows as entry 0.
    m_methods->setCurrentIndex(filter && names.contains(*filter) ? int(names.indexOf(*filter)) + 1 : 0);
    // activated reports only a choice by the user, so restoring the index above does not write a
    // filter back into the controller.
    connect(m_methods, &QComboBox::activated, this, [this](int index) {
        const std::optional<QString> method =
            index <= 0 ? std::nullopt : std::optional(m_methods->itemData(index).toString());
        m_controller->setMethodFilter(method);
    });
    layout->addWidget(m_methods);
    // Comes last, with the box in place and connected, because a change signalled by the
    // controller leads through rebuild() to retranslate(), which uses m_methods.
    m_controller->activeMethodsChanged(names);
}

void TransactionsListScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setTitle(texts.transactions());
    // Measured on the top-level window, not on this page. At 599 the badge and the subtitle are
    // dropped, at 600 they show.
    const bool wide = window() && window()->width() >= 600;
    m_titleBadge->setVisible(wide);
    m_titleBar->setSubtitle(!wide                       ? QString()
                            : m_controller->isCashier() ? texts.yourPaymentLines()
                                                        : texts.paymentLinesAndSplits());
    m_filterPanel->retranslate();
    m_search->setLabel(texts.searchReceiptNumber());
    m_search->setHint(texts.receiptNumberExample());
    // Only entry 0 is a translated text. The other entries are stored names, which have to stay
    // equal to their item data.
    if (m_methods) m_methods->setItemText(0, texts.allMethods());
}

void TransactionsListScreen::restyle() {
    m_filterPanel->restyle();
    // The cards and totals take their colours from the theme when they are made, so a new theme
    // needs new ones.
    rebuild();
}

void TransactionsListScreen::rebuild() {
    // Watches and signals may call this while the constructor is still at work.
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    retranslate();
    const std::optional<QString> id = m_holder->businessId.value().valueOr(std::nullopt);
    // An id alone is not enough, since the totals and cards take the currency from the entity.
    if (!id || !m_business) {
        m_exportButton->setEnabled(false);
        // The back arrow stays: a page opened over the shell must lead back.
        m_exportButton->hide();
        m_scaffold->showNoBusiness(AppIconKind::storefront, texts.noBusinessSelected(),
                                   texts.selectABusinessToViewPaymentTransactions());
        return;
    }
    m_exportButton->show();
    // The button is off while an export runs. The exporter's runningChanged signal brings the code
    // back here to switch it on again.
    m_exportButton->setEnabled(m_controller->canExport() && !m_exporter->isRunning());
    // Checked before the error, so that loading wins if both are set and a retry shows progress.
    if (m_controller->isLoading()) {
        m_scaffold->showLoading();
        return;
    }
    if (m_controller->error()) {
        m_scaffold->showError(*m_controller->error(), [this] { m_controller->load(); });
        return;
    }
    // Taken before the totals and the cards are made, because makeTotals() and makeCard() both
    // read this list.
    m_holder->visible = m_controller->visibleLines();
    const std::optional<StaffEntity> staff = m_session.currentStaff();
    // Totals need a signed-in administrator or manager and at least one visible line. In other
    // cases a null widget is passed on.
    const bool showTotals = staff && (staff->role == StaffRole::admin || staff->role == StaffRole::manager) &&
                            !m_holder->visible.isEmpty();
    m_scaffold->setTotals(showTotals ? makeTotals() : nullptr);
    // The scaffold gets callbacks for the count and for one card by index, while the widget for an
    // empty list is built on each rebuild, whether or not there are lines.
    m_scaffold->setResults([this] { return int(m_holder->visible.size()); },
                           [this](int index) { return makeCard(index); }, makeEmpty());
    m_scaffold->showContent();
}

// Needs m_business to be set, which rebuild() has checked before calling. The sums cover the
// visible lines only, so they follow the filters and the search.
QWidget* TransactionsListScreen::makeTotals() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const TransactionTotals totals = transactionTotals(m_holder->visible);
    const QString currency = m_business->currency;
    auto* bar = new AppCard;
    bar->setObjectName(QStringLiteral("transactionsTotalsBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    // Builds one column of caption, amount and line count. The given name becomes the object name
    // of the amount, and the count adds "Lines" to it, as in "transactionsNetTotalLines".
    const auto block = [&](const QString& caption, qint64 amount, int lines, QColor color, bool undo,
                           const QString& name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        QLabel* title = reportPlainLabel(caption, bar);
        styleLabel(title, theme.text(AppTextStyle::labelSmall), color);
        // The totals are whole minor units and are converted before they are formatted.
        QLabel* figure = reportPlainLabel(formatMoney(currency, fromMinorUnits(amount)), bar);
        figure->setObjectName(name);
        styleLabel(figure, theme.text(AppTextStyle::headlineSmall), color);
        auto* countRow = new QHBoxLayout;
        if (undo)
            countRow->addWidget(new AppIconView(
                AppIconKind::undo, 14, [](const AppThemeData& t) { return t.colors.error; }, bar));
        QLabel* count = reportPlainLabel(lineCount(lines), bar);
        count->setObjectName(name + QStringLiteral("Lines"));
        styleLabel(count, theme.text(AppTextStyle::bodySmall), undo ? color : theme.colors.onSurfaceVariant);
        countRow->addWidget(count);
        countRow->addStretch(1);
        box->addWidget(title);
        box->addWidget(figure);
        box->addLayout(countRow);
        row->addLayout(box, 1);
    };
    block(texts.netTotal(), totals.net, totals.lines, theme.colors.onSurface, false,
          QStringLiteral("transactionsNetTotal"));
    // The divider and the second column appear only when at least one visible line was refunded.
    // Otherwise the net column has the full width.
    if (totals.refundedLines > 0) {
        auto* line = new QFrame(bar);
        line->setFrameShape(QFrame::VLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.outlineVariant.name()));
        row->addWidget(line);
        block(texts.refunded(), totals.refunded, totals.refundedLines, theme.colors.error, true,
              QStringLiteral("transactionsRefundedTotal"));
    }
    return bar;
}

QWidget* TransactionsListScreen::makeCard(int index) {
    // This reference points into the snapshot, which the next rebuild() replaces, so it may be
    // used only while the card is being built.
    const PaymentTransactionLineEntity& line = m_holder->visible[index];
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const bool refunded = line.refundedAt.has_value();
    const QColor accent = refunded ? theme.colors.error : theme.colors.primary;
    auto* card = new ReportStripeCard(
        accent, refunded ? withOpacity(theme.colors.errorContainer, theme.isDark() ? 0.35 : 0.5)
                         : theme.colors.surfaceContainerLow);
    card->setObjectName(QStringLiteral("transactionLineCard"));
    // The sale id is copied into the action, because a tap comes long after the line reference
    // above has stopped being usable.
    card->setTapAction([this, saleId = line.saleId] { openSale(saleId); });
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 10, 12, 10);
    row->setSpacing(12);
    auto* tile = new AppIconView(
        refunded ? AppIconKind::undo : AppIconKind::payments, 22,
        [refunded](const AppThemeData& t) { return refunded ? t.colors.error : t.colors.primary; }, card);
    tile->setFixedSize(36, 36);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* first = new QHBoxLayout;
    QLabel* method = reportPlainLabel(localizedPaymentMethodName(texts, line.methodName), card);
    method->setObjectName(QStringLiteral("transactionMethod"));
    // Lets the label shrink below the width of its text, so a long name does not push the amount
    // and the badge out of the row.
    method->setMinimumWidth(1);
    styleLabel(method, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    first->addWidget(method, 1);
    // The amount of a line goes to formatMoney() as it is, unlike the totals, which are converted
    // from minor units.
    QLabel* amount = reportPlainLabel(formatMoney(m_business->currency, line.amount), card);
    amount->setObjectName(QStringLiteral("transactionAmount"));
    styleLabel(amount, theme.text(AppTextStyle::titleSmall), accent);
    first->addWidget(amount);
    if (refunded) {
        QLabel* badge = reportPlainLabel(texts.refunded(), card);
        badge->setObjectName(QStringLiteral("transactionRefundedBadge"));
        badge->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 8px;")
                .arg(theme.colors.onError.name(QColor::HexArgb), theme.colors.error.name(QColor::HexArgb)));
        first->addWidget(badge);
    }
    first->addWidget(new AppIconView(
        AppIconKind::chevron, 18, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, card));
    lines->addLayout(first);
    lines->addLayout(reportDateRow(cardDate(line.createdAt), card));
    auto* third = new QHBoxLayout;
    third->setSpacing(6);
    // The first tag shows the number of the sale, the second the id of this line. Two payment
    // parts of one sale thus share the first tag.
    third->addWidget(reportTag(AppIconKind::receipt, QStringLiteral("Sale #") + line.saleNumber, card));
    third->addWidget(
        reportTag(AppIconKind::split, QStringLiteral("Split #") + formatSaleIdForDisplay(line.id), card));
    third->addStretch(1);
    lines->addLayout(third);
    row->addLayout(lines, 1);
    // Long method names are cut, not wrapped.
    method->setText(method->fontMetrics().elidedText(method->text(), Qt::ElideRight, 260));
    return card;
}

// The widget is made without a parent and handed to the scaffold through setResults().
QWidget* TransactionsListScreen::makeEmpty() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("transactionsEmpty"));
    auto* box = new QVBoxLayout(empty);
    box->setContentsMargins(0, 48, 0, 48);
    auto* icon = new AppIconView(
        AppIconKind::payments, 40, [](const AppThemeData& t) { return t.colors.primary; }, empty);
    icon->setFixedSize(56, 56);
    box->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = reportPlainLabel(texts.noPaymentLinesFound(), empty);
    QLabel* text = reportPlainLabel(texts.tryAnotherDateRangePaymentMethodOrRefundFilter(), empty);
    styleLabel(title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(text, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    for (QLabel* label : {title, text}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        box->addWidget(label);
    }
    return empty;
}

void TransactionsListScreen::openSale(const QString& saleId) {
    // An action given by the caller takes the place of the shell's page stack altogether.
    if (m_actions.openSale) {
        m_actions.openSale(saleId);
        return;
    }
    RoleBasedShell* shell = RoleBasedShell::of(this);
    // Outside a shell, and without an action of its own, a tap does nothing.
    if (!shell) return;
    // The detail page keeps the back action, and the guard turns null if the shell is destroyed
    // first, so going back then does nothing.
    QPointer<RoleBasedShell> guard = shell;
    SaleDetailScreen::Actions actions;
    actions.back = [guard] {
        if (guard) guard->popPage();
    };
    // The list reads on demand: what changed there shows after a refresh.
    shell->pushPage(new SaleDetailScreen(m_scope, m_session, saleId, std::move(actions)));
}

void TransactionsListScreen::exportAs(ExportFormat format) {
    // The method is public and can be called while the button is disabled, so the button's
    // conditions are checked again, together with the business that the input below needs.
    if (!m_controller->canExport() || m_exporter->isRunning() || !m_business) return;
    const AppLocalizations texts = textsFor(this);
    // Read afresh from the controller rather than from the snapshot, so the export follows the
    // filters as they are now.
    const QList<PaymentTransactionLineEntity> lines = m_controller->visibleLines();
    if (lines.isEmpty()) {
        AppSnackBar::warning(this, texts.noTransactionsToExportForSelectedFilters());
        return;
    }
    const TransactionsExportInput input{*m_business, lines};
    // The time is taken once, from the scope's clock, before the export starts.
    const QDateTime now = m_scope.clock().now();
    // The build step captures its values by copy and does not capture the screen, so later changes
    // to the filters do not alter an export that is under way.
    m_exporter->start(
        format, [format, input, texts, now] { return buildTransactionsExport(format, input, texts, now); });
}

} // namespace quorvane

#include "moc_transactions_list_screen.cpp"
