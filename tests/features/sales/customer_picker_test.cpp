/*
 * Covers choosing a customer for a sale, from the plain filter function up to the picker sheet
 * working on stored data. The filter test needs no fixture. The others create a business, build a
 * selector row on the scope's providers, open the sheet from that row and read the outcome in two
 * places: the choices the row reports and the customers the provider lists. Storing is
 * asynchronous, so those tests wait for each outcome before checking it.
 */
#include "features/sales/presentation/customer_picker.h"

#include "core/widgets/app_bottom_sheet.h"
#include "features/customers/customers_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The name doubles as the id, so customers in one list need different names to have different ids.
CustomerEntity customer(const QString& name, std::optional<QString> phone = std::nullopt,
                        bool walkIn = false) {
    CustomerEntity c;
    c.id = name;
    c.name = name;
    c.phone = std::move(phone);
    c.isWalkIn = walkIn;
    return c;
}

// Keeps the order of the list, so comparing the result checks order as well as membership.
QStringList namesOf(const QList<CustomerEntity>& customers) {
    QStringList names;
    for (const CustomerEntity& c : customers)
        names << c.name;
    return names;
}

// A match may start anywhere: "555" finds both "555-0101" and "0555 222". An empty query keeps
// everyone, the walk-in customer included, in the given order.
TEST(CustomerFilter, MatchesNamesWhateverTheCaseAndPhonesAsStored) {
    const QList<CustomerEntity> customers{customer("Walk-In Customer", std::nullopt, true),
                                          customer("Anna", "555-0101"), customer("JOANNE"),
                                          customer("Bob", "0555 222"), customer("Cy", "AB-12")};
    const std::pair<const char*, QStringList> cases[] = {
        {"", {"Walk-In Customer", "Anna", "JOANNE", "Bob", "Cy"}},
        {"ann", {"Anna", "JOANNE"}},
        {"ANN", {"Anna", "JOANNE"}},
        {"555", {"Anna", "Bob"}},
        {" ann", {}}, // not trimmed
        {"ab", {}},   // the phone is not lower-cased
        {"AB", {}},   // the query is
        {"zzz", {}},
    };
    for (const auto& [query, names] : cases)
        EXPECT_EQ(namesOf(filterCustomers(customers, QString::fromUtf8(query))), names) << query;
}

class CustomerPickerTest : public AppScopeTest {
protected:
    void SetUp() override {
        businessId = addBusiness(QStringLiteral("Corner Shop")).businessId;
        window.resize(600, 800);
        window.show();
    }

    // The window is passed as parent and owns the row. Each choice lands in reported, with
    // "(none)" standing for no customer. The wait lets the customer list load before a sheet is
    // opened; if it times out, the test is marked failed but the row is still returned, since
    // ASSERT cannot be used in a function that returns a value.
    CustomerSelectorRow* makeRow() {
        auto* row = new CustomerSelectorRow(
            scope[customersForBusinessProvider], [this] { return scope[customerRepositoryProvider].read(); },
            clock, businessId, std::nullopt,
            [this](const std::optional<CustomerEntity>& c) {
                reported << (c ? c->name : QStringLiteral("(none)"));
            },
            &window);
        EXPECT_TRUE(waitUntil([&] {
            return scope[customersForBusinessProvider](businessId)->value().usableValue() != nullptr;
        }));
        return row;
    }

    // An empty result can also mean that the list has no value yet, so wait for an expected size
    // instead of reading once after a change.
    QList<CustomerEntity> stored() {
        return scope[customersForBusinessProvider](businessId)->value().valueOr({});
    }

    QWidget window;
    QString businessId;
    QStringList reported;
};

TEST_F(CustomerPickerTest, ChoosingTheWalkInCustomerReportsNone) {
    CustomerSelectorRow* row = makeRow();
    CustomerPickerSheet* sheet = row->openPicker();
    // With a single customer listed, the tile found by name below can only be the walk-in one.
    ASSERT_EQ(sheet->listedNames().size(), 1);
    auto* walkIn = sheet->findChild<QAbstractButton*>(QStringLiteral("customerTile"));
    ASSERT_NE(walkIn, nullptr);
    QTest::mouseClick(walkIn, Qt::LeftButton);
    EXPECT_EQ(reported, QStringList({"(none)"}));
}

TEST_F(CustomerPickerTest, QuickAddStoresTheTrimmedNameAndSelectsTheNewCustomer) {
    CustomerSelectorRow* row = makeRow();
    CustomerPickerSheet* sheet = row->openPicker();
    sheet->setQuickAddOpen(true);
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("customerQuickAddName"));
    auto* phone = sheet->findChild<QLineEdit*>(QStringLiteral("customerQuickAddPhone"));
    name->setText(QStringLiteral("   "));
    // A name of blanks only must not start a save; the stored count below confirms that nothing
    // was written.
    sheet->quickAdd();
    EXPECT_FALSE(sheet->isSaving());
    QCoreApplication::processEvents();
    EXPECT_EQ(stored().size(), 1); // the walk-in customer only

    // What was typed survives closing and opening the form.
    name->setText(QStringLiteral("  Dana Reyes "));
    phone->setText(QStringLiteral("   "));
    sheet->setQuickAddOpen(false);
    sheet->setQuickAddOpen(true);
    EXPECT_EQ(name->text(), "  Dana Reyes ");
    sheet->quickAdd();
    // The save is still running when quickAdd() returns, so the results are awaited.
    EXPECT_TRUE(sheet->isSaving());
    ASSERT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, QStringList({"Dana Reyes"}));
    // The report and the refreshed list are separate outcomes, so the list gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }));
    const CustomerEntity added = stored().value(1);
    EXPECT_EQ(added.name, "Dana Reyes");
    // A phone of blanks only is stored as no phone, not as an empty string.
    EXPECT_EQ(added.phone, std::nullopt);
    EXPECT_FALSE(added.isWalkIn);
    EXPECT_EQ(added.createdAt, clock.now());
}

} // namespace
