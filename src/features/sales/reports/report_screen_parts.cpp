/*
 * Builds the shared widgets of the report screens: title bar with export menu, cards, tags, filter
 * panel and the scaffold that arranges them. ReportScaffold stacks four pages and shows one at a
 * time; its content page pairs the filter panel with a list whose header carries the totals.
 * Records stay with the screen: setResults() takes a count and a card maker, a small model passes
 * the count to the list, and the list gets its cards from the maker by row. applyWidth() runs at
 * construction and on each resize, moving the one filter panel between side pane and list header.
 */
#include "features/sales/reports/report_screen_parts.h"

#include "core/utils/layout_helpers.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Height of a card in the two-column grid at the normal text size.
constexpr int kGridRowHeight = 118;

// The results as rows of a list view: the screen keeps the records, the view
// asks only for the cards on screen.
class ResultCountModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setCount(int count) {
        // A full reset even when the count is unchanged, because a reload can bring other records
        // in the same number of rows.
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int m_count = 0;
};

} // namespace

QLabel* reportPlainLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    alignToReadingStart(label);
    return label;
}

// The base class is initialised first, so back is tested there before it is moved into m_back. An
// empty back gives a bar without a back button.
ReportTitleBar::ReportTitleBar(const QString& objectPrefix, AppIconKind badge, int badgeSize,
                               ShellSession& session, std::function<void()> back, QWidget* parent)
    : AppTitleBar(objectPrefix, back ? Back::shown : Back::none, parent)
    , m_back(std::move(back)) {
    connect(this, &AppTitleBar::backRequested, this, [this] {
        if (m_back) m_back();
    });
    m_badge = new AppIconView(
        badge, badgeSize, [](const AppThemeData& t) { return t.colors.primary; }, this);
    m_badge->setFixedSize(32, 32);
    setLeading(m_badge);
    m_exportButton = new ReportExportMenuButton(this);
    addAction(m_exportButton);
    addAction(new StaffAccountMenuButton(session, this));
}

ReportExportMenuButton::ReportExportMenuButton(QWidget* parent)
    : AppIconButton(AppIconKind::share, parent) {
    setObjectName(QStringLiteral("reportExportMenu"));
    setLabel(textsFor(this).exportAction());
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = buildMenu();
        // popup() returns at once, unlike exec(); the choice arrives later through exportChosen.
        // The menu opens at the button's lower left corner.
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

// Builds the menu anew for each click, so its words and icon colours follow the current language
// and theme. It deletes itself when closed, so a caller must not keep the returned pointer beyond
// that.
QMenu* ReportExportMenuButton::buildMenu() {
    if (m_menu) m_menu->deleteLater();
    const AppLocalizations texts = textsFor(this);
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* pdf =
        m_menu->addAction(appIcon(AppIconKind::receiptLong, appTheme().colors.onSurface), texts.exportPdf());
    pdf->setObjectName(QStringLiteral("reportExportPdf"));
    connect(pdf, &QAction::triggered, this, [this] { emit exportChosen(ExportFormat::pdf); });
    QAction* csv =
        m_menu->addAction(appIcon(AppIconKind::table, appTheme().colors.onSurface), texts.exportCsv());
    csv->setObjectName(QStringLiteral("reportExportCsv"));
    connect(csv, &QAction::triggered, this, [this] { emit exportChosen(ExportFormat::csv); });
    return m_menu;
}

void ReportExportMenuButton::changeEvent(QEvent* event) {
    AppIconButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        setLabel(textsFor(this).exportAction());
}

ReportStripeCard::ReportStripeCard(QColor accent, QColor background, QWidget* parent)
    : QWidget(parent)
    , m_accent(accent)
    , m_background(background) {}

void ReportStripeCard::setTapAction(std::function<void()> tap) {
    m_tap = std::move(tap);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_tap ? Qt::StrongFocus : Qt::NoFocus);
}

void ReportStripeCard::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? theme.colors.primary : theme.colors.outlineVariant, hasFocus() ? 2 : 1));
    p.setBrush(m_background);
    p.drawRoundedRect(box, 14, 14);
    // The stripe is a plain rectangle, so it is clipped to the card's rounded outline; otherwise
    // its outer corners would stick out.
    QPainterPath clip;
    clip.addRoundedRect(box, 14, 14);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(m_accent);
    // The stripe lies on the side where reading starts. On a card 200 wide the box runs from 0.5
    // to 199.5, so the stripe covers 0.5 to 5.5, or 194.5 to 199.5 in a right-to-left layout.
    const qreal x = layoutDirection() == Qt::RightToLeft ? box.right() - 5 : box.left();
    p.drawRect(QRectF(x, box.top(), 5, box.height()));
}

