/*
 * Draws the page of one sale or open order and turns its buttons into calls on
 * SaleDetailController, which holds the data and the rules. Every change arrives through the
 * controller's or the session's changed signal and ends in rebuild(), which picks the loading,
 * error or detail page and makes the detail widgets anew. Actions go the other way: a dialog asks,
 * a coroutine awaits the controller, and a snack bar tells the outcome. Dialogs and awaits can
 * outlive the screen, so callbacks hold it through a QPointer and test it before use. The first
 * load starts when the screen is first shown.
 */
#include "features/sales/presentation/sale_detail_screen.h"

#include "core/config/app_config.h"
#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/state/next_emission.h"
#include "core/utils/local_time_text.h"
#include "core/utils/money_format.h"
#include "core/utils/sale_number_display.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/products/products_providers.h"
#include "features/restaurant/kitchen/presentation/kitchen_status_badge.h"
#include "features/restaurant/presentation/add_order_items_screen.h"
#include "features/sales/presentation/balance_payment.h"
#include "features/sales/presentation/clear_balance_dialog.h"
#include "features/sales/presentation/sale_receipt_sheet.h"
#include "features/sales/receipt/receipt_print_actions.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_session.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

namespace quorvane {

namespace {

// Builds the heading line above a section. The stretch before the trailing widget pushes it to the
// far end, and without a count or a trailing widget those places are simply left out. The widgets
// are made without a parent because the row's layout takes them over as they are added.
QWidget* sectionLabel(AppIconKind icon, const QString& title, std::optional<int> count = std::nullopt,
                      QWidget* trailing = nullptr) {
    const AppThemeData& theme = appTheme();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, AppSpacing::sm, 0, 0);
    layout->addWidget(new AppIconView(icon, 18, [](const AppThemeData& t) { return t.colors.primary; }));
    auto* label = plainLabel(title);
    styleLabel(label, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    layout->addWidget(label);
    if (count) {
        auto* pill = plainLabel(QString::number(*count));
        pill->setObjectName(QStringLiteral("sectionCount"));
        // The selector by object name keeps the background and padding on this pill. A bare rule
        // would also reach widgets below it, such as its tooltip.
        pill->setStyleSheet(
            QStringLiteral("#sectionCount { background: %1; color: %2; border-radius: 8px; "
                           "padding: 1px 8px; }")
                .arg(theme.colors.secondaryContainer.name(), theme.colors.onSecondaryContainer.name()));
        layout->addWidget(pill);
    }
    layout->addStretch(1);
    if (trailing) layout->addWidget(trailing);
    return row;
}

// A label and a value at the two ends of a line.
QWidget* summaryRow(const QString& label, const QString& value, bool emphasised = false,
                    std::optional<QColor> color = std::nullopt, const QString& name = {}) {
    const AppThemeData& theme = appTheme();
    auto* row = new QWidget;
    if (!name.isEmpty()) row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* l = plainLabel(label);
    auto* v = plainLabel(value);
    v->setObjectName(QStringLiteral("summaryValue"));
    const AppTextStyle style = emphasised ? AppTextStyle::titleMedium : AppTextStyle::bodyMedium;
    styleLabel(l, theme.text(style), theme.colors.onSurface);
    // An explicit colour wins over emphasis: the balance due is emphasised but drawn in the error
    // colour, while an emphasised total without a colour falls back to primary.
    styleLabel(v, theme.text(style),
               color ? *color : (emphasised ? theme.colors.primary : theme.colors.onSurface));
    layout->addWidget(l, 1);
    layout->addWidget(v);
    return row;
}

// Hands back two things: the card as the result and its column through the reference, which is
// overwritten whatever it held. The card owns the column, so the caller fills it but must not
// delete it, and has to place the card in a layout itself.
AppCard* panel(QVBoxLayout*& column) {
    auto* card = new AppCard;
    column = new QVBoxLayout(card);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    column->setSpacing(AppSpacing::xs);
    return card;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    // HexArgb keeps the alpha part of the divider colour. The plain name() would drop it and draw
    // a translucent line as a solid one.
    line->setStyleSheet(QStringLiteral("color: %1;").arg(appTheme().divider.name(QColor::HexArgb)));
    return line;
}

// Makes a rounded status label. The name serves both as object name and as style selector, so it
// has to be a plain identifier without spaces or punctuation. Both colours are written with alpha,
// as callers pass a background thinned out by withOpacity.
QWidget* pill(const QString& text, QColor foreground, QColor background, const QString& name) {
    auto* label = plainLabel(text);
    label->setObjectName(name);
    label->setStyleSheet(
        QStringLiteral("#%1 { color: %2; background: %3; border-radius: 10px; padding: 3px 10px; "
                       "font-weight: 600; }")
            .arg(name, foreground.name(QColor::HexArgb), background.name(QColor::HexArgb)));
    return label;
}

// The quantity dialog of a placed item: a whole number above 0 that `fits`,
// or "Remove line" (0) when the order keeps another item.
class EditOrderItemQuantityDialog : public AppDialog {
public:
    // The dialog knows nothing of the order itself: canRemove says whether another item would
    // remain, and fits is asked on each attempt to save, so the answer follows the order as it is
    // at that moment and not as it was on opening.
    EditOrderItemQuantityDialog(qint64 currentQuantity, bool canRemove, std::function<bool(qint64)> fits,
                                QWidget* parent)
        : AppDialog(textsFor(parent).editPlacedItem(), parent)
        , m_fits(std::move(fits)) {
        setObjectName(QStringLiteral("editOrderItemDialog"));
        const AppLocalizations texts = textsFor(parent);
        auto* content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* caption = plainLabel(texts.quantityUnitsLabel(), content);
        column->addWidget(caption);
        m_field = new QLineEdit(QString::number(currentQuantity), content);
        m_field->setObjectName(QStringLiteral("editOrderItemQuantity"));
        // Lets only digits be typed, so a sign or a decimal point never gets into the field. An
        // empty field still passes, as does a number of any length, which is why save() has to
        // check again.
        m_field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_field));
        column->addWidget(m_field);
        m_error = new AppInlineErrorText(texts.invalidValue(), content);
        m_error->setObjectName(QStringLiteral("editOrderItemQuantityError"));
        m_error->hide();
        column->addWidget(m_error);
        auto* remove = new AppButton(texts.removeLine(), AppButton::Variant::text, content);
        remove->setObjectName(QStringLiteral("editOrderItemRemove"));
        remove->setIcon(appIcon(AppIconKind::deleteOutline, appTheme().colors.error));
        remove->setEnabled(canRemove);
        // Removal uses the same way out as saving, with 0 as the chosen quantity. The dialog does
        // not delete anything; the caller sees the 0 and asks for confirmation first.
        connect(remove, &QAbstractButton::clicked, this, [this] {
            m_result = 0;
            accept();
        });
        column->addWidget(remove, 0, Qt::AlignLeading);
        if (!canRemove) {
            auto* hint = plainLabel(texts.lastOrderItemCannotBeRemoved(), content);
            hint->setObjectName(QStringLiteral("editOrderItemLastHint"));
            hint->setWordWrap(true);
            styleLabel(hint, appTheme().text(AppTextStyle::bodySmall), appTheme().colors.onSurfaceVariant);
            column->addWidget(hint);
        }
        setContent(content);
        addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
        AppButton* saveButton = addAction(texts.saveChanges(), AppButton::Variant::filled, QDialog::Accepted);
        saveButton->setObjectName(QStringLiteral("editOrderItemSave"));
        // Drops every connection the button has so far, so that save() alone decides whether the
        // dialog closes. It must come before the connect below, which it would otherwise undo as
        // well. With a direct link to accept left in place, a refused quantity would still close
        // the dialog.
        saveButton->disconnect();
        connect(saveButton, &QAbstractButton::clicked, this, [this] { save(); });
        // Return in the field is Save: left to the dialog, it would press the
        // first button after the field, "Remove line".
        saveButton->setDefault(true);
        m_field->setFocus();
        // With the old quantity selected, the first digit typed replaces it: over a 2, typing 5
        // gives 5 and not 25.
        m_field->selectAll();
    }
    // Empty when the dialog was cancelled, 0 for removing the line, otherwise the quantity that
    // passed the check. Callers must test for empty first, since 0 is a real answer here.
    const std::optional<qint64>& chosen() const { return m_result; }

private:
    // Accepts only a quantity that was read and that fits; in any other case the dialog stays open
    // with the text as typed. The error line is shown or hidden on each attempt, so an old message
    // goes away when the field is emptied and Save is pressed again.
    void save() {
        const auto quantity = parseItemQuantity(m_field->text());
        if (quantity && m_fits(*quantity)) {
            m_result = *quantity;
            accept();
            return;
        }
        // Empty or 0 stays silent; digits too many to read are past the bound too.
        static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
        // Shown for a number that was read but does not fit, or for text holding any digit from 1
        // to 9 that could not be read. A field with "" or "000" has neither and gets no message,
        // while a twenty-digit number gets one.
        m_error->setVisible(quantity || m_field->text().contains(nonZero));
    }
    // Held as a copy for the dialog's whole life, so whatever the function captures must stay
    // valid that long or be checked inside it.
    std::function<bool(qint64)> m_fits;
    QLineEdit* m_field;
    AppInlineErrorText* m_error;
    // Set just before accept(), by save() or by the remove button, and by nothing else. It staying
    // empty is what marks a cancelled dialog.
    std::optional<qint64> m_result;
};

