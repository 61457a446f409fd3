// One walk per edition through every screen of the real program, as a user
// goes: first business, sign-in, every destination, every dashboard page,
// each screen's main action, theme, language, sign-out. Under the
// sanitizers a use after free or a leak anywhere on the way fails it.

#include "core/state/provider_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_navigation.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "features/inventory/inventory_providers.h"
#include "features/products/domain/product_repository.h"
#include "features/products/products_providers.h"
#include "features/sales/presentation/checkout_payment_dialog.h"
#include "features/sales/presentation/pos_screen.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/staff/presentation/staff_role_picker.h"
#include "features/staff/presentation/staff_upsert_dialog.h"
#include "main_restaurant.h"
#include "main_retail.h"
#include "main_window.h"
#include "platform/platform_registry.h"
#include "register_generated_plugins.h"
#include "support/fake_widget_time.h"
#include "support/scoped_data_dir.h"
#include "support/scoped_env.h"
#include "support/temp_log_dir.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

namespace quorvane::test {

namespace {

// A step that cannot go on ends the walk with what it was doing.
class WalkStopped : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Drives a real MainWindow with simulated clicks and key presses and finds widgets by object name
// among everything the application has on top level. Helpers wait for a condition rather than
// sleep, and a condition that never holds ends in stop(), which throws WalkStopped for the test
// body to catch. start() must run first, since window and scope are null until then. step() names
// the work in hand, so a failure reads as that step plus what was missing. Steps build on the data
// left by earlier ones, so their order matters.
class ScreenWalk : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the data, log and share directories still
    // exist while the window goes down.
    ~ScreenWalk() override {
        window.reset();
        // Deletions queued with deleteLater need a running event loop, and none follows here.
        // Without this flush those objects would outlive the window and count as leaks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PlatformRegistry::instance().reset();
        // Layout direction and default locale belong to the process, not the window. A walk that
        // stopped while in Arabic would otherwise hand its settings to the next test.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(QLocale::c());
    }

    // The program's own start: its window, the platform plug-ins, the edition's entry.
    void start(void (*entry)()) {
        // One registry serves the whole process, so it is reset before this window's plug-ins
        // register, whatever ran before.
        auto& registry = PlatformRegistry::instance();
        registry.reset();
        window = std::make_unique<MainWindow>();
        // The plug-ins take a reference to the window, so they come after its creation, and before
        // entry(), which starts the edition's interface.
        RegisterGeneratedPlugins(registry, *window);
        window->show();
        // The window fits the offscreen platform's small screen as it shows;
        // the walk is a counter's, at the window's designed size.
        if (!QTest::qWaitForWindowExposed(window.get())) stop("the window never showed");
        window->resize(1280, 800);
        entry();
        // The entry function is expected to leave a ProviderScope as the central widget. Its scope
        // lets later steps read providers directly.
        auto* root = qobject_cast<ProviderScope*>(window->centralWidget());
        if (!root) stop("the program showed no interface");
        scope = &root->scope();
    }

    // --- Steps ---

    void step(const QString& name) {
        // The name is recorded before the work starts, so when a walk stops, the last line of the
        // printed list is the step that failed.
        current = name;
        walked << name;
    }

    // Throws because a fatal GoogleTest assertion only returns from the function it stands in, and
    // a helper's caller would carry on. Since it never returns, callers can use a pointer right
    // after a check such as "if (!root) stop(...)".
    [[noreturn]] void stop(const QString& what) const {
        throw WalkStopped((current + QStringLiteral(": ") + what).toStdString());
    }