void ReportStripeCard::mouseReleaseEvent(QMouseEvent* event) {
    if (m_tap && rect().contains(event->position().toPoint())) m_tap();
}

void ReportStripeCard::keyPressEvent(QKeyEvent* event) {
    if (m_tap &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* reportTag(AppIconKind icon, const QString& text, QWidget* parent, int maxWidth) {
    const AppThemeData& theme = appTheme();
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("reportTag"));
    // The selector names the frame so that the border does not spread to the label inside; HexArgb
    // keeps the opacity that a plain colour name would drop.
    box->setStyleSheet(
        QStringLiteral("#reportTag { background: %1; border: 1px solid %2; border-radius: 7px; }")
            .arg(theme.colors.surface.name(QColor::HexArgb),
                 withOpacity(theme.colors.outline, 0.3).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(new AppIconView(
        icon, 12, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, box));
    QLabel* label = reportPlainLabel(text, box);
    styleLabel(label, theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
    row->addWidget(label);
    if (maxWidth > 0) {
        box->setMaximumWidth(maxWidth);
        label->setMinimumWidth(1);
        // The 30 is what the row uses besides the text: margins 6 and 8, icon 12, gap 4. With
        // maxWidth 120 the text gets 90. The label is styled before this, since the measure
        // depends on its font.
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 30));
    }
    return box;
}

// The row comes back without a parent layout, so the caller must add it to one; icon and label
// already belong to card.
QHBoxLayout* reportDateRow(const QString& date, QWidget* card) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new AppIconView(
        AppIconKind::schedule, 14, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, card));
    QLabel* label = reportPlainLabel(date, card);
    styleLabel(label, appTheme().text(AppTextStyle::bodySmall), appTheme().colors.onSurfaceVariant);
    row->addWidget(label, 1);
    return row;
}

ReportFilterPanel::ReportFilterPanel(const QString& objectPrefix, ReportPeriodChips* chips, QWidget* parent)
    : AppCard(parent)
    , m_prefix(objectPrefix) {
    setObjectName(objectPrefix + QStringLiteral("FilterPanel"));
    m_filters = new QVBoxLayout(this);
    m_filters->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::md);
    m_filters->setSpacing(AppSpacing::md);
    auto* header = new QHBoxLayout;
    header->addWidget(new AppIconView(
        AppIconKind::tune, 20, [](const AppThemeData& t) { return t.colors.primary; }, this));
    // Left without words here; retranslate() and restyle() supply text and look.
    m_title = reportPlainLabel({}, this);
    header->addWidget(m_title, 1);
    m_refresh = new AppIconButton(AppIconKind::refresh, this);
    m_refresh->setObjectName(objectPrefix + QStringLiteral("Refresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, &ReportFilterPanel::reloadRequested);
    header->addWidget(m_refresh);
    m_filters->addLayout(header);
    chips->setParent(this);
    m_filters->addWidget(chips);
    connect(chips, &ReportPeriodChips::periodChanged, this, &ReportFilterPanel::reloadRequested);
    // This stretch must stay the last item: it keeps the filters at the top, and addFilter()
    // counts on it.
    m_filters->addStretch(1);
}

void ReportFilterPanel::addFilter(QWidget* filter) {
    filter->setParent(this);
    // Inserts just before the closing stretch. The constructor leaves three items (header, chips,
    // stretch), so the first filter goes in at 2 and the next at 3, in the order of the calls.
    m_filters->insertWidget(m_filters->count() - 1, filter);
}

void ReportFilterPanel::addRefundFilter() {
    m_refund = new AppSegmentedControl({QString(), QString(), QString()}, this);
    m_refund->setObjectName(m_prefix + QStringLiteral("RefundFilter"));
    connect(m_refund, &AppSegmentedControl::currentIndexChanged, this, [this](int index) {
        // Segment 0 means no filter, 1 gives false (not refunded) and 2 gives true (refunded).
        // retranslate() must list its words in this same order.
        emit refundFilterChosen(index == 0 ? std::nullopt : std::optional<bool>(index == 2));
    });
    addFilter(m_refund);
}

void ReportFilterPanel::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(texts.filters());
    m_refresh->setLabel(texts.refresh());
    if (m_refund) m_refund->setSegments({texts.all(), texts.active(), texts.refunded()});
}