// Opens a yes/no question; answer runs with true only for the confirm button.
void ask(QWidget* parent, const QString& title, const QString& text, const QString& confirm, bool danger,
         const QString& name, std::function<void(bool)> answer) {
    // open() at the end returns at once, so this function is over long before the user decides.
    // The answer is therefore copied into the connection, and it must not capture references to
    // the caller's locals.
    const AppLocalizations texts = textsFor(parent);
    auto* dialog = new AppDialog(title, parent);
    dialog->setObjectName(name);
    // Nobody keeps a pointer to the dialog, so it has to delete itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* message = plainLabel(text, dialog);
    message->setWordWrap(true);
    dialog->setContent(message);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    AppButton* yes = dialog->addAction(confirm, AppButton::Variant::filled, QDialog::Accepted);
    // The button's name is built from the dialog's: "removeOrderItemDialog" gives
    // "removeOrderItemDialogConfirm". Renaming a dialog thus renames its button too.
    yes->setObjectName(name + QStringLiteral("Confirm"));
    if (danger) {
        yes->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                               .arg(appTheme().colors.error.name(), appTheme().colors.onError.name()));
        yes->setIcon(appIcon(AppIconKind::deleteOutline, appTheme().colors.onError));
    }
    // finished comes for the confirm button, for Cancel and for Escape alike, so the answer runs
    // in each case, with false for the latter two. The dialog is also the context object, which
    // ends the connection with it.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer](int result) { answer(result == QDialog::Accepted); });
    dialog->open();
}

} // namespace

