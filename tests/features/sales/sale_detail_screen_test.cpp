/*
 * Drives the real sale detail page over a database: tests store an order or sale, show the page,
 * click its buttons and then check widgets by object name and rows in the tables. Staff and shop
 * come from a FixedSession whose fields a test may change before the page is built. Page and
 * dialogs work asynchronously, so clicks and data changes are followed by waitUntil() polling.
 * Several tests play another terminal by running raw SQL and then calling notifyTablesChanged(),
 * which is what makes an open page or dialog follow the new rows.
 */
#include "core/config/app_config.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_snack_bar.h"
#include "features/restaurant/kitchen/presentation/kitchen_status_badge.h"
#include "features/sales/presentation/clear_balance_dialog.h"
#include "features/sales/presentation/sale_detail_screen.h"
#include "features/shell/presentation/shell_session.h"
#include "pos_fixture.h"
#include "support/ink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// A session whose staff and shop are plain fields, so a test decides who is signed in by
// assignment. signOut() does nothing, which leaves the chosen staff in place whatever the page
// calls.
class FixedSession : public ShellSession {
public:
    std::optional<StaffEntity> staff;
    QString businessId;
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override { return businessId; }
    void signOut() override {}
};

// The detail page over a real database, driven as a user would.
class SaleDetailScreenTest : public PosTest {
protected:
    // One portion of fries, paid in cash in one part.
    QString sellFriesForCash() {
        return scope[salesRepositoryProvider]
            .read()
            ->completeSale({.businessId = businessId,
                            .blockSaleWhenOutOfStock = true,
                            .lines = {{fries, QStringLiteral("Fries"), 2.00, 1}},
                            .payments = {{QStringLiteral("Cash"), 2.00}},
                            .saleType = QStringLiteral("cash"),
                            .customerId = std::nullopt,
                            .userId = session.staff->id})
            .result();
    }

    // session.staff has to be set here, because order() and sellFriesForCash() dereference it for
    // the user id. A test that signs in someone else before calling them records the order under
    // that person.
    void SetUp() override {
        const auto first = addBusiness(QStringLiteral("Corner Shop"));
        businessId = first.businessId;
        business = *scope[businessRepositoryProvider].read()->getById(businessId).result();
        session.staff = first.admin;
        session.businessId = businessId;
        burger = addProduct({.name = QStringLiteral("Burger"), .stock = 10, .price = 5.00});
        fries = addProduct({.name = QStringLiteral("Fries"), .stock = 10, .price = 2.00});
    }

    QString order(QList<CartLine> lines) {
        return scope[salesRepositoryProvider]
            .read()
            ->createOpenOrder({.businessId = businessId,
                               .blockSaleWhenOutOfStock = false,
                               .lines = lines,
                               .tableName = QStringLiteral("Table 1"),
                               .tableNumber = 1,
                               .userId = session.staff->id})
            .result();
    }

    // Shows the page for a sale that can be opened and returns once it is loaded. The wait also
    // asks for a sale, so an id that ends in an error would run into the timeout. Pending events
    // are handled last, so that widgets built on load are in place before a test looks for them.
    // EXPECT is used since ASSERT cannot stand in a function that returns a value.
    std::unique_ptr<SaleDetailScreen> show(const QString& id) {
        auto screen = std::make_unique<SaleDetailScreen>(scope, session, id);
        screen->resize(1000, 800);
        screen->show();
        EXPECT_TRUE(waitUntil(
            [&] { return !screen->controller().isLoading() && screen->controller().sale().has_value(); }));
        QCoreApplication::processEvents();
        return screen;
    }

    // Collects the texts of the labels with this object name in child order. isVisibleTo() leaves
    // out labels that are hidden within root, so a hidden label counts as not shown.
    static QStringList texts(QWidget* root, const QString& name) {
        QStringList list;
        for (QLabel* label : root->findChildren<QLabel*>(name))
            if (label->isVisibleTo(root)) list << label->text();
        return list;
    }

