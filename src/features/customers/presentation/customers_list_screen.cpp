/*
 * Shows the customers of the business in use and starts their adding, editing and deleting. A new
 * business id goes through bindBusiness, which replaces the editor and the watch on the customers;
 * new rows go through refreshRows, which patches the list or falls back to rebuild. rebuild makes
 * the whole page anew from m_boundId and m_customers. The form sheet and the delete dialog both
 * call the CustomerEditor, so the screen itself stores nothing.
 */
#include "features/customers/presentation/customers_list_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/customers/customers_providers.h"
#include "features/customers/presentation/customer_editor.h"
#include "features/customers/presentation/customer_form_sheet.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kMaxListWidth = 960;
// Extra room under the last tile, so that it can be scrolled clear of the floating add button.
constexpr int kRoomForAddButton = 72;

// One customer: icon, name (with the Default badge for the walk-in), phone
// and e-mail, and for any other customer Edit and Delete. A tap edits.
class CustomerTile : public QAbstractButton {
public:
    // An empty onEdit makes the tile inert: no Edit button, no hand cursor and no focus. The
    // painting and the key handling then read the focus policy to tell whether the tile can be
    // used. onDelete is looked at separately.
    CustomerTile(const CustomerEntity& customer, std::function<void()> onEdit, std::function<void()> onDelete,
                 QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_walkIn(customer.isWalkIn) {
        setObjectName(QStringLiteral("customerTile"));
        setAccessibleName(customer.name);
        const AppThemeData& theme = appTheme();
        const AppLocalizations texts = textsFor(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::sm, AppSpacing::md);
        row->setSpacing(AppSpacing::md);
        // The slot only reserves the place; paintEvent draws the icon at its geometry. Being
        // transparent for the mouse, it lets a click on the icon reach the tile.
        m_iconSlot = new QWidget(this);
        m_iconSlot->setFixedSize(44, 44);
        m_iconSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_iconSlot, 0, Qt::AlignVCenter);

        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->setSpacing(AppSpacing::sm);
        QLabel* name = plainLabel(customer.name, AppTextStyle::titleSmall, theme.colors.onSurface, this, 700);
        name->setObjectName(QStringLiteral("customerTileName"));
        top->addWidget(name, 0);
        if (m_walkIn) {
            QLabel* badge = plainLabel(texts.defaultLabel(), AppTextStyle::labelSmall,
                                       theme.colors.onSecondaryContainer, this, 600);
            badge->setObjectName(QStringLiteral("customerDefaultBadge"));
            badge->setStyleSheet(
                QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 1px 8px; }")
                    .arg(cssColor(theme.colors.secondaryContainer)));
            top->addWidget(badge, 0, Qt::AlignVCenter);
        }
        top->addStretch(1);
        lines->addLayout(top);
        for (const auto& [value, objectName] : {std::pair{customer.phone, "customerTilePhone"},
                                                std::pair{customer.email, "customerTileEmail"}}) {
            // A missing value and an empty one both leave out the line, so a customer with just a
            // phone number gets two lines, the name and the phone.
            if (!value || value->isEmpty()) continue;
            QLabel* line = plainLabel(*value, AppTextStyle::bodySmall, theme.colors.onSurfaceVariant, this);
            line->setObjectName(QString::fromLatin1(objectName));
            lines->addWidget(line);
        }
        row->addLayout(lines, 1);