void ReportFilterPanel::restyle() {
    styleLabel(m_title, appTheme().text(AppTextStyle::titleSmall), appTheme().colors.onSurface);
}

// Builds the four pages in the stack; the first one added, m_noBusiness, is the current one until
// a show method is called. The filter panel is only remembered here and gets its place in
// applyWidth(), which comes last because it needs the side pane, the list and its header.
ReportScaffold::ReportScaffold(const QString& objectPrefix, QWidget* filterPanel, QWidget* parent)
    : QWidget(parent)
    , m_filterPanel(filterPanel) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    const AppThemeData& theme = appTheme();

    m_noBusiness = new QWidget(m_stack);
    m_noBusiness->setObjectName(objectPrefix + QStringLiteral("NoBusiness"));
    {
        auto* box = new QVBoxLayout(m_noBusiness);
        box->addStretch(1);
        m_noBusinessIcon = new AppIconView(
            AppIconKind::storefront, 48, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; },
            m_noBusiness);
        m_noBusinessIcon->setFixedSize(48, 48);
        box->addWidget(m_noBusinessIcon, 0, Qt::AlignHCenter);
        m_noBusinessTitle = reportPlainLabel({}, m_noBusiness);
        m_noBusinessText = reportPlainLabel({}, m_noBusiness);
        for (QLabel* label : {m_noBusinessTitle, m_noBusinessText}) {
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            box->addWidget(label);
        }
        styleLabel(m_noBusinessTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
        styleLabel(m_noBusinessText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
        box->addStretch(1);
    }
    m_stack->addWidget(m_noBusiness);

    m_loading = new QWidget(m_stack);
    {
        auto* box = new QVBoxLayout(m_loading);
        auto* busy = new QProgressBar(m_loading);
        busy->setObjectName(objectPrefix + QStringLiteral("Loading"));
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        box->addStretch(1);
        box->addWidget(busy, 0, Qt::AlignCenter);
        box->addStretch(1);
    }
    m_stack->addWidget(m_loading);

    m_errorPage = new QWidget(m_stack);
    new QVBoxLayout(m_errorPage);
    m_stack->addWidget(m_errorPage);

    m_content = new QWidget(m_stack);
    auto* row = new QHBoxLayout(m_content);
    row->setSpacing(16);
    m_side = new QScrollArea(m_content);
    m_side->setWidgetResizable(true);
    m_side->setFrameShape(QFrame::NoFrame);
    // The pane has a fixed width; its content wraps instead of scrolling sideways.
    m_side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_side->hide();
    row->addWidget(m_side);
    m_results = new ResultCountModel(this);
    m_main = new AppListView(m_content);
    m_main->setObjectName(objectPrefix + QStringLiteral("Scroll"));
    m_main->setModel(m_results);
    // The screen's records may already be the new ones while the list still
    // counts the old: a card for a row that is about to go is left blank.
    m_main->setRowFactory([this](int row) { return m_count && row < m_count() ? m_make(row) : new QWidget; });
    m_main->setPadding({0, 0, 0, 8});
    m_main->setHeaderSpacing(12);
    auto* header = new QWidget;
    m_mainColumn = new QVBoxLayout(header);
    m_mainColumn->setContentsMargins(0, 0, 0, 0);
    m_mainColumn->setSpacing(12);
    m_totalsHolder = new QWidget(header);
    new QVBoxLayout(m_totalsHolder);
    m_totalsHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_mainColumn->addWidget(m_totalsHolder);
    m_main->setHeader(header);
    row->addWidget(m_main, 1);
    m_stack->addWidget(m_content);
    applyWidth();
}

ReportScaffold::~ReportScaffold() {
    // The filter panel is moved between the two scroll areas; it goes with us.
    if (m_filterPanel && !m_filterPanel->parent()) delete m_filterPanel;
}

void ReportScaffold::showNoBusiness(AppIconKind icon, const QString& title, const QString& text) {
    m_noBusinessIcon->setKind(icon);
    m_noBusinessTitle->setText(title);
    m_noBusinessText->setText(text);
    m_stack->setCurrentWidget(m_noBusiness);
}

void ReportScaffold::showLoading() {
    m_stack->setCurrentWidget(m_loading);
}