    FixedSession session;
    QString burger;
    QString fries;
};

TEST_F(SaleDetailScreenTest, ReadyAndNewItemsOfOneLineShowCountedBadges) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    // This runs before the second batch is added, so one burger is ready and two are new. The page
    // lists the new ones first, with the counts 2 and 1 in the same order as the badges.
    execute(QStringLiteral("UPDATE sale_items SET item_status = 'ready' WHERE sale_id = '%1'").arg(id));
    scope[salesRepositoryProvider]
        .read()
        ->addItemsToOpenOrder(false, businessId, {{burger, QStringLiteral("Burger"), 5.00, 2}}, id,
                              session.staff->id)
        .waitForFinished();
    const auto screen = show(id);
    EXPECT_EQ(texts(screen.get(), "saleLineStatusCount"), (QStringList{"2\u00D7", "1\u00D7"}));
    QStringList statuses;
    for (auto* badge : screen->findChildren<KitchenStatusBadge*>())
        statuses << badge->status();
    EXPECT_EQ(statuses, (QStringList{"new", "ready"}));
}

TEST_F(SaleDetailScreenTest, CashierMayAddItemsButSeesNoPencilOrRefund) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    // The cashier signs in after the admin has placed the order. Actions that are not allowed must
    // not exist at all: findChild() also finds hidden buttons, so merely hiding the pencil would
    // fail here.
    session.staff = addStaff(businessId, QStringLiteral("Cyril"), QStringLiteral("2468"));
    const auto screen = show(id);
    EXPECT_NE(screen->findChild<QAbstractButton*>("saleAddItems"), nullptr);
    EXPECT_EQ(screen->findChild<QAbstractButton*>("saleLineEdit"), nullptr);
    EXPECT_NE(screen->findChild<QAbstractButton*>("saleClearBalance"), nullptr);
    EXPECT_EQ(screen->findChild<QAbstractButton*>("saleRefund"), nullptr);
}

TEST_F(SaleDetailScreenTest, OneItemOrderCannotRemoveItsLine) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    const auto screen = show(id);
    QTest::mouseClick(screen->findChild<QAbstractButton*>("saleLineEdit"), Qt::LeftButton);
    QWidget* dialog = nullptr;
    // The dialog is searched for under the page, and the assignment inside the condition keeps the
    // pointer; null counts as not there yet. The other dialog waits below work the same way.
    ASSERT_TRUE(waitUntil([&] { return (dialog = screen->findChild<QWidget*>("editOrderItemDialog")); }));
    EXPECT_FALSE(dialog->findChild<QAbstractButton*>("editOrderItemRemove")->isEnabled());
    EXPECT_NE(dialog->findChild<QLabel*>("editOrderItemLastHint"), nullptr);
    // 0 and Save keeps the dialog open without writing.
    auto* field = dialog->findChild<QLineEdit*>("editOrderItemQuantity");
    field->setText(QStringLiteral("0"));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("editOrderItemSave"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
}

// One typed quantity and its expected outcome. A row with stored set has to type 10, since the
// test waits for that quantity; otherwise the line must keep its 1. error is separate because zero
// is refused without a message.
struct PlacedQuantityCase {
    const char* name;
    double price;
    const char* typed;
    bool stored;
    bool error;             // "Invalid" under the field
    bool wedge = false;     // typed key by key and ended with Return, as a person or a scanner does
    bool otherItem = false; // the order holds another line, so "Remove line" is there to press
};

class PlacedQuantities : public SaleDetailScreenTest,
                         public ::testing::WithParamInterface<PlacedQuantityCase> {};