SaleDetailScreen::SaleDetailScreen(AppScope& scope, ShellSession& session, QString saleId, Actions actions,
                                   QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("saleDetailScreen"));
    SaleDetailController::Dependencies deps;
    // These are references into the scope, and the lambdas below capture them by reference, which
    // binds to the referred objects and not to these local names. They stay usable after the
    // constructor returns, but the scope and the session must outlive the controller.
    auto& sales = scope[salesRepositoryProvider];
    auto& products = scope[productRepositoryProvider];
    auto& staff = scope[staffRepositoryProvider];
    auto& methods = scope[paymentMethodRepositoryProvider];
    auto& businesses = scope[businessRepositoryProvider];
    // read() runs on each call and not once here, so the controller asks the provider for its
    // repository every time it needs one.
    deps.sales = [&sales] { return sales.read(); };
    deps.products = [&products] { return products.read(); };
    deps.staff = [&staff] { return staff.read(); };
    deps.paymentMethods = [&methods] { return methods.read(); };
    deps.businessId = [&session] { return session.effectiveBusinessId(); };
    deps.businessById = [&businesses](const QString& id) { return businesses.read()->getById(id); };
    deps.currentStaff = [&session] { return session.currentStaff(); };
    // The screen is the controller's parent and deletes it with itself. Coroutines that have
    // checked their pointer to the screen can therefore use the controller too.
    m_controller = new SaleDetailController(std::move(deps), std::move(saleId), this);
    connect(m_controller, &SaleDetailController::changed, this, &SaleDetailScreen::rebuild);
    // The signed-in member or the business can change while the page is open. Rebuilding asks the
    // controller's permission questions again, so buttons come and go without a reload of the
    // sale.
    connect(&session, &ShellSession::changed, this, &SaleDetailScreen::rebuild);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The back button exists only when the host gave a back action, decided once here. A page
    // placed beside a list can leave it out.
    m_titleBar = new AppTitleBar(QStringLiteral("saleDetail"),
                                 m_actions.back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] {
        if (m_actions.back) m_actions.back();
    });
    m_titleBar->setLeading(new AppIconView(
        AppIconKind::receipt, 22, [](const AppThemeData& t) { return t.colors.primary; }, m_titleBar));
    auto* refresh = new AppIconButton(AppIconKind::refresh, m_titleBar);
    refresh->setObjectName(QStringLiteral("saleDetailRefresh"));
    // Goes straight to the controller and does not touch m_started, which concerns only the
    // automatic first load. Pressing it repeatedly is fine, as a load overtaken by a newer one is
    // dropped.
    connect(refresh, &QAbstractButton::clicked, this, [this] { spawnGuarded(m_controller->load()); });
    m_titleBar->addAction(refresh);
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    m_loadingPage = new QWidget(m_stack);
    {
        auto* box = new QVBoxLayout(m_loadingPage);
        auto* busy = new QProgressBar(m_loadingPage);
        // A range from 0 to 0 puts the bar in its busy form, moving without a percentage, since
        // the length of a load is not known.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        box->addStretch(1);
        box->addWidget(busy, 0, Qt::AlignCenter);
        box->addStretch(1);
    }
    m_errorPage = new QWidget(m_stack);
    // The page starts out with an empty layout. rebuild() clears it and puts a new panel in on
    // each failure, and relies on the layout being there.
    new QVBoxLayout(m_errorPage);
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_detail = new QWidget(scroll);
    m_detail->setObjectName(QStringLiteral("saleDetailView"));
    // Beyond this width the detail stops growing, and the holder's layout leaves it centred in the
    // rest. On narrower windows it takes the full width, as the scroll area resizes the holder.
    m_detail->setMaximumWidth(1240);
    new QVBoxLayout(m_detail);
    auto* holder = new QWidget(scroll);
    auto* centre = new QHBoxLayout(holder);
    centre->addWidget(m_detail);
    scroll->setWidget(holder);
    // The order fixes the page numbers: loading is 0, error 1 and detail 2. rebuild() selects the
    // detail page by its number 2, because the scroll area has no member of its own, so a page
    // inserted before it would break that.
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(scroll);
    column->addWidget(m_stack, 1);
    // rebuild() does nothing until the screen counts as ready, and it uses the title bar, the
    // stack and all three pages. This must therefore stay the last step, after they have been
    // made.
    screenReady();
}

SaleDetailScreen::~SaleDetailScreen() = default;

// The start is queued so that the load begins after this show event has been dealt with. The
// screen is the context object, so a screen destroyed before then makes the call fall away.
void SaleDetailScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    m_shown = true;
    QMetaObject::invokeMethod(
        this, [this] { startWhenReady(); }, Qt::QueuedConnection);
}

// Loads once, at the first show. Being hidden and shown again posts another call, but m_started
// stops it, so coming back to the page does not throw away what it displays; later changes arrive
// through the controller.
void SaleDetailScreen::startWhenReady() {
    if (m_started || !m_shown) return;
    m_started = true;
    spawnGuarded(m_controller->load());
}

// Rebuilds only when the width crosses 900, not on every step of a drag. Going from 880 to 920
// changes to two columns and rebuilds; going on from 920 to 1300 leaves the widgets alone and lets
// the layouts stretch.
void SaleDetailScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    const bool wide = width() >= 900;
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

// Turns a stored time into the terminal's local time before formatting, since the date can differ
// between zones as well as the hour. The date pattern is the same for all languages, while day and
// month names and the form of the time follow the page's language.
QString SaleDetailScreen::formatDateTime(const QDateTime& time) const {
    const QLocale locale(textsFor(this).localeName());
    const QDateTime local = time.toLocalTime();
    return withLatinDigits(locale.toString(local.date(), QStringLiteral("ddd, MMM d")) +
                           QStringLiteral(" \u00B7 ") + locale.toString(local.time(), QLocale::ShortFormat));
}

// The single place where the page's state becomes widgets. It may be called at any time and any
// number of times: it reads everything from the controller and the running flags and keeps nothing
// from the last round. The title bar is updated first, so it is right on all three pages.
void SaleDetailScreen::rebuild() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    const auto& sale = m_controller->sale();
    // Before the first load there is no sale and so no sale number, and the title falls back to a
    // display form of the id the screen was opened with.
    m_titleBar->setTitle(
        texts.saleIdLabel(sale ? sale->saleNumber : formatSaleIdForDisplay(m_controller->saleId())));
    QStringList subtitle;
    if (sale && sale->diningTableName) subtitle << *sale->diningTableName;
    subtitle << (m_controller->isOpen() ? texts.orderOpen() : texts.receiptDetails());
    m_titleBar->setSubtitle(subtitle.join(QStringLiteral(" \u00B7 ")));
    // Loading is tested before the error, so a retry shows the busy page and not the former
    // failure. The old detail widgets stay in place behind it until the next round that reaches
    // the detail page.
    if (m_controller->isLoading()) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    if (m_controller->loadError() != SaleDetailController::LoadError::none) {
        // Starts from the failure's own text, which belongs to LoadError::failed. The two known
        // cases replace it with words in the page's language.
        QString message = m_controller->errorText();
        if (m_controller->loadError() == SaleDetailController::LoadError::noBusiness)
            message = texts.noBusinessSelected();
        if (m_controller->loadError() == SaleDetailController::LoadError::saleNotFound)
            message = texts.saleNotFound();
        // Without clearing, every failed retry would add one more panel below the last.
        clearLayout(m_errorPage->layout());
        auto* panel = new AppErrorPanel(
            message, [this] { spawnGuarded(m_controller->load()); }, m_errorPage);
        panel->setObjectName(QStringLiteral("saleDetailError"));
        m_errorPage->layout()->addWidget(panel);
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    m_stack->setCurrentIndex(2);
    // A widget accepts a new layout only when it has none, so the old one is emptied and then
    // deleted before the next is made. Deleting it alone would leave its widgets behind, because
    // they belong to m_detail and not to the layout.
    auto* old = m_detail->layout();
    clearLayout(old);
    delete old;
    auto* outer = new QVBoxLayout(m_detail);
    outer->setContentsMargins(AppSpacing::lg, 12, AppSpacing::lg, 32);
    outer->setSpacing(AppSpacing::md);
    outer->addWidget(heroCard());
    // Neither column has an owner yet. addLayout further down passes them on, and a column that is
    // not added has to be deleted by hand.
    auto* left = new QVBoxLayout;
    left->setSpacing(AppSpacing::sm);
    auto* right = new QVBoxLayout;
    right->setSpacing(AppSpacing::sm);
    left->addWidget(itemsSection());
    // The list appears from two parts on. With one part or none, the payment method in the top
    // card and the totals already say how the sale was paid.
    if (m_controller->splits().size() >= 2) left->addWidget(splitsSection());
    // On a wide page the balance, the summary and the actions go to the right column. On a narrow
    // one they follow the items in the left column, in the same order.
    QVBoxLayout* second = m_wide ? right : left;
    if (m_controller->balanceShown()) second->addWidget(balanceSection());
    second->addWidget(summarySection());
    second->addWidget(actionsPanel());
    left->addStretch(1);
    right->addStretch(1);
    if (m_wide) {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(20);
        // The factors share the width 5 to 3. With 1000 available and the gap of 20, the items get
        // about 612 and the right column about 368, as long as their contents can shrink that far.
        columns->addLayout(left, 5);
        columns->addLayout(right, 3);
        outer->addLayout(columns);
    } else {
        outer->addLayout(left);
        // In the narrow form nothing was placed in this column but a stretch, and no parent took
        // it over, so it is released here.
        delete right;
    }
    outer->addStretch(1);
}