void ReportScaffold::showError(const QString& message, std::function<void()> retry) {
    // Without this, each further error would add a panel below the earlier one.
    clearLayout(m_errorPage->layout());
    m_errorPage->layout()->addWidget(new AppErrorPanel(message, std::move(retry), m_errorPage));
    m_stack->setCurrentWidget(m_errorPage);
}

void ReportScaffold::showContent() {
    m_stack->setCurrentWidget(m_content);
}

QString ReportScaffold::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_noBusiness) return QStringLiteral("noBusiness");
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorPage) return QStringLiteral("error");
    return QStringLiteral("content");
}

void ReportScaffold::setTotals(QWidget* totals) {
    clearLayout(m_totalsHolder->layout());
    // Set before placeHeader(), which reads this visibility to choose the spacing.
    m_totalsHolder->setVisible(totals != nullptr);
    if (totals) m_totalsHolder->layout()->addWidget(totals);
    placeHeader();
}

void ReportScaffold::setResults(std::function<int()> count, std::function<QWidget*(int)> make,
                                QWidget* empty) {
    // Both functions are stored before the model is reset, since the reset can make the list ask
    // for cards. They are kept and called again for later cards, so what they capture must stay
    // alive, and count must not be empty because it is called right here.
    m_count = std::move(count);
    m_make = std::move(make);
    m_main->setPlaceholder(empty);
    static_cast<ResultCountModel*>(m_results)->setCount(m_count());
}

int ReportScaffold::shownCards() const {
    return int(m_main->rowWidgets().size());
}

// isVisibleTo() asks whether the totals would show once the header does, so the answer is right
// even before the screen is on display. In the narrow layout the filter panel sits in the header,
// which is then never empty.
void ReportScaffold::placeHeader() {
    // Without filters above and totals the rows start at the top.
    const bool filled = !m_wide || m_totalsHolder->isVisibleTo(m_main->header());
    m_main->setHeaderSpacing(filled ? 12 : 0);
}

void ReportScaffold::relayoutCards() {
    m_main->setColumns(m_twoColumns ? 2 : 1);
    m_main->setSpacing(m_twoColumns ? 12 : 10);
    m_main->setRowHeight(m_twoColumns ? kGridRowHeight : 0);
}

void ReportScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

// Uses two widths: the window's decides between side pane and header, the scaffold's own decides
// the columns. So a wider window can mean fewer columns: with a scaffold as wide as the window and
// 16 of padding on each side, 899 leaves 867 and two columns, while 900 leaves 900 - 32 - 320 - 16
// = 532 and one.
void ReportScaffold::applyWidth() {
    const int w = window() ? window()->width() : width();
    const bool wide = w >= 900;
    // m_placed forces the first placement, even when the width asks for the layout m_wide already
    // names.
    if (wide != m_wide || !m_placed) {
        m_placed = true;
        m_wide = wide;
        // The panel is taken out of whichever place holds it before it moves; the removal that
        // does not apply does nothing.
        if (m_side->widget() == m_filterPanel) m_side->takeWidget();
        m_mainColumn->removeWidget(m_filterPanel);
        if (wide) {
            m_side->setWidget(m_filterPanel);
            m_side->show();
        } else {
            m_filterPanel->setParent(m_main->header());
            m_mainColumn->insertWidget(0, m_filterPanel);
            // setParent() hides a widget, so it has to be shown again.
            m_filterPanel->show();
            m_side->hide();
        }
    }
    // Resizes the pane at once, so the width read from it below is already the new one.
    if (wide) m_side->setFixedWidth(w >= 1200 ? 360 : 320);
    const QMargins padding = screenPadding(this);
    m_content->layout()->setContentsMargins(padding.left(), padding.top(), padding.right(), 0);
    // The 16 is the spacing between pane and list set in the constructor. A result of 1600 pads
    // the list by 160 on the right; 1440 or less pads it by 0.
    const int resultsWidth = wide ? width() - padding.left() - padding.right() - m_side->width() - 16
                                  : width() - padding.left() - padding.right();
    // The results column is at most 1440 wide, from the reading side.
    m_main->setPadding({0, 0, std::max(0, resultsWidth - 1440), 8});
    const bool two = resultsWidth >= 820;
    if (two != m_twoColumns) {
        m_twoColumns = two;
        relayoutCards();
    }
    placeHeader();
}

} // namespace quorvane

#include "moc_report_screen_parts.cpp"