// A quantity that would take the line or the order past the amount bound is
// refused in the dialog, with the field's own error, and never stored;
// Return does what Save does, never what "Remove line" does.
TEST_P(PlacedQuantities, AreTakenOnlyWithinTheAmountBound) {
    const PlacedQuantityCase& c = GetParam();
    // Without stock tracking the platter cannot be refused for short stock, which leaves the
    // amount as the reason.
    const QString platter =
        addProduct({.name = QStringLiteral("Platter"), .price = c.price, .tracksStock = false});
    QList<CartLine> lines{{platter, QStringLiteral("Platter"), c.price, 1}};
    if (c.otherItem) lines.append({fries, QStringLiteral("Fries"), 2.00, 1});
    const QString id = order(lines);
    // Reads the stored quantity straight from the table, not from the page. The product is part of
    // the condition because the order may also hold fries.
    const auto platterQuantity = [&] {
        return db()
            .customSelect(QStringLiteral("SELECT quantity FROM sale_items "
                                         "WHERE sale_id = ? AND product_id = ?"),
                          {id, platter})
            .result()
            .value(0)
            .value(QStringLiteral("quantity"))
            .toLongLong();
    };
    const auto screen = show(id);
    QAbstractButton* edit = nullptr;
    // With two lines there are two edit buttons, so the one inside the Platter tile is picked.
    for (auto* tile : screen->findChildren<QWidget*>("saleLineTile"))
        if (texts(tile, "saleLineName") == QStringList{"Platter"})
            edit = tile->findChild<QAbstractButton*>("saleLineEdit");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = screen->findChild<QWidget*>("editOrderItemDialog")); }));
    auto* error = dialog->findChild<AppInlineErrorText*>("editOrderItemQuantityError");
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isVisibleTo(dialog));
    auto* field = dialog->findChild<QLineEdit*>("editOrderItemQuantity");
    // The typed path empties the field of its present quantity, then sends single key events and
    // Return, so the dialog's handling of Return is tried. The other path sets the text whole and
    // clicks Save.
    if (c.wedge) {
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        field->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("editOrderItemSave"), Qt::LeftButton);
    }
    if (c.stored) {
        EXPECT_TRUE(waitUntil([&] { return platterQuantity() == 10; }));
        EXPECT_EQ(screen->findChild<QWidget*>("removeOrderItemDialog"), nullptr);
        return;
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(error->isVisibleTo(dialog), c.error);
    // The message is set even in the silent zero case; what differs between the cases is whether
    // it is visible.
    EXPECT_EQ(error->message(), "Invalid");
    // A short wait gives a wrong write or a removal dialog time to turn up before both are ruled
    // out.
    QTest::qWait(20);
    EXPECT_EQ(screen->findChild<QWidget*>("removeOrderItemDialog"), nullptr);
    EXPECT_EQ(platterQuantity(), 1);
}