// The first card: number, state, total and a few facts. Refunded comes before open wherever
// colour, icon and status word are chosen, so a sale that is both shows as refunded.
QWidget* SaleDetailScreen::heroCard() {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    // Used without a check, here and in the sections below. They are called only from the last
    // part of rebuild(), after loading and errors have been ruled out, where the controller is
    // expected to hold both a sale and a business.
    const SaleEntity& sale = *m_controller->sale();
    const BusinessEntity& business = *m_controller->business();
    const bool refunded = m_controller->isRefunded();
    const bool open = m_controller->isOpen();
    const QColor background = refunded ? theme.colors.errorContainer : theme.colors.primaryContainer;
    const QColor ink = refunded ? theme.colors.onErrorContainer : theme.colors.onPrimaryContainer;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("saleHeroCard"));
    card->setStyleSheet(
        QStringLiteral("#saleHeroCard { background: %1; border-radius: 20px; }").arg(background.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(AppSpacing::xl, AppSpacing::lg, AppSpacing::xl, AppSpacing::lg);
    auto* top = new QHBoxLayout;
    const AppIconKind icon =
        refunded ? AppIconKind::undo : (open ? AppIconKind::roomService : AppIconKind::receipt);
    top->addWidget(new AppIconView(icon, 24, [ink](const AppThemeData&) { return ink; }));
    auto* titles = new QVBoxLayout;
    auto* title = plainLabel(texts.saleIdLabel(sale.saleNumber));
    styleLabel(title, theme.text(AppTextStyle::titleMedium), ink);
    titles->addWidget(title);
    if (refunded) {
        // Relies on isRefunded() being true only for a sale that has a refund time. If that rule
        // changes in the controller, this access needs a check of its own.
        auto* when = plainLabel(texts.refundedAt(formatDateTime(*sale.refundedAt)));
        when->setObjectName(QStringLiteral("saleHeroRefundedAt"));
        styleLabel(when, theme.text(AppTextStyle::bodySmall), ink);
        titles->addWidget(when);
    }
    top->addLayout(titles, 1);
    const QString status = refunded ? texts.refunded() : (open ? texts.orderOpen() : texts.orderClosed());
    top->addWidget(pill(status, ink, withOpacity(ink, 0.12), QStringLiteral("saleHeroStatus")));
    column->addLayout(top);
    auto* caption = plainLabel(texts.total());
    styleLabel(caption, theme.text(AppTextStyle::labelMedium), ink);
    column->addWidget(caption);
    auto* total = plainLabel(formatMoney(business.currency, sale.finalAmount));
    total->setObjectName(QStringLiteral("saleHeroTotal"));
    styleLabel(total, theme.text(AppTextStyle::displaySmall), ink);
    column->addWidget(total);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(AppSpacing::sm);
    // The lambda may capture by reference because it is used only inside this method. The icon's
    // colour function lives on with the widget, so that one takes ink as a copy.
    auto chip = [&](AppIconKind kind, const QString& text) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("heroChip"));
        box->setMaximumWidth(300);
        box->setStyleSheet(QStringLiteral("#heroChip { background: %1; border-radius: 12px; }")
                               .arg(withOpacity(ink, 0.10).name(QColor::HexArgb)));
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(8, 3, 10, 3);
        layout->addWidget(new AppIconView(kind, 14, [ink](const AppThemeData&) { return ink; }));
        auto* label = plainLabel(text);
        styleLabel(label, theme.text(AppTextStyle::labelMedium), ink);
        layout->addWidget(label);
        chips->addWidget(box);
    };
    if (sale.diningTableName) chip(AppIconKind::table, *sale.diningTableName);
    chip(AppIconKind::schedule, formatDateTime(sale.createdAt));
    chip(AppIconKind::payments, localizedPaymentMethodName(texts, sale.paymentMethod));
    // The name is optional, and without it the chip is left out instead of standing empty.
    if (const auto& cashier = m_controller->cashierName()) chip(AppIconKind::person, *cashier);
    chips->addStretch(1);
    column->addLayout(chips);
    return card;
}