    // Every widget of the program, the window's and the free-standing ones.
    template <typename T = QWidget>
    QList<T*> everywhere(const QString& name) const {
        // findChildren looks only below a widget, so each top-level widget is tested itself as
        // well. A dialog with a parent is both top-level and a descendant, so it can appear twice;
        // callers look for a single match, so this changes nothing for them. With a null name,
        // children of any name match, but a top-level widget matches only if it has no name.
        QList<T*> found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* self = qobject_cast<T*>(top); self && top->objectName() == name) found << self;
            found << top->findChildren<T*>(name);
        }
        return found;
    }

    // A shown widget of that name (and accessible name, when given).
    template <typename T = QWidget>
    T* shown(const QString& name, const QString& accessibleName = {}) const {
        // Screens may keep hidden widgets under the same name, so these are skipped. The first
        // visible match wins, and null means there is none at this moment.
        for (T* candidate : everywhere<T>(name)) {
            if (!candidate->isVisible()) continue;
            if (!accessibleName.isEmpty() && candidate->accessibleName() != accessibleName) continue;
            return candidate;
        }
        return nullptr;
    }

    // Never returns null: either a visible widget turns up while waiting or the walk stops. The
    // pointer is good only as long as the program keeps that widget.
    template <typename T = QWidget>
    T* waitFor(const QString& name, const QString& accessibleName = {}) {
        T* found = nullptr;
        if (!waitUntil([&] { return (found = shown<T>(name, accessibleName)) != nullptr; }))
            stop(QStringLiteral("no %1 %2 on screen").arg(name, accessibleName));
        return found;
    }

    // A modal dialog runs its own event loop inside the click: it is acted on
    // from a timer, and the click returns once it has closed.
    void clickOpeningModal(QWidget* target, const QString& dialogName,
                           const std::function<void(QDialog*)>& act) {
        // The click blocks while the dialog is open, so the timer, firing every 10 ms in the
        // dialog's own loop, has to find it. The flag and the stop before act() keep a second tick
        // from acting again if act() runs events itself. act() should not call stop(), because Qt
        // does not support exceptions thrown through its event loop.
        bool acted = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = shown<QDialog>(dialogName); dialog && !acted) {
                acted = true;
                poll.stop();
                act(dialog);
            }
        });
        poll.start();
        click(target);
        poll.stop();
        // Reached only after the click has returned. If the flag is still unset, no dialog of that
        // name was seen during the click.
        if (!acted) stop(QStringLiteral("no %1 on screen").arg(dialogName));
    }

    // Ends the walk at once, unlike EXPECT_EQ in the test bodies, which records the failure and
    // goes on. Meant for conditions the following steps depend on.
    void expect(bool holds, const QString& what) {
        if (!holds) stop(what);
    }

    // The condition is evaluated repeatedly, so it must be cheap to repeat. Many callers also use
    // it to store the widget they found in a captured variable.
    void await(const std::function<bool()>& condition, const QString& what) {
        if (!waitUntil(condition)) stop(QStringLiteral("still waiting for ") + what);
    }

    // A disabled widget would swallow the press without a sign and the failure would show up some
    // steps later, so it stops here. After the press the target is not touched again, since the
    // click may have closed and deleted it.
    void click(QWidget* target) {
        time.settle(); // a transition in progress ignores presses
        if (!target->isEnabled()) stop(target->objectName() + QStringLiteral(" is disabled"));
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QCoreApplication::processEvents();
    }

    // Waits for the widget to appear and then to become enabled, which suits buttons that wait for
    // data or valid input. The overload taking a pointer stops at once on a disabled widget.
    void click(const QString& name, const QString& accessibleName = {}) {
        auto* target = waitFor<QWidget>(name, accessibleName);
        if (!waitUntil([&] { return target->isEnabled(); })) stop(name + QStringLiteral(" stays disabled"));
        click(target);
    }

    // The object name belongs to the AppTextField, but the keys go to the line edit inside it.
    // Selecting everything first makes the text replace what was there instead of being added to
    // it.
    void type(const QString& field, const QString& text) {
        auto* edit = waitFor<AppTextField>(field)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // The menu must be visible before the press, because the entry's position comes from the
    // laid-out menu. The entry is a QAction looked up by object name, so it must be a child of the
    // menu, and its visible text plays no part.
    void choose(QMenu* menu, const QString& actionName) {
        await([&] { return menu->isVisible(); }, QStringLiteral("the menu"));
        QAction* action = menu->findChild<QAction*>(actionName);
        if (!action) stop(QStringLiteral("no menu entry ") + actionName);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::processEvents();
    }

    // The open pop-up menu that holds that entry.
    void chooseEntry(const QString& actionName) {
        // Stays null until a visible menu holding the entry is found. Should several match, the
        // last one is taken.
        QMenu* menu = nullptr;
        await(
            [&] {
                // The null name finds child menus of any name but only unnamed top-level ones, so
                // the account menu, which has a name, is searched for separately.
                for (QMenu* candidate :
                     everywhere<QMenu>(QString()) + everywhere<QMenu>(QStringLiteral("staffAccountMenu")))
                    if (candidate->isVisible() && candidate->findChild<QAction*>(actionName))
                        menu = candidate;
                return menu != nullptr;
            },
            QStringLiteral("a menu with ") + actionName);
        choose(menu, actionName);
    }

    // The index is a zero-based row in the list. The popup has to be open first, and the row
    // scrolled into view, or its rectangle could lie outside the viewport and the press would
    // miss. visualRect is in viewport coordinates, which is why the viewport and not the list gets
    // the click.
    void chooseInCombo(QComboBox* combo, int index) {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        await([&] { return list->isVisible(); }, QStringLiteral("the list of choices"));
        const QModelIndex item = list->model()->index(index, 0);
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        QCoreApplication::processEvents();
    }

    // Gives an empty string when no message is showing, so a wait for a non-empty beginning simply
    // goes on.
    QString toast() const { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }

    // Compares only the beginning, so a message may end in text the test does not know. On failure
    // the report includes the message that was showing instead.
    void awaitToast(const QString& startsWith) {
        if (!waitUntil([&] { return toast().startsWith(startsWith); }))
            stop(QStringLiteral("the message \"%1…\" did not show; shown: \"%2\"").arg(startsWith, toast()));
    }

    // --- The frame ---

    RoleBasedShell* shell() const {
        // Takes the visible shell and passes over hidden ones. The result is null when none is
        // visible, and top() and appShell() hand that null on.
        for (RoleBasedShell* candidate : window->findChildren<RoleBasedShell*>())
            if (candidate->isVisible()) return candidate;
        return nullptr;
    }
    // This pointer tells whether a page was pushed or closed: openPage() and back() compare it
    // before and after the click.
    QWidget* top() const { return shell() ? shell()->currentPage() : nullptr; }
    AppShell* appShell() const { return shell() ? shell()->appShell() : nullptr; }

    void awaitShell() {
        await([&] { return appShell() != nullptr; }, QStringLiteral("the signed-in shell"));
    }

    // Looks the destination up by its visible label, so the interface must be in the language the
    // label is written in.
    void openDestination(const QString& label) {
        AppShell* s = appShell();
        if (!s) stop(QStringLiteral("no shell"));
        int index = -1;
        for (int i = 0; i < s->destinations().size(); ++i)
            if (s->destinations()[i].label == label) index = i;
        if (index < 0) stop(QStringLiteral("no destination ") + label);
        // The press goes straight to a rectangle on the rail and not through click(), so the
        // transition has to be settled here.
        time.settle();
        QTest::mouseClick(s->rail(), Qt::LeftButton, {}, s->rail()->destinationRect(index).center());
        await(
            [&] {
                // A changed index alone is not enough: the screen behind it must exist and be
                // visible before the next step looks for widgets on it.
                return s->selectedIndex() == index && s->currentScreen() && s->currentScreen()->isVisible();
            },
            QStringLiteral("destination ") + label);
    }

    // Returns a copy in rail order, so a loop over it is not disturbed by the navigation it
    // causes. Without a shell the list is empty.
    QStringList destinationLabels() const {
        QStringList labels;
        if (appShell())
            for (const AppDestination& d : appShell()->destinations())
                labels << d.label;
        return labels;
    }

    // A page pushed over the shell, opened by clicking `opener`.
    QWidget* openPage(QWidget* opener) {
        // Remembered before the click, because the page may already have been pushed when the
        // click returns.
        QWidget* base = top();
        click(opener);
        await([&] { return top() != base && top()->isVisible(); }, QStringLiteral("a page over the shell"));
        return top();
    }

    // The page's own back arrow.
    void back() {
        // Kept to recognise the close: the wait below ends once the shell shows something other
        // than this page.
        QWidget* page = top();
        QAbstractButton* arrow = nullptr;
        // A page may build its bar once its data is in.
        if (!waitUntil([&] {
                // Pages name their arrows differently but end the name in "Back", so one search
                // serves them all. Another visible button on a page with that ending would be
                // confused with the arrow.
                for (auto* button : page->findChildren<QAbstractButton*>())
                    if (button->isVisible() && button->objectName().endsWith(QStringLiteral("Back")))
                        arrow = button;
                return arrow != nullptr;
            }))
            stop(page->objectName() + QStringLiteral(" has no back arrow"));
        click(arrow);
        await([&] { return top() != page; }, QStringLiteral("the page to close"));
        // Carries out deletions the closing page has queued, so the next steps run with the page
        // really gone and anything still pointing to it shows up under the sanitizers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Null when nobody is signed in or another destination is selected, so callers open the
    // dashboard first.
    DashboardScreen* dashboard() const {
        return appShell() ? qobject_cast<DashboardScreen*>(appShell()->currentScreen()) : nullptr;
    }

    // Searches by target and not by title, so it works in any language. The tile is looked up
    // afresh on each call.
    ManagementTile* tile(DashboardTarget target) const {
        if (DashboardScreen* d = dashboard())
            for (TileGrid* grid : d->tileGrids())
                for (ManagementTile* t : grid->tiles())
                    if (t->data().target == target) return t;
        return nullptr;
    }

    // Works only for tiles that push a page. A tile that opens a dialog leaves the top page
    // unchanged, and openPage() would wait in vain.
    QWidget* openTile(DashboardTarget target) {
        ManagementTile* t = tile(target);
        if (!t) stop(QStringLiteral("no dashboard tile for target %1").arg(int(target)));
        return openPage(t);
    }

    // The entry is chosen after the click returns, so this relies on the button showing its menu
    // without blocking.
    void openAccountMenuEntry(const QString& entry) {
        auto* button = waitFor<QAbstractButton>(QStringLiteral("staffAccountMenuButton"));
        click(button);
        chooseEntry(entry);
    }

    // --- Screens ---

    void finishOnboarding(const QString& business, const QString& admin, const QString& pin,
                          bool blockSales) {
        // Every onboarding page uses the same name for its main button, so the button does not
        // tell which page is up. Waiting for a field or switch that belongs to the next page is
        // what shows that the press worked.
        click(QStringLiteral("onboardingPrimaryButton")); // Get started
        type(QStringLiteral("onboardingBusinessNameField"), business);
        click(QStringLiteral("onboardingPrimaryButton")); // the currency stays
        auto* block = waitFor<AppSwitchRow>(QStringLiteral("onboardingBlockSaleSwitch"));
        // The switch is pressed only if it differs from the wanted state, so the starting value
        // does not matter. The check after it catches a press that had no effect.
        if (block->isChecked() != blockSales) click(block);
        expect(block->isChecked() == blockSales, QStringLiteral("the block-sale switch did not turn"));
        click(QStringLiteral("onboardingPrimaryButton"));
        type(QStringLiteral("onboardingAdminNameField"), admin);
        type(QStringLiteral("onboardingPinField"), pin);
        type(QStringLiteral("onboardingConfirmPinField"), pin);
        click(QStringLiteral("onboardingPrimaryButton")); // Create
        awaitShell();
    }

    void signIn(const QString& name, const QString& pin) {
        // The accessible name of a staff tile is the person's name, which tells apart tiles that
        // share one object name.
        auto* tileButton = waitFor<QAbstractButton>(QStringLiteral("pinLoginStaffTile"), name);
        click(tileButton);
        auto* dots = waitFor<QWidget>(QStringLiteral("pinLoginPinDots"));
        // The PIN has no text field: the keys go to the widget with the dots, and Return submits
        // them.
        QTest::keyClicks(dots, pin);
        QTest::keyClick(dots, Qt::Key_Return);
        awaitShell();
    }

    void signOut() {
        openAccountMenuEntry(QStringLiteral("staffAccountSignOut"));
        await(
            [&] {
                // The sign-in screen can come up with the staff tiles or with the PIN dots, so
                // either one counts as signed out.
                return shown(QStringLiteral("pinLoginPinDots")) || shown(QStringLiteral("pinLoginStaffTile"));
            },
            QStringLiteral("the sign-in screen"));
    }

    // Every dashboard tile opens its page (or dialog) and the page's back closes it.
    void visitEveryDashboardPage() {
        DashboardScreen* d = dashboard();
        if (!d) stop(QStringLiteral("the dashboard is not shown"));
        // Copies the tiles' data instead of keeping tile pointers. Each round then finds its tile
        // again by target, so a dashboard that rebuilds its tiles between visits does no harm.
        QList<DashboardTileData> tiles;
        for (TileGrid* grid : d->tileGrids())
            for (ManagementTile* t : grid->tiles())
                tiles << t->data();
        // With no tiles the loop below would do nothing and the step would pass without opening a
        // page.
        expect(!tiles.isEmpty(), QStringLiteral("the dashboard has no tiles"));
        for (const DashboardTileData& data : tiles) {
            step(QStringLiteral("Dashboard › %1: open, back").arg(data.title));
            // This tile opens a modal dialog and not a page, so it is dismissed from the timer
            // inside the click, and there is no back arrow to press.
            if (data.target == DashboardTarget::supportFeedback) {
                clickOpeningModal(tile(data.target), QStringLiteral("supportFeedbackDialog"),
                                  [](QDialog* dialog) { dialog->reject(); });
                await([&] { return !shown(QStringLiteral("supportFeedbackDialog")); },
                      QStringLiteral("the feedback dialog to close"));
                continue;
            }
            openTile(data.target);
            back();
        }
    }

    // Needs the staff page open. The PIN goes into both the PIN and the confirm field, and the
    // role completes an object name: "cashier" gives "staffRoleTile_cashier".
    void addStaff(const QString& name, const QString& pin, const QString& role) {
        click(QStringLiteral("staffAddButton"));
        auto* dialog = waitFor<StaffUpsertDialog>(QStringLiteral("staffUpsertDialog"));
        QTest::keyClicks(dialog->nameField()->lineEdit(), name);
        QTest::keyClicks(dialog->pinField()->lineEdit(), pin);
        QTest::keyClicks(dialog->confirmField()->lineEdit(), pin);
        click(waitFor<QWidget>(QStringLiteral("staffRoleTile_") + role));
        // The form may be deleted as it closes. QPointer turns null in that case, so the wait
        // below does not read a freed dialog.
        QPointer<QDialog> open = dialog;
        click(dialog->saveButton());
        await([&] { return !open || !open->isVisible(); }, QStringLiteral("the staff form to close"));
        // Only the wait matters here, not the returned card: it shows that the new person has
        // reached the list.
        staffCard(name);
    }

    // The name must match exactly, so after the rename a search for "Ben" does not accept the card
    // of "Ben Cole".
    QWidget* staffCard(const QString& name) {
        QWidget* found = nullptr;
        await(
            [&] {
                for (QWidget* card : everywhere(QStringLiteral("staffCard"))) {
                    auto* shownName = card->findChild<QLabel*>(QStringLiteral("staffCardName"));
                    if (card->isVisible() && shownName && shownName->text() == name) found = card;
                }
                return found != nullptr;
            },
            QStringLiteral("the staff card of ") + name);
        return found;
    }

    void renameStaff(const QString& from, const QString& to) {
        QWidget* card = staffCard(from);
        QWidget* edit = card->findChild<QWidget*>(QStringLiteral("staffCardEdit"));
        if (!edit) stop(QStringLiteral("no edit button on ") + from);
        click(edit);
        auto* dialog = waitFor<StaffUpsertDialog>(QStringLiteral("staffUpsertDialog"));
        // The form opens with the old name filled in; without selecting it, the new name would be
        // typed into the old one. The PIN fields are left alone.
        dialog->nameField()->lineEdit()->selectAll();
        QTest::keyClicks(dialog->nameField()->lineEdit(), to);
        QPointer<QDialog> open = dialog;
        click(dialog->saveButton());
        await([&] { return !open || !open->isVisible(); }, QStringLiteral("the staff form to close"));
        // Waits for a card with the new name, which proves the change reached the list and not
        // only that the form closed.
        staffCard(to);
    }

    // On the catalogue page: a new product through its form.
    void addProduct(const QString& name, const QString& price, const QString& stock, bool tracked) {
        // Expects the catalogue page to be showing. When tracked is false the stock argument is
        // ignored and its field is not looked for.
        openPage(waitFor(QStringLiteral("productsAdd")));
        type(QStringLiteral("productName"), name);
        type(QStringLiteral("productPrice"), price);
        auto* track = waitFor<AppSwitchRow>(QStringLiteral("productTracksStock"));
        if (track->isChecked() != tracked) click(track);
        if (tracked) type(QStringLiteral("productStock"), stock);
        // Remembered before saving, so the wait can tell that this form has gone. A form that
        // refuses its input stays on top, and the walk stops there.
        QWidget* form = top();
        click(QStringLiteral("productFormSave"));
        await([&] { return top() != form; }, QStringLiteral("the product form to close after saving"));
    }

    // Null unless the selected destination is a sale screen, which also makes it the sign that the
    // sale screen has arrived.
    ProductGridView* posGrid() const {
        auto* pos = appShell() ? qobject_cast<PosScreen*>(appShell()->currentScreen()) : nullptr;
        return pos ? pos->grid() : nullptr;
    }

    // A tap on the sale screen's card of that product.
    void tapProduct(const QString& name) {
        // The product cards are rows of an item view and not widgets, so they cannot be found by
        // object name and are searched for in the model.
        ProductGridView* grid = posGrid();
        if (!grid) stop(QStringLiteral("the sale screen is not shown"));
        QModelIndex card;
        await(
            [&] {
                for (int row = 0; row < grid->model()->rowCount(); ++row) {
                    const QModelIndex index = grid->model()->index(row, 0);
                    // The accessible text starts with the name and a comma. Including the comma
                    // keeps "Tea" from matching a longer name such as "Teapot".
                    if (index.data(Qt::AccessibleTextRole).toString().startsWith(name + QLatin1Char(',')))
                        card = index;
                }
                return card.isValid();
            },
            QStringLiteral("the card of ") + name);
        // A card below the visible part would have a rectangle outside the viewport, and the press
        // would not reach it.
        grid->scrollTo(card);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(card).center());
        QCoreApplication::processEvents();
    }

    // Adds up quantities, not lines: one line with three Teas counts 3. It reads the cart's state
    // directly and also gives 0 when the sale screen is not selected, so it should be called only
    // there.
    qint64 cartUnits() const {
        auto* pos = appShell() ? qobject_cast<PosScreen*>(appShell()->currentScreen()) : nullptr;
        qint64 units = 0;
        if (pos)
            for (const CartLine& line : pos->controller().cart().state().lines)
                units += line.quantity;
        return units;
    }

    // The checkout dialog does not block the click, unlike the one handled by clickOpeningModal().
    // The walk can therefore change stock while the payment is still open.
    CheckoutPaymentDialog* startCheckout() {
        click(QStringLiteral("cartMainButton"));
        return waitFor<CheckoutPaymentDialog>(QStringLiteral("checkoutPaymentDialog"));
    }

    void closeReceipt() {
        click(QStringLiteral("receiptDone"));
        await([&] { return !shown(QStringLiteral("saleReceiptSheet")); },
              QStringLiteral("the receipt to close"));
    }

    // The sales list's card that shows this amount.
    QWidget* saleCardFor(const QString& amount) {
        // The amount only has to be contained in the label, which leaves room for a currency sign.
        // It also means "4.00" would match "14.00", so the sales in one walk need amounts that
        // cannot be mistaken for each other.
        QWidget* found = nullptr;
        await(
            [&] {
                for (QWidget* card : everywhere(QStringLiteral("saleCard"))) {
                    auto* shownAmount = card->findChild<QLabel*>(QStringLiteral("saleCardAmount"));
                    if (card->isVisible() && shownAmount && shownAmount->text().contains(amount))
                        found = card;
                }
                return found != nullptr;
            },
            QStringLiteral("a sale of ") + amount + QStringLiteral(" in the list"));
        return found;
    }

    void setThemeAndLanguage() {
        auto* theme = waitFor<AppSegmentedControl>(QStringLiteral("appSettingsTheme"));
        // The control is pressed by position, as three equal segments that are mirrored in a
        // right-to-left layout. At a width of 300, segment 0 is pressed at 50 from left to right
        // and at 300 - 0 - 50 = 250 from right to left; segment 1 is at 150 both ways.
        const auto pressSegment = [&](int i) {
            time.settle();
            const int width = theme->width() / 3;
            const int x = theme->layoutDirection() == Qt::RightToLeft ? theme->width() - width * i - width / 2
                                                                      : width * i + width / 2;
            QTest::mouseClick(theme, Qt::LeftButton, {}, QPoint(x, theme->height() / 2));
            QCoreApplication::processEvents();
        };
        step(QStringLiteral("App settings: dark theme, then light"));
        pressSegment(1);
        // Lightness runs from 0 to 255, so 128 splits it in the middle. The palette is the
        // evidence that the theme reached the window and not just the control.
        await([&] { return window->palette().color(QPalette::Window).lightness() < 128; },
              QStringLiteral("the dark theme"));
        pressSegment(0);
        await([&] { return window->palette().color(QPalette::Window).lightness() >= 128; },
              QStringLiteral("the light theme"));

        step(QStringLiteral("App settings: Arabic, right to left, then English"));
        auto* language = waitFor<QComboBox>(QStringLiteral("appSettingsLanguageChoice"));
        chooseInCombo(language, 5); // Arabic
        await([&] { return QApplication::layoutDirection() == Qt::RightToLeft; },
              QStringLiteral("the right-to-left layout"));
        // Looked up again because changing the language may rebuild the page and leave the earlier
        // pointer stale.
        language = waitFor<QComboBox>(QStringLiteral("appSettingsLanguageChoice"));
        // Going back to English matters to what follows: the cashier's destinations are compared
        // with English labels.
        chooseInCombo(language, 1); // English
        await([&] { return QApplication::layoutDirection() == Qt::LeftToRight; },
              QStringLiteral("the left-to-right layout"));
    }

    // --- Walks shared by both editions ---

    QString businessId() const {
        // Requires someone to be signed in, since the business is taken from the current staff
        // member.
        const auto staff = (*scope)[authSessionProvider].currentStaff();
        if (!staff) stop(QStringLiteral("nobody is signed in"));
        return staff->businessId;
    }

    // Another till sells the product meanwhile: its stock drops to `left`.
    void stockElsewhere(const QString& name, qint64 left) {
        // Writes through the repositories and not through a screen, so the open cart and payment
        // dialog are not involved in the change.
        const auto products = (*scope)[productRepositoryProvider].read();
        // Blocks until the list is there. The adjustment is passed as a difference: with 3 in
        // stock and 2 to be left it is 2 - 3 = -1. It is waited for too, so the new stock is in
        // place before the walk goes on.
        for (const ProductEntity& product : products->listByBusiness(businessId()).result()) {
            if (product.name != name) continue;
            (*scope)[stockAdjustmentRepositoryProvider]
                .read()
                ->apply(businessId(), product.id, left - product.stockQty,
                        StockAdjustmentReasons::soldOffline, std::nullopt)
                .waitForFinished();
            return;
        }
        stop(QStringLiteral("no product ") + name);
    }

    // Staff added and edited, back, then straight to the sale screen: the
    // path that once crashed the optimized build.
    void staffThenSaleScreen(const QString& saleLabel, const QString& cashierRole) {
        step(QStringLiteral("Staff: add Ben (%1), rename him Ben Cole, back").arg(cashierRole));
        openDestination(dashboardLabel());
        openTile(DashboardTarget::staff);
        // Ben, his PIN and his role are used again by cashierSignsInAndOut(), so this walk has to
        // come first.
        addStaff(QStringLiteral("Ben"), QStringLiteral("1357"), cashierRole);
        renameStaff(QStringLiteral("Ben"), QStringLiteral("Ben Cole"));
        back();
        step(saleLabel + QStringLiteral(" right after the staff page"));
        openDestination(saleLabel);
        // Arriving at the sale screen straight after the staff page closed is the point of this
        // step, so nothing should be put in between.
        await([&] { return posGrid() != nullptr; }, QStringLiteral("the sale screen"));
    }

    // Relies on the dashboard being the last destination of the signed-in person. The list must
    // not be empty, so a shell has to be showing.
    QString dashboardLabel() const { return destinationLabels().last(); }

    void exportBusinessReport() {
        step(QStringLiteral("Business reports: export as CSV to the share folder, back"));
        openDestination(dashboardLabel());
        openTile(DashboardTarget::businessReports);
        auto* exportButton = waitFor<QAbstractButton>(QStringLiteral("reportExportMenu"));
        // The export button is disabled until the report is ready, and the plain pointer click
        // would stop on it.
        await([&] { return exportButton->isEnabled(); }, QStringLiteral("the report to load"));
        click(exportButton);
        chooseEntry(QStringLiteral("reportExportCsv"));
        await(
            [&] {
                // Looks in the temporary folder that the environment variable names. The file's
                // name varies after the prefix, so a pattern is used; the contents are not
                // checked.
                return !QDir(shareDir.path()).entryList({QStringLiteral("business_reports_*.csv")}).isEmpty();
            },
            QStringLiteral("the exported CSV file"));
        back();
    }

    void profileAndSettings() {
        step(QStringLiteral("Account menu › Profile, back"));
        openDestination(dashboardLabel());
        openAccountMenuEntry(QStringLiteral("staffAccountProfile"));
        // The profile is opened from the account menu and not from a tile, so openPage() is not
        // used and the page is recognised by its object name.
        await([&] { return top() && top()->objectName() == QStringLiteral("staffProfilePage"); },
              QStringLiteral("the profile page"));
        back();

        step(QStringLiteral("App settings"));
        openTile(DashboardTarget::appSettings);
        setThemeAndLanguage();
        back();
    }

    // Depends on staffThenSaleScreen() having created Ben Cole with this PIN. Comparing the
    // complete list catches a destination too many as well as one missing.
    void cashierSignsInAndOut(const QStringList& destinations) {
        step(QStringLiteral("Sign out; Ben Cole signs in and sees only his destinations; sign out"));
        signOut();
        signIn(QStringLiteral("Ben Cole"), QStringLiteral("1357"));
        EXPECT_EQ(destinationLabels(), destinations);
        for (const QString& label : destinationLabels())
            openDestination(label);
        signOut();
    }

    // Members are destroyed in reverse order, so this directory outlasts the window and everything
    // else declared below it.
    ScopedDataDir dataDir;
    TempLogDir logDir;
    QTemporaryDir shareDir;
    // Must stay below shareDir, whose path it reads while being built. It is set before start()
    // runs, so the program sees it from its first moment.
    ScopedEnv shareEnv{"QUORVANE_SHARE_DIR", shareDir.path().toUtf8()};
    FakeWidgetTime time;
    std::unique_ptr<MainWindow> window;
    // Points into the window's central widget and is not owned here; it is invalid once the window
    // is destroyed.
    AppScope* scope = nullptr;
    QString current;
    QStringList walked;
};