// Ten platters at 100,000,000,000.00 come to 1,000,000,000,000.00 and are stored, while eleven
// come to 1,100,000,000,000.00 and are refused, so the bound lies between, the first sum included.
// The barcode row is 4006381333931 × 0.50, about two trillion, and 44118184066589 × 2.04 is about
// ninety trillion. Twenty nines do not fit a 64-bit integer. The empty first argument leaves out
// the suite prefix, and the lambda uses the case name as test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    , PlacedQuantities,
    ::testing::Values(PlacedQuantityCase{"UpToTheBound", 100'000'000'000.00, "10", true, false},
                      PlacedQuantityCase{"OneUnitPastTheBound", 100'000'000'000.00, "11", false, true},
                      PlacedQuantityCase{"TheTestersQuantity", 2.04, "44118184066589", false, true},
                      PlacedQuantityCase{"TooManyDigitsToRead", 2.04, "99999999999999999999", false, true},
                      PlacedQuantityCase{"ZeroStaysSilent", 2.04, "0", false, false},
                      PlacedQuantityCase{"AScannedBarcode", 0.50, "4006381333931", false, true, true},
                      PlacedQuantityCase{"ReturnWithinTheBound", 2.04, "10", true, false, true, true},
                      PlacedQuantityCase{"ReturnPastTheBound", 2.04, "44118184066589", false, true, true,
                                         true},
                      PlacedQuantityCase{"ReturnOnZero", 2.04, "0", false, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaleDetailScreenTest, ALineOfTwoPlacedItemsAsksWhichToEdit) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    // The two burger batches are separate rows behind one displayed line, so a click on its pencil
    // has to ask which row is meant.
    scope[salesRepositoryProvider]
        .read()
        ->addItemsToOpenOrder(false, businessId, {{burger, QStringLiteral("Burger"), 5.00, 2}}, id,
                              session.staff->id)
        .waitForFinished();
    const auto screen = show(id);
    QTest::mouseClick(screen->findChild<QAbstractButton*>("saleLineEdit"), Qt::LeftButton);
    QWidget* chooser = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chooser = screen->findChild<QWidget*>("chooseOrderItemDialog")); }));
    const auto options = chooser->findChildren<QAbstractButton*>("chooseOrderItem");
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0]->text(), QStringLiteral("1 \u00D7 Burger"));
    EXPECT_EQ(options[1]->text(), QStringLiteral("2 \u00D7 Burger"));
    QTest::mouseClick(options[1], Qt::LeftButton);
    QWidget* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = screen->findChild<QWidget*>("editOrderItemDialog")); }));
    // The chosen second option held 2, so a 2 here shows that the editor got that row and not the
    // first.
    EXPECT_EQ(editor->findChild<QLineEdit*>("editOrderItemQuantity")->text(), "2");
}

// A Latin product name starts where the page reads from, away from its line total.
TEST_F(SaleDetailScreenTest, ALineStartsItsNameWhereThePageReadsFrom) {
    const QString id = sellFriesForCash();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        // The page is built by hand and not with show(), since the direction is set before it is
        // first shown.
        auto screen = std::make_unique<SaleDetailScreen>(scope, session, id);
        screen->setLayoutDirection(direction);
        screen->resize(1000, 800);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLabel*>("saleLineName") != nullptr; }));
        QCoreApplication::processEvents();
        auto* name = screen->findChild<QLabel*>("saleLineName");
        auto* total = screen->findChild<QLabel*>("saleLineTotal");
        ASSERT_TRUE(name && total);
        for (QLabel* label : {name, screen->findChild<QLabel*>("saleLineDetail")}) {
            // inkColumns() gives the first and last painted column, and first beyond last means an
            // empty label. Both directions allow two blank columns: ink starts at column 2 or
            // before from the left, and for a label 200 wide it ends at column 197 or later, where
            // 199 is the edge.
            const auto [first, last] = inkColumns(label);
            ASSERT_LE(first, last) << label->objectName().toStdString() << " shows nothing";
            if (direction == Qt::LeftToRight)
                EXPECT_LE(first, 2) << label->objectName().toStdString();
            else
                EXPECT_GE(last, label->width() - 3) << label->objectName().toStdString();
        }
        // Label positions are relative to their parents, so both are mapped to the page before
        // they are compared.
        const int nameX = name->mapTo(screen.get(), QPoint()).x();
        const int totalX = total->mapTo(screen.get(), QPoint()).x();
        if (direction == Qt::LeftToRight)
            EXPECT_LT(nameX, totalX);
        else
            EXPECT_GT(nameX, totalX);
    }
}

TEST_F(SaleDetailScreenTest, OneSplitShowsNoSplitsSection) {
    const QString id = sellFriesForCash();
    const auto screen = show(id);
    EXPECT_EQ(screen->findChild<QWidget*>("salePaymentSplits"), nullptr);
    EXPECT_NE(screen->findChild<QAbstractButton*>("saleRefund"), nullptr);
}