        if (onEdit) {
            auto* edit = new AppIconButton(AppIconKind::edit, this);
            edit->setObjectName(QStringLiteral("customerTileEdit"));
            edit->setAccessibleName(texts.edit());
            connect(edit, &QAbstractButton::clicked, this, onEdit);
            row->addWidget(edit);
            // The tile and its Edit button share one handler. A click on the button is taken by
            // the button and does not reach the tile, so the sheet is asked for once.
            connect(this, &QAbstractButton::clicked, this, onEdit);
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        } else {
            setFocusPolicy(Qt::NoFocus);
        }
        if (onDelete) {
            auto* remove = new AppIconButton(AppIconKind::deleteOutline, this);
            remove->setObjectName(QStringLiteral("customerTileDelete"));
            remove->setAccessibleName(texts.deleteAction());
            remove->setColor([](const AppThemeData& t) { return t.colors.error; });
            connect(remove, &QAbstractButton::clicked, this, onDelete);
            row->addWidget(remove);
        }
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppCardStyle& card = theme.card;
        // NoFocus stands for a tile that cannot be edited; such a tile gets neither the focus
        // border nor the hover tint.
        const bool focused = hasFocus() && focusPolicy() != Qt::NoFocus;
        p.setPen(QPen(focused ? theme.colors.primary : card.borderColor, focused ? 2 : card.borderWidth));
        p.setBrush(underMouse() && focusPolicy() != Qt::NoFocus ? withOpacity(theme.colors.primary, 0.04)
                                                                : card.color);
        // Half the width of a pen falls outside the outline it draws. Moved in by 1, the 2 wide
        // focus border still fits inside the widget instead of being cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), card.radius, card.radius);
        const QRectF square = m_iconSlot->geometry();
        const QColor accent = m_walkIn ? theme.colors.secondary : theme.colors.primary;
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(accent, 0.14));
        p.drawRoundedRect(square, 12, 12);
        // 11 off each side of the 44 wide slot leaves a 22 by 22 icon in the middle of the tinted
        // square.
        paintAppIcon(p, square.adjusted(11, 11, -11, -11),
                     m_walkIn ? AppIconKind::storefront : AppIconKind::person, accent, layoutDirection());
    }
    // The base class presses a button with Space by default; Return and the keypad's Enter are
    // added here. A tile without editing passes them on to the base class.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            focusPolicy() != Qt::NoFocus) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // The hover tint is worked out in paintEvent from underMouse, so entering and leaving must
    // each ask for a repaint.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    bool m_walkIn;
    QWidget* m_iconSlot;
};

// The page of a business without any customer, not even its walk-in one.
QWidget* emptyState(const AppLocalizations& texts, std::function<void()> onAdd) {
    const AppThemeData& theme = appTheme();
    // Made without a parent: the layout it is added to in rebuild takes it into the screen.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("customersEmptyState"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(AppSpacing::md);
    column->addStretch(1);
    auto* tile = new QWidget(box);
    tile->setFixedSize(88, 88);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 24px;").arg(cssColor(theme.colors.primaryContainer)));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->addWidget(new AppIconView(AppIconKind::groups, 44,
                                          [](const AppThemeData& t) { return t.colors.onPrimaryContainer; }),
                          0, Qt::AlignCenter);
    column->addWidget(tile, 0, Qt::AlignHCenter);
    QLabel* heading =
        plainLabel(texts.noCustomersYet(), AppTextStyle::titleLarge, theme.colors.onSurface, box, 700);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* line = plainLabel(texts.addCustomersToTrackPurchasesAndOfferCreditSales(),
                              AppTextStyle::bodyMedium, theme.colors.onSurfaceVariant, box);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    auto* add = new AppButton(texts.addFirstCustomer(), AppButton::Variant::filled, box);
    add->setObjectName(QStringLiteral("addFirstCustomer"));
    add->setIcon(appIcon(AppIconKind::personAdd, theme.filledButton.foreground));
    QObject::connect(add, &QAbstractButton::clicked, box, std::move(onAdd));
    column->addSpacing(AppSpacing::sm);
    column->addWidget(add, 0, Qt::AlignHCenter);
    // One part of the free height goes above and two below, so 300 spare pixels become 100 over
    // the content and 200 under it.
    column->addStretch(2);
    return box;
}

} // namespace

