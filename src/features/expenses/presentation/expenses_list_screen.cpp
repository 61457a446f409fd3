/*
 * Builds the expenses page of a business: period and category filters, a total, a list of cards,
 * and the dialogs that add, edit or delete an expense. New data, a filter, role, language or theme
 * change, or a width that alters the layout, ends in rebuild(), which drops the old body and makes
 * another from the watched values. bindBusiness() ties the watches and the editor to one business
 * id, and rebuild() must fill m_view before the filter panel and the summary are built, as both
 * read it. The dialogs write through the editor and never touch the list themselves.
 */
#include "features/expenses/presentation/expenses_list_screen.h"

#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/layout_helpers.h"
#include "core/utils/money_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_chip_scroller.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_date_edit.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_flow_layout.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/expenses/expenses_providers.h"
#include "features/expenses/presentation/expense_editor.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/staff/domain/staff_permissions.h"
#include "l10n/widget_texts.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kMaxContentWidth = 1440;
constexpr int kTitleDetailWidth = 600;
constexpr int kPanelWidth = 320;
constexpr int kRoomyPanelWidth = 360;
// Used with two columns only; a single column passes 0 instead, which means no fixed height.
constexpr int kGridRowHeight = 112;
// Padding under the last card, so that the list can scroll it clear of the floating add button.
constexpr int kRoomForAddButton = 80;