// Another terminal lowered the line from 3 to 2 and the kitchen started it,
// then closed the order. The rows arrive as a pull writes them: raw SQL, then
// the tables announced.
TEST_F(SaleDetailScreenTest, AnOpenPageFollowsPulledChangesAndPaysWhatIsNowOwed) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 3}});
    const auto screen = show(id);
    // Demands exactly one visible label with that name, so a stale second copy left by a rebuild
    // would fail too.
    auto shows = [&](const char* name, const QString& text) {
        const QStringList shown = texts(screen.get(), name);
        return shown.size() == 1 && shown.first().contains(text);
    };
    EXPECT_TRUE(shows("saleHeroTotal", "15.00"))
        << texts(screen.get(), "saleHeroTotal").join('|').toStdString();
    EXPECT_TRUE(shows("saleLineDetail", "3 \u00D7"));
    // Amounts are stored in cents, so 1000 stands for two burgers at 5.00. Raw SQL passes by the
    // repository, so the line total and the totals of the sale have to be written to agree with
    // the new quantity.
    for (const char* sql :
         {"UPDATE sale_items SET quantity = 2, total = 1000, item_status = 'preparing' WHERE sale_id = '%1'",
          "UPDATE sales SET total_amount = 1000, final_amount = 1000, balance_amount = 1000 WHERE id = '%1'"})
        execute(QString::fromLatin1(sql).arg(id));
    // The page learns of the raw writes from this call, which therefore comes after the last
    // statement.
    db().notifyTablesChanged({QStringLiteral("sales"), QStringLiteral("sale_items")});
    EXPECT_TRUE(waitUntil([&] {
        return shows("saleHeroTotal", "10.00") && shows("saleLineDetail", "2 \u00D7");
    })) << texts(screen.get(), "saleHeroTotal").join('|').toStdString();
    QStringList statuses;
    for (auto* badge : screen->findChildren<KitchenStatusBadge*>())
        statuses << badge->status();
    EXPECT_EQ(statuses, QStringList{"preparing"});

    // "Pay and close order" offers what is owed now, and that is what it takes.
    QTest::mouseClick(screen->findChild<QAbstractButton*>("saleClearBalance"), Qt::LeftButton);
    ClearBalanceDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = screen->findChild<ClearBalanceDialog*>()); }));
    // The dialog is submitted as it opened, so the amount it fills in by itself is what gets paid.
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !screen->controller().isOpen(); }))
        << (AppSnackBar::current() ? AppSnackBar::current()->message().toStdString() : "");
    const auto splits = scope[salesRepositoryProvider].read()->getPaymentSplitsForSale(id).result();
    ASSERT_EQ(splits.size(), 1);
    EXPECT_DOUBLE_EQ(splits.first().amount, 10.00);
    const auto sale = scope[salesRepositoryProvider].read()->getSaleById(id).result();
    ASSERT_TRUE(sale.has_value());
    EXPECT_DOUBLE_EQ(sale->paidAmount, 10.00);
}