// The sales steps follow from the numbers entered: Tea costs 2.50 with 3 in stock, Cake costs 4
// with 10. Changing a price, a stock or a count of taps means changing the amounts looked for
// later.
TEST_F(ScreenWalk, RetailEdition) {
    start(&mainRetail);
    try {
        step("Onboarding: a shop that blocks sales beyond stock, its administrator Ada");
        finishOnboarding("Corner Shop", "Ada", "2468", true);
        EXPECT_EQ(destinationLabels(), QStringList({"POS", "Products", "Sales", "Dashboard"}));

        step("Every destination");
        for (const QString& label : destinationLabels())
            openDestination(label);
        openDestination("Dashboard");
        visitEveryDashboardPage();

        staffThenSaleScreen("POS", "cashier");

        step("Customers: add Ann Lee, back");
        openDestination("Dashboard");
        openTile(DashboardTarget::customers);
        click("addCustomerButton");
        type("customerName", "Ann Lee");
        click("customerSave");
        waitFor("customerTile", "Ann Lee");
        back();

        step("Business settings: allow credit sales, save");
        QWidget* settings = openTile(DashboardTarget::businessSettings);
        click(waitFor<AppSwitchRow>("businessSettingsCredit"));
        click("businessSettingsSave");
        // The page closes only after a successful save, so a rejected setting stops the walk here
        // and not later at the credit sale.
        await([&] { return top() != settings; }, "the settings page to close after saving");

        step("Products: add Tea (3 in stock) and Cake (10 in stock) through the form");
        openDestination("Products");
        addProduct("Tea", "2.50", "3", true);
        addProduct("Cake", "4", "10", true);

        step("POS: a fourth Tea is refused with three in stock");
        openDestination("POS");
        // Three taps use up the stock and the fourth must change nothing, so the cart ends at 3.
        for (int i = 0; i < 4; ++i)
            tapProduct("Tea");
        EXPECT_EQ(cartUnits(), 3);

        step("POS: another till sells a Tea while the payment is open; the sale is refused");
        CheckoutPaymentDialog* checkout = startCheckout();
        // The dialog was opened for 3 Teas and now only 2 are left. The stock must drop between
        // opening and confirming, because the check being tested is the one made at confirmation.
        stockElsewhere("Tea", 2);
        click(checkout->findChild<QWidget*>("checkoutConfirm"));
        awaitToast("Insufficient stock for \"Tea\"");
        // A refused sale must leave the cart as it was, so the cashier can correct it.
        EXPECT_EQ(cartUnits(), 3);

        step("POS: one Tea less, paid in cash; the receipt shows");
        click(waitFor("cartLineMinus"));
        EXPECT_EQ(cartUnits(), 2);
        // Opens a new dialog instead of using the earlier pointer, since that dialog belonged to
        // the refused attempt. The cart now holds 2, which is just what is in stock.
        checkout = startCheckout();
        click(checkout->findChild<QWidget*>("checkoutConfirm"));
        waitFor("saleReceiptSheet");
        closeReceipt();
        EXPECT_EQ(cartUnits(), 0);

        step("POS: a Cake on credit for Ann Lee");
        tapProduct("Cake");
        checkout = startCheckout();
        click(waitFor<AppSwitchRow>("checkoutCreditBanner"));
        click("customerTile", "Ann Lee");
        // Picking the customer takes effect on the dialog with some delay. Confirming before that
        // could record a cash sale, and there would be no balance to clear later.
        await([&] { return checkout->isCreditSale(); }, "the credit sale");
        click(checkout->findChild<QWidget*>("checkoutConfirm"));
        waitFor("saleReceiptSheet");
        closeReceipt();

        step("Sales: the credit sale's balance is paid, back");
        openDestination("Sales");
        // One Cake at 4 gives 4.00, which tells this sale from the cash sale.
        openPage(saleCardFor("4.00"));
        click("saleClearBalance");
        click("balanceConfirm");
        awaitToast("Balance cleared");
        back();

        step("Sales: the cash sale is refunded, back");
        // Two Teas at 2.50 make 5.00, the cash sale from before.
        openPage(saleCardFor("5.00"));
        click("saleRefund");
        click("refundConfirmDialogConfirm");
        awaitToast("Sale refunded");
        back();

        exportBusinessReport();
        profileAndSettings();
        cashierSignsInAndOut({"POS", "Sales"});
    } catch (const WalkStopped& e) {
        FAIL() << e.what() << "\nWalked:\n" << walked.join('\n').toStdString();
    }
    // FAIL returns from the test, so this prints only when the walk reached its end. A failed
    // EXPECT_EQ does not prevent it.
    std::cout << "Walked:\n" << walked.join('\n').toStdString() << std::endl;
}