// Shows one line per group, where a group gathers stored items that share a product and a price on
// display. The position numbers follow displayGroups(), so they may change on an open order as the
// kitchen proceeds.
QWidget* SaleDetailScreen::itemsSection() {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    const QString currency = m_controller->business()->currency;
    const QList<SaleItemGroup> groups = m_controller->displayGroups();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Stays null when the member may not add items, and sectionLabel then leaves the place at the
    // end of the heading empty.
    AppButton* add = nullptr;
    if (m_controller->mayAddItems()) {
        add = new AppButton(texts.addItems(), AppButton::Variant::tonal);
        add->setObjectName(QStringLiteral("saleAddItems"));
        add->setIcon(appIcon(AppIconKind::add, theme.colors.onSecondaryContainer));
        connect(add, &QAbstractButton::clicked, this, &SaleDetailScreen::addItemsToOpenOrder);
    }
    // Counts the groups, not the units: three coffees and one tea in two groups give 2.
    column->addWidget(sectionLabel(AppIconKind::shoppingBag, texts.lineItems(), int(groups.size()), add));
    QVBoxLayout* rows = nullptr;
    AppCard* card = panel(rows);
    const bool open = m_controller->isOpen();
    // While one item change is running, a rebuild leaves out the edit buttons of all lines, so a
    // second change cannot be started from the page before the first is done.
    const bool editable = m_controller->mayEditItems() && !m_controller->itemEditRunning();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const SaleItemGroup& group = groups.at(i);
        if (i > 0) rows->addWidget(divider());
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("saleLineTile"));
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
        auto* position = plainLabel(QString::number(i + 1));
        position->setAlignment(Qt::AlignCenter);
        position->setFixedSize(28, 28);
        position->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                .arg(theme.colors.secondaryContainer.name(), theme.colors.onSecondaryContainer.name()));
        line->addWidget(position, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        // Starts where the page reads from, also for a Latin name on a right-to-left page.
        auto* name = new ElidedLabel;
        name->setText(m_controller->productName(group.productId(), texts));
        // With an ignored width the label takes the room it is given and shortens its text. A long
        // product name would otherwise set the line's least width and push the total out of view.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setObjectName(QStringLiteral("saleLineName"));
        styleLabel(name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        text->addWidget(name);
        const auto statuses = group.statusQuantities();
        if (open && !statuses.empty()) {
            auto* badges = new QHBoxLayout;
            badges->setSpacing(6);
            for (const auto& [status, quantity] : statuses) {
                // The count stands before a badge only when the group is spread over several
                // statuses, such as 2× in one and 1× in another. With a single status it would
                // only repeat the quantity in the line below.
                if (statuses.size() > 1) {
                    auto* count = plainLabel(QString::number(quantity) + QStringLiteral("\u00D7"));
                    count->setObjectName(QStringLiteral("saleLineStatusCount"));
                    styleLabel(count, theme.text(AppTextStyle::labelMedium), theme.colors.onSurfaceVariant);
                    badges->addWidget(count);
                }
                badges->addWidget(new KitchenStatusBadge(status, false));
            }
            badges->addStretch(1);
            text->addLayout(badges);
        }
        auto* detail = new ElidedLabel;
        detail->setText(QString::number(group.quantity()) + QStringLiteral(" \u00D7 ") +
                        formatMoney(currency, group.price()));
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        detail->setObjectName(QStringLiteral("saleLineDetail"));
        styleLabel(detail, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
        text->addWidget(detail);
        line->addLayout(text, 1);
        auto* total = plainLabel(formatMoney(currency, group.total()));
        total->setObjectName(QStringLiteral("saleLineTotal"));
        styleLabel(total, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        line->addWidget(total, 0, Qt::AlignTop);
        if (editable) {
            auto* edit = new AppIconButton(AppIconKind::edit);
            edit->setObjectName(QStringLiteral("saleLineEdit"));
            edit->setLabel(texts.editPlacedItem());
            // The group is captured as a copy. The variable refers into a list local to this
            // method, which is gone by the time anyone clicks.
            connect(edit, &QAbstractButton::clicked, this, [this, group] { editItemGroup(group); });
            line->addWidget(edit, 0, Qt::AlignTop);
        }
        rows->addWidget(tile);
    }
    column->addWidget(card);
    return box;
}

// Does not ask how many parts there are; rebuild() calls it only from two upwards. The parts are
// listed in the order the controller holds them.
QWidget* SaleDetailScreen::splitsSection() {
    const AppLocalizations texts = textsFor(this);
    const QString currency = m_controller->business()->currency;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("salePaymentSplits"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionLabel(AppIconKind::split, texts.paymentSplits()));
    QVBoxLayout* rows = nullptr;
    AppCard* card = panel(rows);
    const auto& splits = m_controller->splits();
    for (qsizetype i = 0; i < splits.size(); ++i) {
        if (i > 0) rows->addWidget(divider());
        rows->addWidget(summaryRow(localizedPaymentMethodName(texts, splits.at(i).methodName),
                                   formatMoney(currency, splits.at(i).amount)));
    }
    column->addWidget(card);
    return box;
}

// Shows total, paid and still due as the sale stores them; nothing is subtracted here. The heading
// tells an open order's payment from a closed sale's credit, while the rows are the same for both.
QWidget* SaleDetailScreen::balanceSection() {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    const SaleEntity& sale = *m_controller->sale();
    const QString currency = m_controller->business()->currency;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("saleBalanceSection"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionLabel(AppIconKind::wallet, m_controller->isOpen() ? texts.openOrderPayment()
                                                                               : texts.creditBalance()));
    QVBoxLayout* rows = nullptr;
    AppCard* card = panel(rows);
    rows->addWidget(summaryRow(texts.total(), formatMoney(currency, sale.finalAmount)));
    rows->addWidget(
        summaryRow(texts.paid(), formatMoney(currency, sale.paidAmount), false, theme.colors.primary));
    rows->addWidget(summaryRow(texts.balanceDue(), formatMoney(currency, sale.balanceAmount), true,
                               theme.colors.error, QStringLiteral("saleBalanceDue")));
    // Unpaid is the starting point and only the two known words change it, so any other stored
    // status is shown as unpaid too.
    QString status = texts.unpaid();
    QColor color = theme.colors.error;
    if (sale.paymentStatus == QLatin1String("paid")) {
        status = texts.paidInFull();
        color = theme.colors.primary;
    } else if (sale.paymentStatus == QLatin1String("partial")) {
        status = texts.partial();
        color = theme.colors.tertiary;
    }
    // The alignment keeps the pill as wide as its text. Without it the column would stretch it
    // over the whole card.
    rows->addWidget(pill(status, color, withOpacity(color, 0.12), QStringLiteral("salePaymentStatus")), 0,
                    Qt::AlignLeading);
    column->addWidget(card);
    return box;
}

// Lists the stored amounts from subtotal to total without working any of them out. Discount,
// service charge and tax appear only above 0, so a plain sale has just its subtotal and total. The
// minus before the discount is added here, as the amount itself is held as a positive number.
QWidget* SaleDetailScreen::summarySection() {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    const SaleEntity& sale = *m_controller->sale();
    const QString currency = m_controller->business()->currency;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionLabel(AppIconKind::calculator, texts.summary()));
    QVBoxLayout* rows = nullptr;
    AppCard* card = panel(rows);
    rows->addWidget(summaryRow(texts.subtotal(), formatMoney(currency, sale.totalAmount)));
    if (sale.discountAmount > 0)
        rows->addWidget(summaryRow(texts.discount(),
                                   QStringLiteral("-") + formatMoney(currency, sale.discountAmount), false,
                                   theme.colors.tertiary));
    if (sale.serviceChargeAmount > 0)
        rows->addWidget(summaryRow(texts.serviceCharge(), formatMoney(currency, sale.serviceChargeAmount)));
    if (sale.taxAmount > 0) rows->addWidget(summaryRow(texts.tax(), formatMoney(currency, sale.taxAmount)));
    rows->addWidget(divider());
    rows->addWidget(summaryRow(texts.total(), formatMoney(currency, sale.finalAmount), true, std::nullopt,
                               QStringLiteral("saleSummaryTotal")));
    column->addWidget(card);
    return box;
}

// Up to three cards: printing and sharing for everyone, then refund and balance payment as far as
// the controller allows them. Since the buttons are made anew on each rebuild, their text, busy
// sign and enabled state are read from the running flags here and are not changed in place
// elsewhere.
QWidget* SaleDetailScreen::actionsPanel() {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    const bool open = m_controller->isOpen();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, AppSpacing::sm, 0, 0);
    column->setSpacing(AppSpacing::md);
    {
        QVBoxLayout* rows = nullptr;
        AppCard* card = panel(rows);
        rows->setSpacing(AppSpacing::sm);
        rows->addWidget(sectionLabel(AppIconKind::printer, texts.printShare()));
        auto* print = new AppButton(m_printRunning ? texts.printing()
                                                   : (open ? texts.printBill() : texts.printReceipt()),
                                    AppButton::Variant::filled);
        print->setObjectName(QStringLiteral("salePrint"));
        print->setIcon(appIcon(AppIconKind::printer, theme.colors.onPrimary));
        print->setBusy(m_printRunning);
        print->setEnabled(!m_printRunning);
        connect(print, &QAbstractButton::clicked, this, &SaleDetailScreen::printSelectedPrinter);
        auto* device = new AppButton(
            m_dialogPrintRunning ? texts.printing()
                                 : (open ? texts.printBillDevicePrint() : texts.printReceiptDevicePrint()),
            AppButton::Variant::outlined);
        device->setObjectName(QStringLiteral("saleDevicePrint"));
        device->setIcon(appIcon(AppIconKind::printer, theme.colors.primary));
        device->setBusy(m_dialogPrintRunning);
        device->setEnabled(!m_dialogPrintRunning);
        connect(device, &QAbstractButton::clicked, this, &SaleDetailScreen::printSystemDialog);
        auto* share =
            new AppButton(m_shareRunning ? texts.preparingPdf() : texts.sharePdf(), AppButton::Variant::text);
        share->setObjectName(QStringLiteral("saleSharePdf"));
        share->setIcon(appIcon(AppIconKind::share, theme.colors.primary));
        share->setBusy(m_shareRunning);
        share->setEnabled(!m_shareRunning);
        connect(share, &QAbstractButton::clicked, this, &SaleDetailScreen::shareReceiptPdf);
        rows->addWidget(print);
        rows->addWidget(device);
        rows->addWidget(share);
        column->addWidget(card);
    }
    // The whole card depends on the permission, not just its button, so a member who may not
    // refund sees no trace of it. confirmRefund() asks again on the click.
    if (m_controller->mayRefund()) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("saleRefundCard"));
        card->setStyleSheet(QStringLiteral("#saleRefundCard { background: %1; border-radius: 16px; }")
                                .arg(withOpacity(theme.colors.errorContainer, 0.7).name(QColor::HexArgb)));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
        auto* header = new QHBoxLayout;
        header->addWidget(new AppIconView(AppIconKind::warningTriangle, 18,
                                          [](const AppThemeData& t) { return t.colors.onErrorContainer; }));
        auto* label = plainLabel(texts.managerAdmin());
        styleLabel(label, theme.text(AppTextStyle::titleSmall), theme.colors.onErrorContainer);
        header->addWidget(label, 1);
        rows->addLayout(header);
        auto* refund = new AppButton(texts.refundTransaction(), AppButton::Variant::filled);
        refund->setObjectName(QStringLiteral("saleRefund"));
        refund->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                                  .arg(theme.colors.error.name(), theme.colors.onError.name()));
        refund->setIcon(appIcon(AppIconKind::undo, theme.colors.onError));
        refund->setBusy(m_controller->refundRunning());
        refund->setEnabled(!m_controller->refundRunning());
        connect(refund, &QAbstractButton::clicked, this, &SaleDetailScreen::confirmRefund);
        rows->addWidget(refund);
        column->addWidget(card);
    }
    if (m_controller->balancePaymentOffered()) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("saleBalanceCard"));
        card->setStyleSheet(QStringLiteral("#saleBalanceCard { background: %1; border-radius: 16px; }")
                                .arg(theme.colors.tertiaryContainer.name()));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
        auto* header = new QHBoxLayout;
        header->addWidget(new AppIconView(
            AppIconKind::bank, 18, [](const AppThemeData& t) { return t.colors.onTertiaryContainer; }));
        auto* label = plainLabel(texts.outstandingBalance());
        styleLabel(label, theme.text(AppTextStyle::titleSmall), theme.colors.onTertiaryContainer);
        header->addWidget(label, 1);
        rows->addLayout(header);
        // Stays true from the confirmed dialog until the receipt that follows has been dealt with,
        // so the button is held for that whole stretch and not only for the write.
        const bool running = m_controller->balanceRunning();
        auto* pay = new AppButton(running ? texts.processing()
                                          : (open ? texts.payAndCloseOrder() : texts.clearBalance()),
                                  AppButton::Variant::filled);
        pay->setObjectName(QStringLiteral("saleClearBalance"));
        pay->setIcon(appIcon(AppIconKind::check, theme.colors.onPrimary));
        pay->setBusy(running);
        pay->setEnabled(!running);
        connect(pay, &QAbstractButton::clicked, this, &SaleDetailScreen::confirmClearBalance);
        rows->addWidget(pay);
        column->addWidget(card);
    }
    return box;
}