// "Pay and close order" left open while another terminal changes the order
// offers what is owed now: it never takes the amount it opened with, and an
// order closed or gone elsewhere closes it without a payment.
TEST_F(SaleDetailScreenTest, AnOpenPayDialogFollowsTheOrderUnderIt) {
    struct Case {
        const char* name;
        bool split; // the cashier split the payment before the change came
        QStringList change;
        QString shown; // what the dialog shows after it, empty once it closed
    };
    const QStringList lowered{
        "UPDATE sale_items SET quantity = 2, total = 1000 WHERE sale_id = '%1'",
        "UPDATE sales SET total_amount = 1000, final_amount = 1000, balance_amount = 1000 WHERE id = '%1'"};
    // The sale id takes the place of every %1, so the split gets an id of its own for each order.
    const QStringList closed{"INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) VALUES "
                             "('x%1', '%1', 'Card', 1500)",
                             "UPDATE sales SET order_status = 'closed', payment_status = 'paid', paid_amount "
                             "= 1500, balance_amount "
                             "= 0, payment_method = 'Card' WHERE id = '%1'"};
    const QStringList gone{"DELETE FROM sale_items WHERE sale_id = '%1'",
                           "DELETE FROM sales WHERE id = '%1'"};
    // Four orders of three burgers ask for twelve from a stock of ten. order() passes
    // blockSaleWhenOutOfStock as false, so the last one is still placed.
    for (const Case& c :
         {Case{"lowered", false, lowered, "10.00"}, Case{"lowered, split", true, lowered, "10.00"},
          Case{"closed elsewhere", false, closed, ""}, Case{"gone", false, gone, ""}}) {
        SCOPED_TRACE(c.name);
        const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 3}});
        const auto screen = show(id);
        QTest::mouseClick(screen->findChild<QAbstractButton*>("saleClearBalance"), Qt::LeftButton);
        // Closing may delete the dialog, so a QPointer is used, which then turns null; a plain
        // pointer would dangle in the wait for its end.
        QPointer<ClearBalanceDialog> dialog;
        ASSERT_TRUE(waitUntil([&] { return (dialog = screen->findChild<ClearBalanceDialog*>()); }));
        ASSERT_TRUE(dialog->findChild<QLabel*>("balanceAmount")->text().contains("15.00"));
        if (c.split) {
            dialog->payment().setSplitMode(true);
            dialog->refresh();
        }
        for (const QString& sql : c.change)
            execute(sql.arg(id));
        db().notifyTablesChanged(
            {QStringLiteral("sales"), QStringLiteral("sale_items"), QStringLiteral("sale_payment_splits")});
        const auto splits = [&] {
            return scope[salesRepositoryProvider].read()->getPaymentSplitsForSale(id).result();
        };
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
            QTest::qWait(50);
            // The order closed elsewhere has the one split its SQL inserted and the deleted order
            // has none; a second would be a payment made by the dialog.
            EXPECT_LE(splits().size(), 1) << "the dialog paid nothing";
            continue;
        }
        ASSERT_TRUE(waitUntil([&] {
            return dialog->findChild<QLabel*>("balanceAmount")->text().contains(c.shown);
        })) << dialog->findChild<QLabel*>("balanceAmount")->text().toStdString();
        if (c.split) {
            // The lines typed for 15.00 pay nothing until they add up to 10.00.
            dialog->submit();
            QTest::qWait(50);
            ASSERT_TRUE(dialog->isVisible());
            EXPECT_TRUE(splits().isEmpty());
            // balanceLastLine() brings the split lines in step with the new amount, after which
            // the same submit goes through.
            dialog->payment().balanceLastLine();
        }
        dialog->submit();
        ASSERT_TRUE(waitUntil([&] { return !screen->controller().isOpen(); }))
            << (AppSnackBar::current() ? AppSnackBar::current()->message().toStdString() : "");
        // A split payment may be stored as several rows, so their sum is compared.
        double paid = 0;
        for (const auto& split : splits())
            paid += split.amount;
        EXPECT_DOUBLE_EQ(paid, 10.00);
    }
}