CustomersListScreen::CustomersListScreen(AppScope& scope, ShellSession& session, std::function<void()> onBack,
                                         QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("customersListScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The watch must be stored before the first bindBusiness, which reads the id from it. That
    // call also makes the first editor.
    m_businessId = scope[effectiveBusinessIdProvider].watch([this](const auto&) { bindBusiness(); });
    bindBusiness();
    screenReady();
}

CustomersListScreen::~CustomersListScreen() {
    // The sheet lives on the window, not on this page.
    if (m_sheet) m_sheet->close();
}

void CustomersListScreen::bindBusiness() {
    // An id that is not available yet and a business that is not chosen both end as the empty
    // string, which stands for no business throughout this class.
    const QString id = m_businessId.value().valueOr(std::nullopt).value_or(QString());
    // The same id needs no new binding. The test of m_editor lets the very first call through,
    // when both the id and m_boundId may still be empty.
    if (id == m_boundId && m_editor) return;
    m_boundId = id;
    // A form left open would belong to the business being left, so it is closed before its editor
    // is deleted.
    if (m_sheet) m_sheet->close();
    delete m_editor;
    // The editor's functions hold references to these three and ask them anew on each call, so
    // they must outlive the editor. The id is copied instead: an editor serves one business for
    // its whole life.
    auto& auth = m_scope[authSessionProvider];
    auto& repository = m_scope[customerRepositoryProvider];
    Clock& clock = m_scope.clock();
    m_editor =
        new CustomerEditor({[&repository] { return repository.read(); },
                            [&auth] { return auth.currentStaff(); }, [&clock] { return clock.now(); }, id},
                           textsFor(this), this);
    connect(m_editor, &CustomerEditor::notice, this, [this](AppSnackKind kind, const QString& message) {
        AppSnackBar::show(this, message, {}, kind);
    });
    // The watch on the previous business ends here. With an empty id none takes its place, and
    // rebuild shows the notice instead of a body.
    m_customers.reset();
    if (!id.isEmpty())
        m_customers = m_scope[customersForBusinessProvider].watch(id, [this](const auto&) { refreshRows(); });
    // Until the screen is ready, the binding is only recorded and no page is built.
    if (isScreenReady()) rebuild();
}

void CustomersListScreen::refreshRows() {
    // A list on screen takes the change as a patch: it keeps its place and
    // the keyboard. Anything else (first rows, no rows, an error) is a new page.
    const QList<CustomerEntity>* customers = m_customers ? m_customers.value().usableValue() : nullptr;
    // m_list is set only while the page shows a list. Going from three customers to none therefore
    // leads to rebuild and the empty page, and so does going from none to one.
    if (m_list && customers && !customers->isEmpty()) {
        m_rows.setRows(*customers);
        return;
    }
    rebuild();
}

void CustomersListScreen::rebuild() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.colors.surface);
    setPalette(palette);
    setAutoFillBackground(true);
    // The add button floats outside the layout and has to be deleted by hand, while the list goes
    // with the page widgets. Both pointers must be null afterwards, because refreshRows and
    // placeAddButton act on what they find in them.
    discardPageWidgets(m_root);
    delete m_add;
    m_add = nullptr;
    m_list = nullptr;

    auto* bar = new AppTitleBar(QStringLiteral("customers"),
                                m_onBack ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    bar->setTitle(m_boundId.isEmpty() ? QString() : texts.customers());
    if (m_onBack) connect(bar, &AppTitleBar::backRequested, this, [this] { m_onBack(); });
    bar->addAction(new StaffAccountMenuButton(m_session));
    m_root->addWidget(bar);

    // Without a business there is nothing to add to, so the page ends here with m_list and m_add
    // still null.
    if (m_boundId.isEmpty()) {
        m_root->addWidget(centredNotice(texts.noBusinessSelected(), QStringLiteral("customersNotice")), 1);
        return;
    }
    m_root->addWidget(buildBody(m_boundId), 1);

    // Made after the body has joined the screen, so it is stacked above it. It is in no layout,
    // and a child added to a visible parent stays hidden until it is shown, hence the call to
    // show.
    m_add = new AppButton(texts.addCustomer(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("addCustomerButton"));
    m_add->setIcon(appIcon(AppIconKind::personAdd, theme.filledButton.foreground));
    connect(m_add, &QAbstractButton::clicked, this, [this] { openSheet(std::nullopt); });
    m_add->show();
    placeAddButton();
}

// Usable rows are looked at before the error, so an error replaces the page only when there are no
// rows to show. Without rows and without an error the body is blank.
QWidget* CustomersListScreen::buildBody(const QString& businessId) {
    const AppLocalizations texts = textsFor(this);
    if (!m_customers) return new QWidget;
    const AsyncValue<QList<CustomerEntity>>& value = m_customers.value();
    const QList<CustomerEntity>* customers = value.usableValue();
    if (!customers) {
        // The panel's action keeps its own copy of the id and invalidates the entry of that
        // business alone.
        if (const AsyncError* error = value.error()) {
            auto* panel = new AppErrorPanel(texts.couldNotLoadCustomers(error->message), [this, businessId] {
                m_scope[customersForBusinessProvider].invalidate(businessId);
            });
            panel->setObjectName(QStringLiteral("customersErrorPanel"));
            return panel;
        }
        return new QWidget; // the first read is a blink on a local file
    }
    if (customers->isEmpty()) return emptyState(texts, [this] { openSheet(std::nullopt); });

    // Only the tiles on screen exist.
    m_rows.setRows(*customers);
    m_list = new AppListView;
    m_list->setObjectName(QStringLiteral("customersList"));
    m_list->setSpacing(AppSpacing::sm);
    // The model is a member of the screen and outlives each list, which is what lets refreshRows
    // change the rows without making a new list.
    m_list->setModel(&m_rows);
    // Both callbacks hold a copy of the customer, since a later patch may move or remove the row
    // they were made for. The walk-in customer gets empty callbacks and so an inert tile.
    m_list->setRowFactory([this](int row) {
        const CustomerEntity& customer = m_rows.at(row);
        std::function<void()> onEdit, onDelete;
        if (!customer.isWalkIn) {
            onEdit = [this, customer] { openSheet(customer); };
            onDelete = [this, customer] { confirmDelete(customer); };
        }
        return new CustomerTile(customer, std::move(onEdit), std::move(onDelete));
    });
    return m_list;
}

// Returns null when no sheet was opened. The walk-in customer is refused here as well, whatever
// the caller's own checks, and an open sheet is closed first so that there is one at a time.
CustomerFormSheet* CustomersListScreen::openSheet(const std::optional<CustomerEntity>& customer) {
    if (customer && customer->isWalkIn) return nullptr;
    if (m_boundId.isEmpty() || !m_editor) return nullptr;
    if (m_sheet) m_sheet->close();
    auto* form = new CustomerFormSheet(*m_editor, customer);
    // The handle's strip above the form, and a little air below it.
    m_sheet =
        AppBottomSheet::open(this, form, std::min(form->preferredHeight() + 40, window()->height() - 48));
    // Holds the sheet opened here and not m_sheet, which may already point to a later sheet when
    // the save ends.
    QPointer<AppBottomSheet> host = m_sheet;
    connect(form, &CustomerFormSheet::saved, form, [host] {
        if (host) host->close();
    });
    form->focusName();
    return form;
}

void CustomersListScreen::confirmDelete(const CustomerEntity& customer) {
    if (customer.isWalkIn || !m_editor) return;
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    auto* dialog = new AppDialog(texts.deleteCustomer(), this);
    dialog->setObjectName(QStringLiteral("deleteCustomerDialog"));
    // The dialog frees itself on closing, so no member has to keep track of it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLabel* message = plainLabel(texts.removeCustomerConfirmation(customer.name), AppTextStyle::bodyMedium,
                                 theme.colors.onSurface, dialog);
    message->setWordWrap(true);
    message->setMinimumWidth(320);
    dialog->setContent(message);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("deleteCustomerCancel"));
    AppButton* confirm =
        dialog->addAction(texts.deleteAction(), AppButton::Variant::filled, QDialog::Accepted);
    confirm->setObjectName(QStringLiteral("deleteCustomerConfirm"));
    confirm->setTone(AppButton::Tone::error);
    // The answer belongs to the editor of the moment the question was asked. If the business
    // changes meanwhile, bindBusiness deletes that editor, the pointer turns null and the answer
    // is dropped instead of reaching another business.
    QPointer<CustomerEditor> editor = m_editor;
    connect(dialog, &QDialog::finished, this, [editor, customer](int result) {
        if (result != QDialog::Accepted || !editor) return;
        // The editor and the customer are parameters so that they live in the coroutine's frame.
        // The result is not used: messages from the editor arrive through the notice signal, tied
        // to the snack bar in bindBusiness.
        spawnGuarded([](QPointer<CustomerEditor> editor, CustomerEntity customer) -> QCoro::Task<void> {
            co_await editor->remove(std::move(customer));
        }(editor, customer));
    });
    // open returns at once; the choice arrives later through finished.
    dialog->open();
}

void CustomersListScreen::retranslate() {
    // The editor keeps its own copy of the texts, so without this its later notices would stay in
    // the old language.
    if (m_editor) m_editor->setTexts(textsFor(this));
    rebuild();
}

void CustomersListScreen::restyle() {
    // Widgets here take many of their colours when they are made, so a new theme needs a new page.
    if (isScreenReady()) rebuild();
}

void CustomersListScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    placeAddButton();
}

void CustomersListScreen::placeAddButton() {
    if (m_list) {
        const int pad = width() >= kWideWidth ? 24 : 16;
        // The list stays centred and at most 960 wide. A width of 1200 gives (1200 - 960) / 2 =
        // 120 on each side; 800 gives a negative half, so the 24 of a wide page holds; 600 gets
        // 16.
        const int side = std::max(pad, (width() - kMaxListWidth) / 2);
        m_list->setPadding({side, 12, side, 12 + kRoomForAddButton});
    }
    placeFloatingButton(m_add, this);
}

} // namespace quorvane

#include "moc_customers_list_screen.cpp"