// Asks first, then refunds. Sale and permission are tested again because the click may come after
// either has changed; the controller's operation then has the last word when it writes.
void SaleDetailScreen::confirmRefund() {
    const auto& sale = m_controller->sale();
    if (!sale || !m_controller->mayRefund()) return;
    const AppLocalizations texts = textsFor(this);
    QPointer<SaleDetailScreen> self = this;
    ask(this, texts.refundSaleQuestion(sale->saleNumber), texts.refundSaleDescription(), texts.refund(),
        false, QStringLiteral("refundConfirmDialog"), [self](bool yes) {
            if (!yes || !self) return;
            // The coroutine lambda captures nothing and gets the pointer as a parameter.
            // Parameters are copied into the coroutine's frame, while captures live in the lambda
            // object, a temporary that is gone after the first suspension. The other coroutine
            // lambdas below are built the same way for the same reason.
            spawnGuarded([](QPointer<SaleDetailScreen> screen) -> QCoro::Task<void> {
                const std::optional<QString> failure = co_await screen->m_controller->refund();
                // The screen may have been closed while the refund ran. The refund itself is not
                // affected; only the message has no place to appear.
                if (!screen) co_return;
                const AppLocalizations texts = textsFor(screen);
                if (failure)
                    AppSnackBar::error(screen, texts.unexpectedError(*failure));
                else
                    AppSnackBar::success(screen, texts.saleRefunded());
            }(self));
        });
}