TEST_F(SaleDetailScreenTest, AnOpenPageLosesItsOrderActionsWhenThePullClosesIt) {
    const QString id =
        order({{burger, QStringLiteral("Burger"), 5.00, 2}, {fries, QStringLiteral("Fries"), 2.00, 1}});
    const auto screen = show(id);
    // The actions are asserted first, so that finding none of them later means that closing the
    // order removed them.
    ASSERT_NE(screen->findChild<QAbstractButton*>("saleClearBalance"), nullptr);
    ASSERT_NE(screen->findChild<QAbstractButton*>("saleLineEdit"), nullptr);
    ASSERT_NE(screen->findChild<QAbstractButton*>("saleAddItems"), nullptr);
    for (const char* sql :
         {"INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) VALUES ('elsewhere', '%1', "
          "'Card', 1200)",
          "UPDATE sales SET order_status = 'closed', payment_status = 'paid', paid_amount = 1200, "
          "balance_amount = 0, payment_method = 'Card' WHERE id = '%1'"})
        execute(QString::fromLatin1(sql).arg(id));
    db().notifyTablesChanged({QStringLiteral("sales"), QStringLiteral("sale_payment_splits")});
    EXPECT_TRUE(waitUntil([&] { return !screen->controller().isOpen(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->findChild<QAbstractButton*>("saleClearBalance"), nullptr);
    EXPECT_EQ(screen->findChild<QAbstractButton*>("saleLineEdit"), nullptr);
    EXPECT_EQ(screen->findChild<QAbstractButton*>("saleAddItems"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("saleBalanceSection"), nullptr);
    EXPECT_NE(screen->findChild<QAbstractButton*>("salePrint"), nullptr) << "the receipt still prints";
}

TEST_F(SaleDetailScreenTest, AnOpenPageWhoseOrderIsGoneSaysSoInsteadOfOfferingIt) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    const auto screen = show(id);
    for (const char* sql :
         {"DELETE FROM sale_items WHERE sale_id = '%1'", "DELETE FROM sales WHERE id = '%1'"})
        execute(QString::fromLatin1(sql).arg(id));
    db().notifyTablesChanged({QStringLiteral("sales"), QStringLiteral("sale_items")});
    // show() had loaded the order, so the error has to appear on a page that was already filled.
    // Its visibility is checked as well, since findChild() would also return a hidden panel.
    AppErrorPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = screen->findChild<AppErrorPanel*>("saleDetailError")); }));
    EXPECT_TRUE(panel->isVisibleTo(screen.get()));
    EXPECT_EQ(panel->message(), "Sale not found");
}

TEST_F(SaleDetailScreenTest, ClearBalanceSaysSuccessOnlyWhenSomethingWasPaid) {
    struct Case {
        const char* name;
        bool paidElsewhere; // another terminal paid it while this page was open
        QString toast;
    };
    const auto sales = scope[salesRepositoryProvider].read();
    // Each case sells five fries, so the two use up the stock of ten. Blocking is on for these
    // sales, and a further case would need more stock in SetUp().
    for (const Case& c :
         {Case{"still owed", false, "Balance cleared successfully."}, Case{"paid meanwhile", true, ""}}) {
        SCOPED_TRACE(c.name);
        const QString id = sales
                               ->completeSale({.businessId = businessId,
                                               .blockSaleWhenOutOfStock = true,
                                               .lines = {{fries, QStringLiteral("Fries"), 2.00, 5}},
                                               .payments = {{QStringLiteral("Credit"), 10.00, true}},
                                               .paidAmount = 0,
                                               .saleType = QStringLiteral("credit"),
                                               .customerId = std::nullopt,
                                               .userId = session.staff->id})
                               .result();
        const auto screen = show(id);
        // The repository is called directly and the click follows at once, so the page may still
        // offer a balance that is already paid.
        if (c.paidElsewhere)
            sales->clearBalance(businessId, {{QStringLiteral("Card"), 10.00}}, id, session.staff->id)
                .waitForFinished();
        QTest::mouseClick(screen->findChild<QAbstractButton*>("saleClearBalance"), Qt::LeftButton);
        ClearBalanceDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = screen->findChild<ClearBalanceDialog*>()); }));
        dialog->submit();
        // The balance can vanish while the operation is still running, so both conditions are
        // awaited before the toast is read.
        ASSERT_TRUE(waitUntil(
            [&] { return !screen->controller().balanceRunning() && !screen->controller().balanceShown(); }));
        const AppToast* toast = AppSnackBar::current();
        // No toast becomes a null QString, which equals the empty string expected for the second
        // case.
        EXPECT_EQ(toast ? toast->message() : QString(), c.toast);
        EXPECT_EQ(sales->getPaymentSplitsForSale(id).result().size(), 1); // one payment, not two
    }
}

} // namespace

} // namespace quorvane::test