// Categories, notes and method names are typed by users: never markup.
QLabel* expenseLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Inside a card (a button) a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// A dialog's form: asks for its whole height and scrolls only once the
// dialog is held inside the window, so no field is ever squeezed.
class FormScroll : public QScrollArea {
public:
    explicit FormScroll(QWidget* form) {
        setObjectName(QStringLiteral("expenseFormScroll"));
        // The form follows the viewport's width. With the horizontal bar switched off, a form
        // wider than the viewport could not be reached otherwise.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The keyboard goes from field to field, never to the scroller itself.
        setFocusPolicy(Qt::NoFocus);
        setWidget(form);
    }
    // QScrollArea caps its own hint at a modest size, so a tall form would open already scrolling.
    // This passes on the form's full hint plus the frame on both sides, which is 0 here because of
    // NoFrame.
    QSize sizeHint() const override {
        return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

// AlignAbsolute keeps Qt from mirroring the side a second time: in a right-to-left label a plain
// AlignRight would end up on the left.
void startOnReadingSide(QLabel* label, Qt::LayoutDirection direction) {
    const Qt::Alignment side = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(side | Qt::AlignAbsolute | Qt::AlignVCenter);
}

QScrollArea* scrollOver(QWidget* content, Qt::Orientation orientation) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the content's background fill on; the page's own
    // surface would be covered otherwise.
    content->setAutoFillBackground(false);
    if (orientation == Qt::Vertical) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return scroll;
}

// One expense: category, amount and a line of details, with Delete; a tap
// anywhere else edits it.
class ExpenseCard : public QAbstractButton {
public:
    // The card is itself the edit button. A press on one of its labels passes through to the card,
    // while the Delete button keeps its own press, so deleting does not open the form as well.
    ExpenseCard(const ExpenseEntity& expense, const QString& currency, const AppLocalizations& texts,
                std::function<void()> onEdit, std::function<void()> onDelete)
        : QAbstractButton(nullptr) {
        setObjectName(QStringLiteral("expenseCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const AppColorScheme& c = appTheme().colors;
        const QString category = localizedExpenseCategory(texts, expense.category);
        setAccessibleName(category);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::xs, AppSpacing::md);
        row->setSpacing(AppSpacing::md);
        row->addWidget(
            new AppIconTile(AppIconKind::receipt, 44, [](const AppThemeData& t) { return t.colors.error; }),
            0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        QLabel* title = plainLabel(category, AppTextStyle::titleSmall, c.onSurface, nullptr, 600);
        title->setObjectName(QStringLiteral("expenseCardCategory"));
        lines->addWidget(title);
        QLabel* amount = plainLabel(formatMoney(currency, expense.amount), AppTextStyle::titleMedium, c.error,
                                    nullptr, 700);
        amount->setObjectName(QStringLiteral("expenseCardAmount"));
        // Taken from the language of the texts, not from the widget: the card has no parent yet,
        // so its own layout direction says nothing about the page it will join.
        const Qt::LayoutDirection direction = QLocale(texts.localeName()).textDirection();
        lines->addWidget(amount);
        const QLocale locale(texts.localeName());
        // The date is always there; method and note join it only when set, for example "Jan 5,
        // 2025 · Cash · Taxi".
        QStringList details{locale.toString(expense.expenseDate.date(), QStringLiteral("MMM d, yyyy"))};
        if (expense.paymentMethod) details.append(localizedPaymentMethodName(texts, *expense.paymentMethod));
        // simplified() turns line breaks and runs of spaces into single spaces, so a note written
        // over several lines still reads as one line of details.
        if (expense.note && !expense.note->isEmpty()) details.append(expense.note->simplified());
        QLabel* detail =
            plainLabel(details.join(QStringLiteral(" · ")), AppTextStyle::bodySmall, c.onSurfaceVariant);
        detail->setObjectName(QStringLiteral("expenseCardDetails"));
        // Latin amounts, methods and notes still start on an Arabic card's reading side.
        for (QLabel* line : {title, amount, detail})
            startOnReadingSide(line, direction);
        lines->addWidget(detail);
        lines->addStretch(1);
        row->addLayout(lines, 1);
        auto* remove = new AppIconButton(AppIconKind::deleteOutline, this);
        remove->setObjectName(QStringLiteral("deleteExpense"));
        remove->setLabel(texts.deleteAction());
        remove->setColor([](const AppThemeData& t) { return t.colors.error; });
        connect(remove, &QAbstractButton::clicked, this, std::move(onDelete));
        row->addWidget(remove, 0, Qt::AlignTop);
        connect(this, &QAbstractButton::clicked, this, std::move(onEdit));
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Paints only the fill and the border; the labels and the Delete button are child widgets and
    // draw themselves on top. The rectangle is drawn 1 inside the widget on each side, because
    // half of the 2 wide focus pen falls outside the outline and would be cut off.
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focused = hasFocus();
        p.setPen(QPen(focused ? theme.colors.primary : theme.card.borderColor,
                      focused ? 2 : theme.card.borderWidth));
        p.setBrush(underMouse() ? withOpacity(theme.colors.primary, 0.04) : theme.card.color);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme.card.radius, theme.card.radius);
    }
    // QAbstractButton answers to Space by itself but commonly leaves Return and Enter alone.
    // click() sends them down the same path as a tap.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // The fill depends on underMouse(), and a plain widget is not repainted just because the
    // pointer comes or goes, so entering and leaving both ask for it.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

QWidget* emptyState(const AppLocalizations& texts) {
    const AppColorScheme& c = appTheme().colors;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("expensesEmpty"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(AppSpacing::sm);
    column->addWidget(new AppIconTile(AppIconKind::receipt, 72,
                                      [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }),
                      0, Qt::AlignHCenter);
    QLabel* heading =
        plainLabel(texts.noExpensesFound(), AppTextStyle::titleMedium, c.onSurface, nullptr, 700);
    QLabel* line =
        plainLabel(texts.tryADifferentDateRangeOrCategory(), AppTextStyle::bodyMedium, c.onSurfaceVariant);
    for (QLabel* label : {heading, line}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    return box;
}

} // namespace

// What has to survive a rebuild: the list widget is replaced each time, but its model and the
// watches stay. Rows are told apart by the expense id.
struct ExpensesListScreen::Holder {
    AppListModel<ExpenseEntity> rows{[](const ExpenseEntity& e) { return e.id; },
                                     [](const ExpenseEntity& e) { return e.category; }};
    Watch<std::optional<BusinessEntity>> business;
    Watch<QList<ExpenseEntity>> expenses;
    Watch<QList<PaymentMethodEntity>> methods;
    // Empty means no business is selected; rebuild() and refresh() both test it that way.
    QString businessId;
    // Holds until a business is first known. When the business goes away the last currency stays,
    // as bindBusiness() writes it only with a business at hand.
    QString currency = QStringLiteral("USD");
};

ExpensesListScreen::ExpensesListScreen(AppScope& scope, std::function<void()> onBack, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_onBack(std::move(onBack))
    , m_holder(std::make_unique<Holder>()) {
    setObjectName(QStringLiteral("expensesListScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_bar = new AppTitleBar(QStringLiteral("expenses"),
                            m_onBack ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    // An empty callback means a page with no way back. Calling an empty std::function would throw,
    // so the signal is connected only when there is one.
    if (m_onBack) connect(m_bar, &AppTitleBar::backRequested, this, [this] { m_onBack(); });
    m_barIcon =
        new AppIconTile(AppIconKind::receipt, 40, [](const AppThemeData& t) { return t.colors.error; });
    m_bar->setLeading(m_barIcon);
    // Stays hidden until dressTitleBar() finds a working page that is wide enough.
    m_barIcon->hide();
    m_root->addWidget(m_bar);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("expensesNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(24, 24, 24, 24);
    m_root->addWidget(m_notice, 1);

    // Belongs to the page but not to m_root: it floats over the body, and placeAddButton()
    // positions it.
    m_add = new AppButton(QString(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("addExpenseButton"));
    connect(m_add, &QAbstractButton::clicked, this, [this] { openDialog(std::nullopt); });

    // Must be in place before bindBusiness() is called below, which reads its value.
    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { bindBusiness(); });
    // A member demoted or promoted while the page is open gets the page of the new role.
    connect(&scope[authSessionProvider], &NotifierBase::changed, this, [this] {
        if (isScreenReady()) rebuild();
    });
    bindBusiness();
    // Comes last: bindBusiness(), restyle(), resizeEvent() and the role handler test
    // isScreenReady() before they rebuild, so none of them builds a body while the members are
    // still being made.
    screenReady();
}

ExpensesListScreen::~ExpensesListScreen() = default;

// Runs at construction and whenever the effective business changes. The editor and the watches are
// replaced only for another id; a change within the same business, such as its currency, just
// updates the field and rebuilds. A business value that is not available counts as no business.
void ExpensesListScreen::bindBusiness() {
    const std::optional<BusinessEntity> business = m_holder->business.value().valueOr(std::nullopt);
    const QString id = business ? business->id : QString();
    if (business) m_holder->currency = business->currency;
    // The test for a missing editor matters on the first run without a business: the id is empty
    // and so is the stored one, so comparing ids alone would leave the page without an editor.
    if (id != m_holder->businessId || !m_editor) {
        m_holder->businessId = id;
        delete m_editor;
        auto& auth = m_scope[authSessionProvider];
        auto& repository = m_scope[expenseRepositoryProvider];
        // The editor gets functions instead of values for the repository and the staff member, so
        // each call sees the ones of that moment. The captured references name objects held by the
        // scope, which must therefore outlive the editor.
        m_editor = new ExpenseEditor(
            {[&repository] { return repository.read(); }, [&auth] { return auth.currentStaff(); }, id},
            textsFor(this), this);
        connect(m_editor, &ExpenseEditor::notice, this, [this](AppSnackKind kind, const QString& message) {
            AppSnackBar::show(this, message, {}, kind);
        });
        // Both watches are dropped before the id is tested, so without a business nothing of the
        // previous one can still trigger a rebuild.
        m_holder->expenses.reset();
        m_holder->methods.reset();
        if (!id.isEmpty()) {
            m_holder->expenses =
                m_scope[expensesForBusinessProvider].watch(id, [this](const auto&) { rebuild(); });
            // Watched without a callback: the methods appear only in the dialog, which reads them
            // when it opens, so the page need not be rebuilt for them.
            m_holder->methods = m_scope[activePaymentMethodsForBusinessProvider].watch(id);
        }
    }
    if (isScreenReady()) rebuild();
}

// Only the filter is stored here. rebuild() filters the list already held by the watch, so
// changing the period does not ask for the expenses again.
void ExpensesListScreen::setPeriod(ExpensePeriod period) {
    m_period = period;
    rebuild();
}

// No value means all categories. Otherwise this is the category as stored, not the translated
// label on the chip.
void ExpensesListScreen::setCategoryFilter(const std::optional<QString>& category) {
    m_category = category;
    rebuild();
}

// Draws nothing itself: the watch set up in bindBusiness() rebuilds the page when the list
// changes.
void ExpensesListScreen::refresh() {
    if (!m_holder->businessId.isEmpty())
        m_scope[expensesForBusinessProvider].invalidate(m_holder->businessId);
}

// Works out the arrangement without changing anything, so resizeEvent() can compare the result
// with m_layout and rebuild only when they differ. A narrow page has no side panel and one column.
ExpensesListScreen::Layout ExpensesListScreen::layoutFor(int width) const {
    if (width < kWideWidth) return {false, 0, 1};
    const int panel = width >= kWidePanelWidth ? kRoomyPanelWidth : kPanelWidth;
    const QMargins pad = screenPadding(qreal(width));
    // What is left for the cards. If the padding were 24 a side and the gap 16, a page 1600 wide
    // with the 360 panel would give 1440 - 24 - 24 - 360 - 16 = 1016. A second column appears once
    // this reaches kGridWidth.
    const int area = std::min(width, kMaxContentWidth) - pad.left() - pad.right() - panel - AppSpacing::lg;
    return {true, panel, area >= kGridWidth ? 2 : 1};
}

// Goes from permission to watched list to filtered view to widgets, and can stop after each of the
// first two: with only the notice when the page may not be used or has no business, or with a
// progress bar or an error panel when there is no list to show. Everything in the body is new
// afterwards, so pointers to its old widgets must not be kept.
void ExpensesListScreen::rebuild() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.colors.surface);
    setPalette(palette);
    setAutoFillBackground(true);

    const bool hasBusiness = !m_holder->businessId.isEmpty();
    // Without a business only the role can be asked: a manager is told there is no business.
    const auto staff = m_scope[authSessionProvider].currentStaff();
    const bool allowed = hasBusiness
                             ? m_editor && m_editor->mayManage()
                             : staff && rolesAllowedTo(StaffCapability::manageExpenses).contains(staff->role);
    if (m_body) {
        // Out of the tree at once, so nothing finds the old page's widgets.
        m_body->hide();
        m_body->setParent(nullptr);
        // Not a plain delete, because a click inside the body, such as Refresh or the error
        // panel's retry, may lead here while the clicked widget's handler is still running.
        m_body->deleteLater();
        m_body = nullptr;
    }
    // The old list was part of the old body, or was the body itself on a narrow page. Clearing the
    // pointer also makes cardColumns() answer 0 while there are no cards.
    m_list = nullptr;
    // Three cases: without permission the managers' notice shows; with permission but no business
    // the other notice shows under an empty title; with both, the notice goes and the add button
    // appears.
    m_add->setVisible(allowed && hasBusiness);
    m_notice->setVisible(!allowed || !hasBusiness);
    m_notice->setText(!allowed ? texts.onlyManagersAndAdministratorsCanManageExpenses()
                               : texts.noBusinessSelected());
    m_bar->setTitle(allowed && !hasBusiness ? QString() : texts.expenses2());
    // Comes after the add button's visibility is set, since that is how it recognises a working
    // page.
    dressTitleBar();
    if (!allowed || !hasBusiness || !m_holder->expenses) return;

    // Remembered so that resizeEvent() can tell whether a new width calls for another arrangement.
    m_layout = layoutFor(width());
    m_wide = m_layout.wide;
    const AsyncValue<QList<ExpenseEntity>>& value = m_holder->expenses.value();
    const QList<ExpenseEntity>* expenses = value.usableValue();
    // The error is looked at only when there is no usable list. As long as there is one, the cards
    // stay on screen even if the value also carries an error.
    if (!expenses) {
        m_view = {};
        if (const AsyncError* error = value.error()) {
            // Copied for the retry, so that it asks again for the business whose list failed,
            // whatever businessId holds by then.
            const QString id = m_holder->businessId;
            auto* panel = new AppErrorPanel(texts.couldNotLoadExpenses(error->message), [this, id] {
                m_scope[expensesForBusinessProvider].invalidate(id);
            });
            panel->setObjectName(QStringLiteral("expensesErrorPanel"));
            m_body = panel;
        } else {
            m_body = new QWidget;
            auto* busy = new QProgressBar(m_body);
            busy->setObjectName(QStringLiteral("expensesLoading"));
            // A range of 0 to 0 turns the bar into a moving busy indicator, as there is no
            // progress to measure.
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setFixedWidth(160);
            (new QVBoxLayout(m_body))->addWidget(busy, 0, Qt::AlignCenter);
        }
        m_root->addWidget(m_body, 1);
        return;
    }
    // The clock is read at every rebuild, so the periods count back from the day of the latest
    // one. Both the filter panel and the summary read m_view, so this must come before they are
    // built.
    m_view = filterExpenses(*expenses, m_period, m_category, m_scope.clock().now());
    const QMargins pad = screenPadding(qreal(width()));

    // The cards: one column, or two of fixed-height rows on a wide list area;
    // only the ones on screen exist.
    m_holder->rows.setRows(m_view.visible);
    m_list = new AppListView;
    m_list->setObjectName(QStringLiteral("expensesList"));
    m_list->setModel(&m_holder->rows);
    m_list->setColumns(m_layout.columns);
    m_list->setSpacing(m_layout.columns > 1 ? 12 : 10);
    m_list->setRowHeight(m_layout.columns > 1 ? kGridRowHeight : 0);
    m_list->setPlaceholder(emptyState(texts));
    // Called by the list for a row when it needs a card, after rebuild() has returned. That is why
    // texts and currency are captured by value and not by reference.
    m_list->setRowFactory([this, texts, currency = m_holder->currency](int row) {
        // Only a reference into the model, which the next setRows() may invalidate. The two
        // handlers capture the expense by value, so a card keeps acting on the expense it was made
        // for.
        const ExpenseEntity& expense = m_holder->rows.at(row);
        return new ExpenseCard(
            expense, currency, texts, [this, expense] { openDialog(expense); },
            [this, expense] { confirmDelete(expense); });
    });
    // An empty list has no card for the add button to cover, so it needs no room below.
    const int bottom = m_view.visible.isEmpty() ? 0 : kRoomForAddButton;

    if (m_layout.wide) {
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("expensesWideBody"));
        auto* panes = new QHBoxLayout(m_body);
        // Centres the content on very wide pages: at 1640 each side gets (1640 - 1440) / 2 = 100.
        // Up to 1440 the difference is zero or negative and max() keeps the margin at 0.
        const int side = std::max(0, (width() - kMaxContentWidth) / 2);
        panes->setContentsMargins(side + pad.left(), pad.top(), side + pad.right(), AppSpacing::lg);
        panes->setSpacing(AppSpacing::lg);
        // The filters scroll on their own here, so many categories on a short window do not push
        // the cards out of reach.
        QScrollArea* panel = scrollOver(buildFilterPanel(true), Qt::Vertical);
        panel->setObjectName(QStringLiteral("expensesFilterScroll"));
        panel->setFixedWidth(m_layout.panelWidth);
        panes->addWidget(panel);
        auto* main = new QVBoxLayout;
        main->setSpacing(12);
        main->addWidget(buildSummary());
        m_list->setPadding({0, 0, 0, bottom});
        main->addWidget(m_list, 1);
        panes->addLayout(main, 1);
    } else {
        // Filters and the total scroll away above the cards.
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(buildFilterPanel(false));
        layout->addWidget(buildSummary());
        m_list->setHeader(column);
        m_list->setHeaderSpacing(10);
        m_list->setPadding({pad.left(), pad.top(), pad.right(), bottom});
        m_body = m_list;
    }
    m_root->addWidget(m_body, 1);
    // Done after the body has joined the page, because a new child is stacked above its older
    // siblings, the add button among them.
    placeAddButton();
}

// Answers 0 whenever no card is shown: under the notice, while loading, after an error, or when
// the filters leave nothing.
int ExpensesListScreen::cardColumns() const {
    return m_list && !m_view.visible.isEmpty() ? m_list->columns() : 0;
}

// The same chips in two arrangements: beside the cards they wrap over several lines, above them
// each group is one row that scrolls sideways. The categories come from m_view, which must already
// be filled.
QWidget* ExpensesListScreen::buildFilterPanel(bool wide) {
    const AppLocalizations texts = textsFor(this);
    const AppColorScheme& c = appTheme().colors;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("expensesFilters"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(AppSpacing::sm);
    header->addWidget(
        new AppIconView(AppIconKind::tune, 20, [](const AppThemeData& t) { return t.colors.primary; }));
    header->addWidget(plainLabel(texts.filters(), AppTextStyle::titleSmall, c.onSurface, nullptr, 700), 1);
    auto* refreshButton = new AppIconButton(AppIconKind::refresh);
    refreshButton->setObjectName(QStringLiteral("expensesRefresh"));
    refreshButton->setLabel(texts.refresh());
    connect(refreshButton, &QAbstractButton::clicked, this, &ExpensesListScreen::refresh);
    header->addWidget(refreshButton);
    column->addLayout(header);

    // A chip's tap rebuilds the page that holds it: the change waits a turn.
    auto later = [this](std::function<void()> change) {
        // Queued on the page itself, so the change is dropped if the page is destroyed before its
        // turn comes.
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
    };
    auto group = [&](const QList<AppChip*>& chips, const char* name) {
        auto* box = new QWidget;
        box->setObjectName(QString::fromLatin1(name));
        if (wide) {
            auto* flow = new AppFlowLayout(box, AppSpacing::sm);
            for (AppChip* chip : chips)
                flow->addWidget(chip);
            column->addWidget(box);
            return;
        }
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(AppSpacing::sm);
        // The scroller is given the height of the tallest chip: hints of 32, 36 and 32 make a row
        // of 36.
        int height = 0;
        for (AppChip* chip : chips) {
            row->addWidget(chip);
            height = std::max(height, chip->sizeHint().height());
        }
        row->addStretch(1);
        auto* scroll = new AppChipScroller;
        scroll->viewport()->setAutoFillBackground(false);
        box->setAutoFillBackground(false);
        scroll->setWidget(box);
        scroll->setRowHeight(height);
        column->addWidget(scroll);
    };

    QList<AppChip*> periods;
    const std::pair<ExpensePeriod, QString> periodLabels[] = {
        {ExpensePeriod::today, texts.today()},
        {ExpensePeriod::sevenDays, texts.sevenDays()},
        {ExpensePeriod::thirtyDays, texts.thirtyDays()},
        {ExpensePeriod::allTime, texts.allTime()},
    };
    for (const auto& [period, label] : periodLabels) {
        auto* chip = new AppChip(label);
        chip->setChecked(period == m_period);
        connect(chip, &QAbstractButton::clicked, this,
                [later, this, period] { later([this, period] { setPeriod(period); }); });
        periods.append(chip);
    }
    group(periods, "expensesPeriodChips");

    // Without categories the group would hold nothing but the chip for all of them, so it is left
    // out.
    if (!m_view.categories.isEmpty()) {
        QList<AppChip*> categories;
        auto* all = new AppChip(texts.allCategories());
        all->setChecked(!m_category);
        connect(all, &QAbstractButton::clicked, this,
                [later, this] { later([this] { setCategoryFilter(std::nullopt); }); });
        categories.append(all);
        for (const QString& category : m_view.categories) {
            // The label is translated, but the handler below passes on the stored category, which
            // is what the filter is given.
            auto* chip = new AppChip(localizedExpenseCategory(texts, category));
            // An empty optional never equals a string, so without a filter only the chip for all
            // categories is checked.
            chip->setChecked(m_category == category);
            connect(chip, &QAbstractButton::clicked, this,
                    [later, this, category] { later([this, category] { setCategoryFilter(category); }); });
            categories.append(chip);
        }
        group(categories, "expensesCategoryChips");
    }
    // Takes up the spare height, so that the chips stay together at the top of a tall panel.
    if (wide) column->addStretch(1);
    return panel;
}

// Reads the total and the visible expenses from m_view, so it belongs after the filtering in
// rebuild().
QWidget* ExpensesListScreen::buildSummary() {
    const AppLocalizations texts = textsFor(this);
    const AppColorScheme& c = appTheme().colors;
    auto* summary = new QFrame;
    summary->setObjectName(QStringLiteral("expensesSummary"));
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame rule would draw
    // the box around every label inside as well.
    summary->setStyleSheet(
        QStringLiteral("QFrame#expensesSummary { background: %1; border: 1px solid %2; "
                       "border-radius: 16px; }")
            .arg(cssColor(withOpacity(c.error, 0.06)), cssColor(withOpacity(c.error, 0.25))));
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    row->addWidget(
        new AppIconTile(AppIconKind::trendingDown, 44, [](const AppThemeData& t) { return t.colors.error; }));
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    QLabel* label =
        plainLabel(texts.totalExpenses(), AppTextStyle::labelSmall, c.onSurfaceVariant, nullptr, 700);
    QFont spaced = label->font();
    // A font sized in pixels reports a point size of -1, which setPointSizeF() does not accept.
    // max() turns that into 7.5 and also lifts smaller sizes to it.
    spaced.setPointSizeF(std::max<qreal>(7.5, spaced.pointSizeF()));
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(spaced);
    totals->addWidget(label);
    // Dividing by 100.0 keeps the cents: 123456 becomes 1234.56, where whole-number division would
    // give 1234.
    QLabel* total = plainLabel(formatMoney(m_holder->currency, m_view.totalCents / 100.0),
                               AppTextStyle::headlineSmall, c.error, nullptr, 700);
    total->setObjectName(QStringLiteral("expensesTotal"));
    // A sum in Latin digits still starts under its caption on an Arabic page.
    startOnReadingSide(total, layoutDirection());
    totals->addWidget(total);
    row->addLayout(totals, 1);
    QLabel* count =
        plainLabel(texts.entriesCount(m_view.visible.size()), AppTextStyle::bodyMedium, c.onSurfaceVariant);
    count->setObjectName(QStringLiteral("expensesCount"));
    row->addWidget(count);
    return summary;
}

// open() returns at once, so the removal waits in the handler of finished. Cancel, Escape or
// closing the dialog ends with Rejected and changes nothing.
void ExpensesListScreen::confirmDelete(const ExpenseEntity& expense) {
    const AppLocalizations texts = textsFor(this);
    auto* dialog = new AppDialog(texts.deleteExpense(), this);
    // Nothing here keeps the dialog, so it has to free itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* message = expenseLabel(
        texts.removeExpenseConfirmation(expense.category, formatMoney(m_holder->currency, expense.amount)),
        dialog);
    message->setWordWrap(true);
    dialog->setContent(message);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    dialog->addAction(texts.deleteAction(), AppButton::Variant::filled, QDialog::Accepted);
    QPointer<ExpensesListScreen> self = this;
    connect(dialog, &QDialog::finished, this, [self, expense](int result) {
        if (!self || result != QDialog::Accepted || !self->m_editor) return;
        self->m_editor->remove(expense);
    });
    dialog->open();
}

// Opens the form empty for an expense to add, or filled from `existing` to edit it. Everything
// typed stays in the widgets until Save copies it into an ExpenseForm and hands that to the
// editor.
void ExpensesListScreen::openDialog(const std::optional<ExpenseEntity>& existing) {
    // Asked again on opening, because the role may no longer be the one the button or card was
    // drawn for.
    if (!m_editor || !m_editor->mayManage()) return;
    const AppLocalizations texts = textsFor(this);
    const ExpenseForm initial = expenseFormFor(existing, m_scope.clock().now());
    auto* dialog = new AppDialog(existing ? texts.editExpense() : texts.addExpense(), this);
    dialog->setObjectName(QStringLiteral("expenseDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLeading(new AppIconTile(existing ? AppIconKind::editNote : AppIconKind::noteAdd, 44,
                                       [](const AppThemeData& t) { return t.colors.error; }));
    dialog->setSubtitle(texts.trackRentUtilitiesAndOtherOutgoings());
    AppIconButton* close = dialog->addCloseButton();
    // Side by side once the body has room for two fields.
    const int dialogWidth = std::min(760, window()->width() - 32);
    // In a window 800 wide the dialog gets min(760, 768) = 760. With an inset of 24 a side that
    // leaves 712 for the body, enough for two columns; a window of 500 leaves 468 - 48 = 420 and
    // gets one.
    const bool twoColumns = dialogWidth - 2 * AppSpacing::xxl >= 560;
    // Two columns need the full width. A single column asks for 420 at most, and for less when the
    // window cannot give that much.
    dialog->setMinimumWidth(std::min(dialogWidth, twoColumns ? dialogWidth : 420));
    auto* content = new QWidget(dialog);
    auto* form = new QGridLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    auto framed = [content](QWidget* editor, const QString& label) {
        auto* frame = new AppFieldFrame(editor, true, content);
        frame->setObjectName(QStringLiteral("expenseFieldFrame"));
        frame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
        frame->setLabel(label);
        return frame;
    };
    auto* category = new AppComboBox;
    category->setObjectName(QStringLiteral("expenseCategory"));
    category->setBare(true);
    for (const QString& key : expenseCategoryKeys())
        category->addItem(localizedExpenseCategory(texts, key), key);
    // The items were added in the order of the keys, so an index in that list is also the item's
    // index. A category that is not a key gives -1, which selects nothing.
    category->setCurrentIndex(expenseCategoryKeys().indexOf(initial.category));
    auto* custom = new AppTextField(texts.customCategory(), content);
    custom->setObjectName(QStringLiteral("expenseCustomCategory"));
    custom->setText(initial.customCategory);
    custom->setVisible(initial.category == kOtherExpenseCategory);
    // Connected after the first selection, so opening the form does not move the focus. It is also
    // connected before the handler that refits the dialog, and Qt runs handlers in the order of
    // connection, so the height is measured with the field already shown or hidden.
    connect(category, &QComboBox::currentIndexChanged, custom, [category, custom] {
        const bool other = category->currentData().toString() == kOtherExpenseCategory;
        custom->setVisible(other);
        if (other) custom->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
    auto* amount = new AppTextField(texts.amountWithCurrency(m_holder->currency), content);
    amount->setObjectName(QStringLiteral("expenseAmount"));
    amount->setText(initial.amountText);
    // Only picks the layout of an on-screen keyboard; it does not keep other characters out of the
    // field.
    amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* date = new AppDateEdit(initial.expenseDate.date());
    date->setObjectName(QStringLiteral("expenseDate"));
    date->setBare(true);
    date->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
    date->setLocale(QLocale(texts.localeName()));
    // Days from 2020 to today are offered; a stored date outside them (another
    // terminal's clock, an older import) stays as it is instead of being clamped.
    const QDate storedDay = initial.expenseDate.date();
    // A stored day of 4 March 2018 moves the earliest day back to it, and one dated tomorrow moves
    // the latest day forward. For any day in between, the limits are 1 January 2020 and today.
    date->setMinimumDate(std::min(QDate(2020, 1, 1), storedDay));
    date->setMaximumDate(std::max(m_scope.clock().now().date(), storedDay));
    auto* method = new AppComboBox;
    method->setObjectName(QStringLiteral("expensePaymentMethod"));
    method->setBare(true);
    QStringList active;
    // If the methods are not there yet or could not be loaded, the list stays empty and the form
    // can offer at most the expense's own method.
    if (const auto* methods = m_holder->methods ? m_holder->methods.value().usableValue() : nullptr)
        for (const PaymentMethodEntity& m : *methods)
            active.append(m.name);
    const QStringList options = expensePaymentOptions(active, initial.paymentMethod);
    // Carries an empty string as its data, which the save handler reads as no payment method.
    method->addItem(texts.none(), QString());
    for (const QString& name : options)
        method->addItem(name, name);
    // findData() gives -1 for a name that is not listed, and max() turns that into 0, the entry
    // for none.
    method->setCurrentIndex(initial.paymentMethod ? std::max(0, method->findData(*initial.paymentMethod))
                                                  : 0);
    // Two lines, growing to four with what is written; Enter starts a new line
    // here and saves from every other field.
    QPlainTextEdit* note = newFramedTextArea(QStringLiteral("expenseNote"), initial.noteText);
    auto* noteFrame = new AppFieldFrame(note, false, content);
    noteFrame->setLabel(texts.noteOptional());
    noteFrame->setHasContent(!initial.noteText.isEmpty());
    // The layout of a plain text edit reports its document's height in lines, not pixels, so it
    // can be clamped directly: 1 gives 2, 3 stays 3, and 7 gives 4.
    const auto noteLines = [note] {
        return std::clamp(int(note->document()->documentLayout()->documentSize().height()), 2, 4);
    };
    noteFrame->setFixedHeight(AppFieldFrame::heightForTextLines(2));
    AppFieldFrame* categoryFrame = framed(category, texts.supportFeedbackCategoryLabel());
    AppFieldFrame* dateFrame = framed(date, texts.date());
    AppFieldFrame* methodFrame = framed(method, texts.paymentMethodOptional());
    methodFrame->setVisible(!options.isEmpty());
    const int span = twoColumns ? 2 : 1;
    // In two columns the rows are: category and amount in 0, custom category in 1, date and method
    // in 2, note in 3. In one column they are category 0, amount 1, custom 2, date 3, method 4,
    // note 5. Without methods the note moves up to 4 there, while two columns keep their
    // numbering.
    int row = 0;
    form->addWidget(categoryFrame, row, 0);
    form->addWidget(amount, twoColumns ? row : row + 1, twoColumns ? 1 : 0);
    row += twoColumns ? 1 : 2;
    form->addWidget(custom, row++, 0, 1, span);
    // Without a method to offer, the date takes the whole row.
    form->addWidget(dateFrame, row, 0, 1, options.isEmpty() ? span : 1);
    if (!options.isEmpty()) form->addWidget(methodFrame, twoColumns ? row : row + 1, twoColumns ? 1 : 0);
    row += twoColumns || options.isEmpty() ? 1 : 2;
    form->addWidget(noteFrame, row, 0, 1, span);
    // Tab in the form's order: the drop-downs and the date joined the dialog
    // after the text fields and would come last.
    const QList<QWidget*> order{category, custom->lineEdit(), amount->lineEdit(), date, method, note};
    // setTabOrder() links one pair at a time, so the chain is built from neighbours, starting at
    // the second entry. The editors must already be in the dialog, as the order only works within
    // one window.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    auto* formScroll = new FormScroll(content);
    dialog->setContent(formScroll);
    AppButton* cancel = dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    AppButton* save = dialog->addAction(existing ? texts.save() : texts.add(), AppButton::Variant::filled,
                                        QDialog::Accepted);
    // Save decides itself whether the dialog closes.
    save->disconnect();
    // Enter in any field saves, as on a desktop form; Cancel would be the
    // dialog's first choice otherwise and drop what was typed.
    save->setDefault(true);
    QPointer<AppDialog> guard = dialog;
    // While a save runs nothing in the dialog can be changed or pressed again.
    const auto setSaving = [content, close, cancel, save](bool saving) {
        save->setBusy(saving);
        for (QWidget* w : std::initializer_list<QWidget*>{content, close, cancel, save})
            w->setEnabled(!saving);
    };
    // The handler is tied to the dialog and ends with it. It copies the widget pointers and
    // `initial`, because openDialog() has long returned when Save is pressed.
    connect(save, &QAbstractButton::clicked, dialog, [=, this] {
        if (save->isBusy()) return;
        ExpenseForm entered = initial;
        entered.category = category->currentData().toString();
        entered.customCategory = custom->text();
        entered.amountText = amount->text();
        entered.noteText = note->toPlainText();
        // The field holds a day without a time, so it is written back only when the day differs.
        // An expense of 3 May 14:35 keeps its 14:35 if the day is left alone, and becomes 4 May
        // 00:00 local time if it is moved by one.
        if (date->date() != initial.expenseDate.date())
            entered.expenseDate = QDateTime(date->date(), QTime(0, 0), Qt::LocalTime);
        const QString chosen = method->currentData().toString();
        entered.paymentMethod = chosen.isEmpty() ? std::nullopt : std::optional(chosen);
        // Set before the coroutine starts, so the form is already locked when the save first
        // waits.
        setSaving(true);
        // The coroutine captures nothing and takes all it needs as parameters. Those are copied
        // into its frame and live until it ends, whereas captures would belong to the temporary
        // lambda and be gone after the first wait.
        [](ExpenseEditor* editor, ExpenseForm entered, std::optional<ExpenseEntity> existing,
           QPointer<AppDialog> guard, std::function<void(bool)> setSaving) -> QCoro::Task<void> {
            const bool stored = co_await editor->save(std::move(entered), std::move(existing));
            // The dialog may have been closed and deleted during the wait. setSaving() holds plain
            // pointers to its widgets, so this test must come before it.
            if (!guard) co_return;
            setSaving(false);
            // When nothing was stored the dialog stays open with the input as it was, ready for
            // another try.
            if (stored) guard->accept();
        }(m_editor, entered, existing, guard, setSaving);
    });
    // At most 90 % of the window's height and 20 clear of its top and bottom.
    const int windowHeight = window()->height();
    // The share of 90 % decides in tall windows and the margin of 40 in short ones: 1000 gives
    // min(900, 960) = 900, and 300 gives min(270, 260) = 260.
    const int tallest = std::min(windowHeight * 9 / 10, windowHeight - 40);
    dialog->setMaximumHeight(tallest);
    // Qt's own fit would measure the wrapped title at a narrower width and cap
    // it at two thirds of the screen, squeezing the form on a short window.
    const auto fit = [dialog, formScroll, tallest] {
        // The scroll area does not pass its form's new height on by itself.
        formScroll->updateGeometry();
        // Makes the layout take in the changed form right now; the size hints read below could
        // still be the old ones otherwise.
        dialog->layout()->activate();
        // Once shown, the dialog keeps its current width and only its height is fitted. Before
        // that, the width comes from the hint, but is never below the minimum.
        const int width = dialog->isVisible() ? dialog->width()
                                              : std::max(dialog->minimumWidth(), dialog->sizeHint().width());
        // Wrapped text needs more height the narrower it gets, so the height is asked for at this
        // very width where the dialog supports it.
        const int wanted =
            dialog->hasHeightForWidth() ? dialog->heightForWidth(width) : dialog->sizeHint().height();
        // Taken before the resize, which leaves the top left corner in place and so shifts the
        // centre.
        const QPoint centre = dialog->geometry().center();
        dialog->resize(width, std::min(wanted, tallest));
        // A grown dialog stays centred on the window, not hanging off its bottom.
        if (dialog->isVisible()) dialog->move(centre - dialog->rect().center());
    };
    fit();
    // The custom category's field and a longer note make the form taller.
    connect(category, &QComboBox::currentIndexChanged, dialog, fit);
    connect(note, &QPlainTextEdit::textChanged, noteFrame,
            [note, noteFrame] { noteFrame->setHasContent(!note->document()->isEmpty()); });
    // Counted in wrapped lines, so a long line grows the field as well.
    connect(note->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, dialog,
            [noteFrame, noteLines, fit] {
                const int height = AppFieldFrame::heightForTextLines(noteLines());
                // Typing within the same number of lines, or past the fourth, leaves the height
                // alone and the dialog is not fitted again.
                if (height == noteFrame->height()) return;
                noteFrame->setFixedHeight(height);
                fit();
            });
    dialog->open();
}

// Only the add button and the editor, which outlive a rebuild, get their new texts here; the body,
// the notice and the title take theirs from rebuild().
void ExpensesListScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_add->setText(texts.addExpense());
    if (m_editor) m_editor->setTexts(texts);
    rebuild();
}

// The notice and the add button are made once, so they are restyled in place. The cards and
// filters read the theme as they are built, so they need a rebuild.
void ExpensesListScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_notice, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_add->setIcon(appIcon(AppIconKind::add, theme.filledButton.foreground));
    if (isScreenReady()) rebuild();
}

// The body is rebuilt only when the width leads to another layout, which spares the cards while a
// window is being dragged. The title bar and the add button depend on the size directly and are
// adjusted every time.
void ExpensesListScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    if (isScreenReady() && m_body && layoutFor(width()) != m_layout) rebuild();
    dressTitleBar();
    placeAddButton();
}

// isVisibleTo() asks whether the button would show along with the page, so the answer also holds
// before the page is on screen, when isVisible() would still be false.
void ExpensesListScreen::dressTitleBar() {
    // The icon and the second line only on the working page, and only where they fit.
    const bool dressed = m_add->isVisibleTo(this) && width() >= kTitleDetailWidth;
    m_barIcon->setVisible(dressed);
    m_bar->setSubtitle(dressed ? textsFor(this).trackRentUtilitiesAndOtherOutgoings() : QString());
}

void ExpensesListScreen::placeAddButton() {
    placeFloatingButton(m_add, this);
}

} // namespace quorvane

#include "moc_expenses_list_screen.cpp"