// Takes a payment for what is still due and, for an open order, closes it. The steps are: dialog,
// payment, message, and for a closed order its receipt.
void SaleDetailScreen::confirmClearBalance() {
    const auto& sale = m_controller->sale();
    const auto& business = m_controller->business();
    // Less than 0.01 counts as nothing due, because amounts are floating-point and may keep a tiny
    // rest: 0.004 ends here, 0.01 opens the dialog. A payment already under way also ends it.
    if (!sale || !business || sale->balanceAmount < 0.01 || m_controller->balanceRunning()) return;
    // Sale and business go in as copies. The controller's own objects can be replaced by a load or
    // a sync while the dialog is open, and references to them would then no longer be valid.
    spawnGuarded([](QPointer<SaleDetailScreen> self, SaleEntity sale,
                    BusinessEntity business) -> QCoro::Task<void> {
        // Fixed at the moment of opening and used to the end, so what the cashier agreed to is
        // what is carried out and reported, even if the page shows another state by then.
        const bool closeOrder = sale.orderStatus == QLatin1String("open");
        // The dialog belongs to the window and not to the screen, so either can go before the
        // other. That is why both are watched through their own QPointer.
        auto* dialog = new ClearBalanceDialog(sale.balanceAmount, business.currency,
                                              self->m_controller->balanceMethods(), closeOrder,
                                              self->m_scope.scheduler(), self->window());
        QPointer<ClearBalanceDialog> open = dialog;
        dialog->open();
        // Another terminal may change or close the order while the dialog is open.
        SaleDetailController* controller = self->m_controller;
        // Each change in the controller is passed on to the dialog. If the balance falls from 50
        // to 30 elsewhere, it receives 30; if the sale fails to load, is gone, or an order to be
        // closed is no longer open, it receives nothing. The dialog is the context object, so the
        // connection ends with it.
        QObject::connect(
            controller, &SaleDetailController::changed, dialog, [dialog, controller, closeOrder] {
                const std::optional<SaleEntity>& now = controller->sale();
                const bool gone = controller->loadError() != SaleDetailController::LoadError::none || !now ||
                                  (closeOrder && now->orderStatus != QLatin1String("open"));
                dialog->follow(gone ? std::nullopt : std::optional(now->balanceAmount));
            });
        co_await nextEmission(dialog, &QDialog::finished);
        if (!open) co_return;
        // The choice is read after finished, so this dialog must not delete itself on closing as
        // the others do. It is released by hand on the next line, before the checks, so that a
        // cancelled one is released too.
        const auto parts = open->chosen();
        open->deleteLater();
        if (!parts || !self) co_return;
        self->m_controller->setBalanceRunning(true);
        const SaleDetailController::BalancePayment outcome =
            co_await self->m_controller->payBalance(*parts, closeOrder);
        if (!self) co_return;
        const AppLocalizations texts = textsFor(self);
        // There are three outcomes. A failure shows its text, a payment shows success, and neither
        // of them means the balance had been paid elsewhere, which passes without a message.
        if (outcome.failure) {
            AppSnackBar::error(self, texts.couldNotClearBalance(*outcome.failure));
        } else if (outcome.paid) {
            AppSnackBar::success(self, closeOrder ? texts.orderClosedSuccessfully()
                                                  : texts.balanceClearedSuccessfully());
            if (closeOrder) {
                // By now the payment is stored. A receipt that cannot be shown is reported on its
                // own and does not turn the success into a failure, and catching it here lets the
                // code go on to clear the running flag below.
                try {
                    AppScope& scope = self->m_scope;
                    const StoredReceiptSources sources{
                        scope[salesRepositoryProvider].read(), scope[productRepositoryProvider].read(),
                        scope[staffRepositoryProvider].read(), scope.appConfigProvider()};
                    co_await showSavedSaleReceipt(business, self, sources, sale.id);
                } catch (...) {
                    if (self)
                        AppSnackBar::error(self, texts.unexpectedError(errorText(std::current_exception())));
                }
            }
        }
        // Reached after failure, success and receipt alike. If it were skipped while the screen
        // lives, the flag would stay set, the pay button would stay disabled and
        // confirmClearBalance() would keep returning early.
        if (self) self->m_controller->setBalanceRunning(false);
    }(this, *sale, *business));
}