TEST_F(ScreenWalk, RestaurantEdition) {
    // This is the restaurant edition's entry function in the quorvane namespace, not the program's
    // global main.
    start(&quorvane::main);
    try {
        step("Onboarding: a restaurant that blocks sales beyond stock, its administrator Ada");
        finishOnboarding("Blue Cafe", "Ada", "2468", true);
        EXPECT_EQ(destinationLabels(), QStringList({"Orders", "Open orders", "Menu", "Menu QR & Link",
                                                    "Kitchen", "Sales", "Dashboard"}));

        step("Every destination; the public menu's notice is read once");
        for (const QString& label : destinationLabels()) {
            openDestination(label);
            // Clicked while this destination is still open, because the notice belongs to it and
            // the loop moves on straight after.
            if (label == "Menu QR & Link") click("publicMenuNoticeContinue");
        }
        openDestination("Dashboard");
        visitEveryDashboardPage();

        staffThenSaleScreen("Orders", "waiter");

        step("Tables: add the Patio table, back");
        openDestination("Dashboard");
        openTile(DashboardTarget::restaurantTables);
        click("restaurantTablesAdd");
        type("tableNameField", "Patio");
        click("tableNameConfirm");
        await(
            [&] {
                // Any label with this text will do, shown or not, because the step only asks
                // whether the table was added.
                for (auto* name : everywhere<QLabel>("restaurantTableName"))
                    if (name->text() == "Patio") return true;
                return false;
            },
            "the Patio table");
        back();

        step("Menu: add Soup (2 in stock, counted) through the form");
        openDestination("Menu");
        addProduct("Soup", "4", "2", true);

        step("Orders: a third Soup is refused with two in stock");
        openDestination("Orders");
        // Two taps take the whole stock of 2, and the third must be refused.
        for (int i = 0; i < 3; ++i)
            tapProduct("Soup");
        EXPECT_EQ(cartUnits(), 2);

        step("Orders: sent to the kitchen for Table 1");
        // The same button that opens the payment in the retail walk leads to the choice of a table
        // here.
        click("cartMainButton");
        QAbstractButton* table = nullptr;
        await(
            [&] {
                // Matching the end of the text allows other text before the table's name and still
                // keeps "Table 10" from passing as "Table 1".
                for (auto* t : everywhere<QAbstractButton>("restaurantTableTile"))
                    if (t->isVisible() && t->text().endsWith("Table 1")) table = t;
                return table != nullptr;
            },
            "the Table 1 tile");
        click(table);
        awaitToast("Order ");
        // The order has left the cart for the kitchen, so the sale screen must be ready for the
        // next one.
        EXPECT_EQ(cartUnits(), 0);

        step("Kitchen: the order goes from new to preparing to ready to served");
        openDestination("Kitchen");
        // Three presses cover the three changes: new to preparing, preparing to ready, ready to
        // served.
        for (int i = 0; i < 3; ++i) {
            QAbstractButton* advance = waitFor<QAbstractButton>("kitchenAdvance");
            // The text is copied before the press, because the button may be replaced by it and
            // the old pointer must not be read afterwards.
            const QString label = advance->text();
            click(advance);
            await(
                [&] {
                    auto* next = shown<QAbstractButton>("kitchenAdvance");
                    // Either sign will do: a different label means the next status, and no button
                    // at all means there is nothing left to advance, as after the last press.
                    return !next || next->text() != label;
                },
                "the item's next status");
        }

        step("Open orders: the order is paid and closed; the receipt shows");
        openDestination("Open orders");
        click("openOrderClose");
        // Closing an order uses the same confirmation button as clearing a balance in the retail
        // walk.
        click("balanceConfirm");
        awaitToast("Order closed successfully");
        waitFor("saleReceiptSheet");
        closeReceipt();

        step("Sales: the closed order is refunded, back");
        openDestination("Sales");
        // Two Soups at 4 make 8.00, so this is the order just closed.
        openPage(saleCardFor("8.00"));
        click("saleRefund");
        click("refundConfirmDialogConfirm");
        awaitToast("Sale refunded");
        back();

        exportBusinessReport();
        profileAndSettings();
        // Ben is a waiter in this edition, so his destinations differ from those of the retail
        // cashier.
        cashierSignsInAndOut({"Orders", "Open orders", "Sales"});
    } catch (const WalkStopped& e) {
        FAIL() << e.what() << "\nWalked:\n" << walked.join('\n').toStdString();
    }
    std::cout << "Walked:\n" << walked.join('\n').toStdString() << std::endl;
}

} // namespace

} // namespace quorvane::test
