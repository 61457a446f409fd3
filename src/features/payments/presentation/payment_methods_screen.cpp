/*
 * Shows the payment methods of the current business as numbered rows to add, rename or remove, or
 * a notice when no business is chosen or the staff member may not manage them. bindBusiness() ties
 * an editor and a live list to the business id, and rebuild() makes the whole page anew from them.
 * New data, session changes, theme, language and crossing the wide limit all lead back to
 * rebuild(). The row and add actions open a dialog and hand its answer to the editor; the list
 * then changes through the live subscription, not directly.
 */
#include "features/payments/presentation/payment_methods_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/payments/presentation/payment_method_editor.h"
#include "features/payments/presentation/payment_method_name_dialog.h"
#include "features/shell/presentation/shell_session.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "features/staff/domain/staff_permissions.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kMaxContentWidth = 1040;
constexpr int kSideCardWidth = 320;
// The button is 56 high, so 72 at the foot of the list leaves 16 to spare when the last row is
// scrolled up.
constexpr int kRoomForAddButton = 72;

// One method: its position, its shown name, Rename and Remove. A tap renames.
class MethodRow : public QAbstractButton {
public:
    // The texts and colours are fixed when the row is built; a new language or theme needs a new
    // row, which rebuild() makes.
    MethodRow(int number, const QString& title, const AppLocalizations& texts, std::function<void()> onRename,
              std::function<void()> onRemove, QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("paymentMethodRow"));
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const AppThemeData& theme = appTheme();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
        row->setSpacing(AppSpacing::lg);
        QLabel* badge = plainLabel(QString::number(number), AppTextStyle::labelLarge,
                                   theme.colors.onPrimaryContainer, this, 700);
        badge->setObjectName(QStringLiteral("paymentMethodNumber"));
        badge->setAlignment(Qt::AlignCenter);
        // The radius of 18 is half of 36, which makes the badge a circle; change both together.
        badge->setFixedSize(36, 36);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 18px; }")
                                 .arg(cssColor(theme.colors.primaryContainer)));
        row->addWidget(badge);
        QLabel* name = plainLabel(title, AppTextStyle::bodyLarge, theme.colors.onSurface, this, 500);
        name->setObjectName(QStringLiteral("paymentMethodTitle"));
        row->addWidget(name, 1);
        auto* rename = new AppIconButton(AppIconKind::edit, this);
        rename->setObjectName(QStringLiteral("paymentMethodRename"));
        rename->setLabel(texts.rename());
        // Copied here and moved only at the end, because the row's own click needs the same
        // action.
        connect(rename, &QAbstractButton::clicked, this, onRename);
        row->addWidget(rename);
        auto* remove = new AppIconButton(AppIconKind::deleteOutline, this);
        remove->setObjectName(QStringLiteral("paymentMethodRemove"));
        remove->setLabel(texts.remove());
        remove->setColor([](const AppThemeData& t) { return t.colors.error; });
        connect(remove, &QAbstractButton::clicked, this, std::move(onRemove));
        row->addWidget(remove);
        connect(this, &QAbstractButton::clicked, this, std::move(onRename));
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        if (underMouse()) p.fillRect(rect(), withOpacity(theme.colors.primary, 0.05));
        if (hasFocus()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(theme.colors.primary, 2));
            p.setBrush(Qt::NoBrush);
            // A pen 2 wide reaches 1 to each side of its line, so the inset of 2 keeps the ring
            // inside the row.
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
    }
    // Return and Enter press the row like a click; other keys, such as Space, keep the base
    // handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        // paintEvent() asks underMouse(), so entering and leaving must each request a repaint.
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain child widget paints no background of its own, so the line's colour shows only with
    // this on.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, appTheme().colors.outlineVariant);
    line->setPalette(palette);
    return line;
}

} // namespace