// A line can stand for several stored items, and a change applies to just one of them. With a
// single item the quantity dialog opens directly; otherwise the user first picks one, told apart
// by quantity and kitchen status, as all share the product's name.
void SaleDetailScreen::editItemGroup(const SaleItemGroup& group) {
    if (group.items().size() == 1) {
        editItem(group.first());
        return;
    }
    const AppLocalizations texts = textsFor(this);
    const QString name = m_controller->productName(group.productId(), texts);
    auto* dialog = new AppDialog(texts.editPlacedItem(), this);
    dialog->setObjectName(QStringLiteral("chooseOrderItemDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget(dialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<SaleDetailScreen> self = this;
    for (const SaleItemEntity& item : group.items()) {
        auto* option = new QWidget(content);
        auto* row = new QHBoxLayout(option);
        row->setContentsMargins(0, 0, 0, 0);
        auto* choose = new AppButton(QString::number(item.quantity) + QStringLiteral(" \u00D7 ") + name,
                                     AppButton::Variant::text, option);
        choose->setObjectName(QStringLiteral("chooseOrderItem"));
        // The item is copied, since the group belongs to the button that was clicked and may be
        // gone after a rebuild. The quantity dialog is queued so that it opens only after this one
        // has finished closing.
        connect(choose, &QAbstractButton::clicked, dialog, [dialog, self, item] {
            dialog->accept();
            if (self)
                QMetaObject::invokeMethod(
                    self, [self, item] { self->editItem(item); }, Qt::QueuedConnection);
        });
        row->addWidget(choose, 1);
        row->addWidget(new KitchenStatusBadge(item.itemStatus, false, option));
        column->addWidget(option);
    }
    dialog->setContent(content);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    dialog->open();
}

// Can run some time after the click, through the queued call, so the permission is asked for
// again. What the dialog returns is handled when it finishes: nothing, a removal, the same
// quantity or a new one.
void SaleDetailScreen::editItem(const SaleItemEntity& item) {
    if (!m_controller->mayEditItems()) return;
    const AppLocalizations texts = textsFor(this);
    const QString name = m_controller->productName(item.productId, texts);
    // Removal depends on the number of stored items, not on the lines shown. An order with one
    // line made of two items still allows one of them to be removed.
    auto* dialog = new EditOrderItemQuantityDialog(
        item.quantity, m_controller->items().size() > 1,
        [controller = QPointer(m_controller), item](qint64 quantity) {
            return controller && controller->quantityFits(item, quantity);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SaleDetailScreen> self = this;
    // The raw dialog pointer is still good here: a dialog set to delete on close is deleted later,
    // after its finished signal has been handled. The screen is the context object, so the handler
    // does not run once the screen is gone.
    connect(dialog, &QDialog::finished, this, [self, dialog, item, name] {
        if (!self || !dialog->chosen()) return;
        const qint64 quantity = *dialog->chosen();
        // Must come before the comparison with the old quantity and before any write, since 0
        // stands for removal and is not a quantity to store. The question is queued to let this
        // dialog close first.
        if (quantity == 0) {
            QMetaObject::invokeMethod(
                self, [self, item, name] { self->confirmRemoveItem(item, name); }, Qt::QueuedConnection);
            return;
        }
        // Saving without a change writes nothing and shows no message.
        if (quantity == item.quantity) return;
        spawnGuarded(
            [](QPointer<SaleDetailScreen> screen, SaleItemEntity item, qint64 quantity) -> QCoro::Task<void> {
                const auto failure = co_await screen->m_controller->changeItemQuantity(item, quantity);
                if (!screen) co_return;
                const AppLocalizations texts = textsFor(screen);
                if (failure)
                    AppSnackBar::error(screen, texts.unexpectedError(*failure));
                else
                    AppSnackBar::success(screen, texts.orderItemUpdated());
            }(self, item, quantity));
    });
    dialog->open();
}

// Asks before taking the item off the order, with the confirm button in the danger style. The name
// is passed in because it was looked up when editing began, and the item is copied for the answer
// that comes later.
void SaleDetailScreen::confirmRemoveItem(const SaleItemEntity& item, const QString& name) {
    const AppLocalizations texts = textsFor(this);
    QPointer<SaleDetailScreen> self = this;
    ask(this, texts.removeOrderItemQuestion(name), texts.removeOrderItemDescription(), texts.remove(), true,
        QStringLiteral("removeOrderItemDialog"), [self, item](bool yes) {
            if (!yes || !self) return;
            spawnGuarded([](QPointer<SaleDetailScreen> screen, SaleItemEntity item) -> QCoro::Task<void> {
                const auto failure = co_await screen->m_controller->removeItem(item);
                if (!screen) co_return;
                const AppLocalizations texts = textsFor(screen);
                if (failure)
                    AppSnackBar::error(screen, texts.unexpectedError(*failure));
                else
                    AppSnackBar::success(screen, texts.orderItemRemoved());
            }(self, item));
        });
}

// Leaves the choosing of items to another page and only supplies the sale, the business and a
// callback. Needs an order that is still open when the button is clicked.
void SaleDetailScreen::addItemsToOpenOrder() {
    const auto& sale = m_controller->sale();
    const auto& business = m_controller->business();
    if (!sale || !business || !m_controller->isOpen()) return;
    QPointer<SaleDetailScreen> self = this;
    // Reloads only when something was added, so backing out keeps the page as it is. The callback
    // can come after this screen is gone and then does nothing.
    auto done = [self](bool added) {
        if (added && self) spawnGuarded(self->m_controller->load());
    };
    // A host that supplies its own way of adding items takes over completely; only without one
    // does the screen push the page itself. Both get the same callback.
    if (m_actions.addItems) {
        m_actions.addItems(*business, *sale, done);
        return;
    }
    pushAddOrderItems(m_scope, this, *business, *sale, done);
}

// Prints on the selected printer. The receipt is put together before anything starts, so a change
// to the sale during printing does not alter what is printed; when none can be made, the click has
// no effect.
void SaleDetailScreen::printSelectedPrinter() {
    const auto receipt = m_controller->receiptData(textsFor(this), m_scope.appConfigProvider());
    if (!receipt || m_printRunning) return;
    // The flag is set before the rebuild, which makes the button busy, and before the printing
    // call, which may answer through its callback at any time after. The test above then turns
    // away a second click.
    m_printRunning = true;
    rebuild();
    QPointer<SaleDetailScreen> self = this;
    // The result is not looked at, because the called function tells the user itself. The callback
    // only frees the button again, whatever came of the print.
    printReceiptWithSelectedPrinterOrNotify(this, *receipt, std::nullopt, [self](ReceiptPrintResult) {
        if (!self) return;
        self->m_printRunning = false;
        self->rebuild();
    });
}

// Works like printSelectedPrinter() but with a flag of its own, so one kind of printing does not
// lock the button of the other.
void SaleDetailScreen::printSystemDialog() {
    const auto receipt = m_controller->receiptData(textsFor(this), m_scope.appConfigProvider());
    if (!receipt || m_dialogPrintRunning) return;
    m_dialogPrintRunning = true;
    rebuild();
    QPointer<SaleDetailScreen> self = this;
    printReceiptPdfOrNotify(this, *receipt, [self] {
        if (!self) return;
        self->m_dialogPrintRunning = false;
        self->rebuild();
    });
}

void SaleDetailScreen::shareReceiptPdf() {
    const auto receipt = m_controller->receiptData(textsFor(this), m_scope.appConfigProvider());
    if (!receipt || m_shareRunning) return;
    m_shareRunning = true;
    rebuild();
    QPointer<SaleDetailScreen> self = this;
    // File name and subject are read now, together with the receipt, so all three describe the
    // same state of the sale. An open order gets a bill name and any other sale a receipt name.
    shareReceiptPdfOrNotify(this, m_controller->shareFileName(), *receipt, m_controller->shareSubject(),
                            [self] {
                                if (!self) return;
                                self->m_shareRunning = false;
                                self->rebuild();
                            });
}

// Texts are put into the widgets when they are made, so a new language needs new widgets. No load
// is involved; the data already held is shown again.
void SaleDetailScreen::retranslate() {
    rebuild();
}

// Many colours are written as fixed values into labels and style sheets, so a theme change would
// leave them as they were. Making the widgets again picks up the current ones.
void SaleDetailScreen::restyle() {
    rebuild();
}

} // namespace quorvane

#include "moc_sale_detail_screen.cpp"