PaymentMethodsScreen::PaymentMethodsScreen(AppScope& scope, ShellSession& session,
                                           std::function<void()> onBack, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("paymentMethodsScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_businessId = scope[effectiveBusinessIdProvider].watch([this](const auto&) { bindBusiness(); });
    // The editor asks the session on each check, so a change of staff needs a new page but not a
    // new editor.
    connect(&m_session, &ShellSession::changed, this, [this] {
        if (isScreenReady()) rebuild();
    });
    bindBusiness();
    screenReady();
}

// Points the screen at the current business. An absent value and no chosen business both become an
// empty id, for which an editor is made but no list is watched.
void PaymentMethodsScreen::bindBusiness() {
    const QString id = m_businessId.value().valueOr(std::nullopt).value_or(QString());
    // The editor test lets the first call through even when the id equals the initial m_boundId,
    // as an empty one does.
    if (id == m_boundId && m_editor) return;
    m_boundId = id;
    // Writes still waiting in the old editor go on without it, and dialogs left open hold a
    // pointer that becomes null, so their answers are dropped instead of reaching the new
    // business.
    delete m_editor;
    auto& repository = m_scope[paymentMethodRepositoryProvider];
    m_editor = new PaymentMethodEditor(
        {[&repository] { return repository.read(); }, [this] { return m_session.currentStaff(); }, id},
        textsFor(this), this);
    connect(m_editor, &PaymentMethodEditor::notice, this, [this](AppSnackKind kind, const QString& message) {
        AppSnackBar::show(this, message, {}, kind);
    });
    m_methods.reset();
    if (!id.isEmpty())
        m_methods =
            m_scope[activePaymentMethodsForBusinessProvider].watch(id, [this](const auto&) { rebuild(); });
    if (isScreenReady()) rebuild();
}

// Throws the page away and builds it from the current session, business, list, theme, language and
// width. It ends early with a notice when the business or the permission is missing, so the add
// button exists only beside a body.
void PaymentMethodsScreen::rebuild() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.colors.surface);
    setPalette(palette);
    setAutoFillBackground(true);
    discardPageWidgets(m_root);
    // The button floats outside the layout, so it is deleted separately; it stays null on pages
    // that end in a notice.
    delete m_add;
    m_add = nullptr;
    m_wide = width() >= kWideWidth;

    // The role is asked before the business; a member of another business
    // (a stale session) gets the same refusal as a cashier.
    const std::optional<StaffEntity> staff = m_session.currentStaff();
    const bool roleAllowed =
        staff && rolesAllowedTo(StaffCapability::managePaymentMethods).contains(staff->role);
    // An allowed role with no business gets this notice and a blank title; someone whose role is
    // not allowed gets the refusal with the title, business or not.
    const bool noBusiness = roleAllowed && m_boundId.isEmpty();
    const bool allowed = !noBusiness && m_editor && m_editor->mayManage();
    const bool titled = !noBusiness;
    auto* bar = new AppTitleBar(QStringLiteral("paymentMethods"),
                                m_onBack ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    bar->setTitle(titled ? texts.paymentMethods() : QString());
    if (m_onBack) connect(bar, &AppTitleBar::backRequested, this, [this] { m_onBack(); });
    bar->addAction(new StaffAccountMenuButton(m_session));
    m_root->addWidget(bar);

    if (noBusiness) {
        m_root->addWidget(centredNotice(texts.noBusinessSelected(), QStringLiteral("paymentMethodsNotice")),
                          1);
        return;
    }
    if (!allowed) {
        m_root->addWidget(centredNotice(texts.onlyAdministratorsCanManageStoreSettings(),
                                        QStringLiteral("paymentMethodsNotice")),
                          1);
        return;
    }
    m_root->addWidget(buildBody(), 1);

    m_add = new AppButton(QString(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("addPaymentMethodButton"));
    m_add->setIcon(appIcon(AppIconKind::add, theme.filledButton.foreground));
    m_add->setIconSize(QSize(24, 24));
    m_add->setToolTip(texts.addPaymentMethod());
    m_add->setAccessibleName(texts.addPaymentMethod());
    m_add->setFixedSize(56, 56);
    connect(m_add, &QAbstractButton::clicked, this, &PaymentMethodsScreen::addMethod);
    // A child added to a window already on screen stays hidden until shown, and no layout does
    // that for this one.
    m_add->show();
    placeAddButton();
}

QWidget* PaymentMethodsScreen::buildBody() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    QWidget* list = nullptr;
    const AsyncValue<QList<PaymentMethodEntity>>& value = m_methods.value();
    // A usable list is preferred to an error, so the panel appears only when there is nothing to
    // show.
    if (const QList<PaymentMethodEntity>* methods = value.usableValue()) {
        list = buildList(*methods);
    } else if (const AsyncError* error = value.error()) {
        // The copy ties the retry to the business that failed, even if m_boundId changes before
        // the press.
        const QString id = m_boundId;
        auto* panel = new AppErrorPanel(texts.couldNotLoadPaymentMethods(error->message), [this, id] {
            m_scope[activePaymentMethodsForBusinessProvider].invalidate(id);
        });
        panel->setObjectName(QStringLiteral("paymentMethodsErrorPanel"));
        list = panel;
    } else {
        list = new QWidget; // the first read is a blink on a local file
    }
    if (!m_wide) return list;

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("paymentMethodsWide"));
    auto* panes = new QHBoxLayout(body);
    // At a width of 1400 each side gets (1400 - 1040) / 2 = 180; at 1060 the result of 10 is
    // raised to 20. resizeEvent() repeats this sum, so keep the two alike.
    const int side = std::max(20, (width() - kMaxContentWidth) / 2);
    panes->setContentsMargins(side, 16, side, 16);
    panes->setSpacing(16);
    auto* card = new AppCard;
    card->setObjectName(QStringLiteral("paymentMethodsSideCard"));
    card->setFixedWidth(kSideCardWidth);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    cardColumn->setSpacing(AppSpacing::md);
    cardColumn->addWidget(
        new AppIconView(AppIconKind::wallet, 32, [](const AppThemeData& t) { return t.colors.primary; }));
    cardColumn->addWidget(
        plainLabel(texts.paymentMethods(), AppTextStyle::titleMedium, theme.colors.onSurface, nullptr, 700));
    QLabel* hint = plainLabel(texts.addAtLeastOneMethodForCheckout(), AppTextStyle::bodyMedium,
                              theme.colors.onSurfaceVariant);
    hint->setWordWrap(true);
    cardColumn->addWidget(hint);
    auto* cardHolder = new QVBoxLayout;
    cardHolder->addWidget(card);
    // The stretch takes the spare height, so the card stays at the top at its own height while the
    // panel beside it fills the pane.
    cardHolder->addStretch(1);
    panes->addLayout(cardHolder);
    auto* panel = new AppCard;
    panel->setObjectName(QStringLiteral("paymentMethodsPanel"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(AppSpacing::xs, AppSpacing::xs, AppSpacing::xs, AppSpacing::xs);
    panelLayout->addWidget(list);
    panes->addWidget(panel, 1);
    return body;
}

QWidget* PaymentMethodsScreen::buildList(const QList<PaymentMethodEntity>& methods) {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    if (methods.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("paymentMethodsEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(AppSpacing::sm);
        column->addStretch(1);
        column->addWidget(new AppIconView(AppIconKind::payments, 56,
                                          [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }),
                          0, Qt::AlignHCenter);
        for (const auto& [text, style] :
             {std::pair{texts.noPaymentMethods(), AppTextStyle::titleMedium},
              {texts.addAtLeastOneMethodForCheckout(), AppTextStyle::bodyMedium}}) {
            QLabel* label = plainLabel(text, style, theme.colors.onSurfaceVariant);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            column->addWidget(label);
        }
        // One part of the free height above and two below set the message higher than the middle.
        column->addStretch(2);
        return empty;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("paymentMethodsList"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    // The wide page already has margins below the list, so it uses 72 where the narrow one uses 8
    // + 72 = 80.
    column->setContentsMargins(0, 8, 0, m_wide ? kRoomForAddButton : 8 + kRoomForAddButton);
    for (int i = 0; i < methods.size(); ++i) {
        if (i > 0) column->addWidget(divider());
        // Each row's actions keep this copy, because the list passed in may be replaced while the
        // row or its dialog is open.
        const PaymentMethodEntity method = methods[i];
        // The number is the position in the list, not the sort order: orders 0, 1 and 4 show as 1,
        // 2 and 3.
        column->addWidget(new MethodRow(
            i + 1, localizedPaymentMethodName(texts, method.name), texts,
            [this, method] { editMethod(method); }, [this, method] { confirmDelete(method); }));
    }
    column->addStretch(1);
    return pageScroll(content);
}

void PaymentMethodsScreen::addMethod() {
    if (!m_editor || m_boundId.isEmpty()) return;
    QPointer<PaymentMethodEditor> editor = m_editor;
    // Parented to the screen rather than to page content, so the dialog outlives a rebuild.
    PaymentMethodNameDialog::ask(
        this, textsFor(this).addPaymentMethod(), QString(), [editor](const QString& name) {
            if (!editor) return;
            // The lambda captures nothing and takes its values as parameters: a coroutine copies
            // parameters into its frame, while captures would die with the temporary lambda at the
            // end of this statement.
            spawnGuarded([](QPointer<PaymentMethodEditor> editor, QString name) -> QCoro::Task<void> {
                co_await editor->add(std::move(name));
            }(editor, name));
        });
}

// The whole entity travels with the dialog, so the rename writes the order and deletion time it
// had when the row was built.
void PaymentMethodsScreen::editMethod(const PaymentMethodEntity& method) {
    if (!m_editor) return;
    QPointer<PaymentMethodEditor> editor = m_editor;
    // The stored name, not the translated one: the user renames what is kept.
    PaymentMethodNameDialog::ask(
        this, textsFor(this).renamePaymentMethod(), method.name, [editor, method](const QString& name) {
            if (!editor) return;
            spawnGuarded([](QPointer<PaymentMethodEditor> editor, PaymentMethodEntity method,
                            QString name) -> QCoro::Task<void> {
                co_await editor->rename(std::move(method), std::move(name));
            }(editor, method, name));
        });
}

// Asks before removing. The rule that one method must stay is left to the repository, whose
// failure comes back as a notice from the editor.
void PaymentMethodsScreen::confirmDelete(const PaymentMethodEntity& method) {
    if (!m_editor) return;
    const AppLocalizations texts = textsFor(this);
    auto* dialog = new AppDialog(texts.removePaymentMethodQuestion(), this);
    dialog->setObjectName(QStringLiteral("removePaymentMethodDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLabel* message = plainLabel(texts.removePaymentMethodDescription(method.name), AppTextStyle::bodyMedium,
                                 appTheme().colors.onSurface, dialog);
    message->setWordWrap(true);
    message->setMinimumWidth(320);
    dialog->setContent(message);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("removePaymentMethodCancel"));
    dialog->addAction(texts.remove(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("removePaymentMethodConfirm"));
    QPointer<PaymentMethodEditor> editor = m_editor;
    connect(dialog, &QDialog::finished, this, [editor, method](int result) {
        // finished also fires on Cancel and on closing, so the result has to be tested.
        if (result != QDialog::Accepted || !editor) return;
        spawnGuarded(
            [](QPointer<PaymentMethodEditor> editor, PaymentMethodEntity method) -> QCoro::Task<void> {
                co_await editor->remove(std::move(method));
            }(editor, method));
    });
    dialog->open();
}

// The editor holds its own copy of the texts for its notices, so it is updated along with the
// page.
void PaymentMethodsScreen::retranslate() {
    if (m_editor) m_editor->setTexts(textsFor(this));
    rebuild();
}

void PaymentMethodsScreen::restyle() {
    if (isScreenReady()) rebuild();
}

// Rebuilds only when the width crosses the limit in either direction; otherwise the rows stay as
// they are, and just the side margins and the button move.
void PaymentMethodsScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    if (isScreenReady() && (width() >= kWideWidth) != m_wide) {
        rebuild();
        return;
    }
    if (QWidget* wide = findChild<QWidget*>(QStringLiteral("paymentMethodsWide"))) {
        const int side = std::max(20, (width() - kMaxContentWidth) / 2);
        wide->layout()->setContentsMargins(side, 16, side, 16);
    }
    placeAddButton();
}

void PaymentMethodsScreen::placeAddButton() {
    placeFloatingButton(m_add, this);
}

} // namespace quorvane

#include "moc_payment_methods_screen.cpp"
