/*
 * Runs CustomerEditor against a real database and checks what it stores, what it refuses and what
 * it tells the user. Each test calls save or remove, blocks until the coroutine ends and reads the
 * table back through a repository. The fixture seeds one walk-in customer, so a table to which
 * nothing was added holds one row. The signed-in staff member is read through a lambda, which lets
 * a test sign out or change business between two calls.
 */
#include "features/customers/presentation/customer_editor.h"

#include "core/database/daos/customer_dao.h"
#include "features/catalogue_fixture.h"
#include "features/customers/data/customer_repository_impl.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class CustomerEditorTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Waits for the seed to finish, because the tests count rows and expect the walk-in to be
        // there from the start.
        db->async(&CustomerDao::seedWalkInForBusiness, businessId).waitForFinished();
        staff = StaffEntity{QStringLiteral("s1"), businessId, QStringLiteral("Cy"), StaffRole::cashier};
        // The editor gets functions instead of values, so it sees a new value of the staff member
        // when a test changes it after construction.
        editor = std::make_unique<CustomerEditor>(
            CustomerEditor::Dependencies{
                [this] { return std::make_shared<CustomerRepositoryImpl>(*db); },
                [this] { return staff; },
                [this] { return clock.now(); },
                businessId,
            },
            AppLocalizations(AppLanguage::en));
        // Collects each notice in order, so tests can check how many there were as well as their
        // kind and text.
        QObject::connect(editor.get(), &CustomerEditor::notice, editor.get(),
                         [this](AppSnackKind kind, const QString& message) {
                             notices.append({kind, message});
                         });
    }

    // Without an entity to edit, the form creates a new customer. waitFor keeps the event loop
    // running until the coroutine has its result.
    bool save(const CustomerForm& form, const std::optional<CustomerEntity>& editing = std::nullopt) {
        return QCoro::waitFor(editor->save(form, editing));
    }
    // The walk-in flag is sorted in descending order, so the walk-in comes first and
    // customers().first() can stand for it. The lookup is dereferenced unchecked, as each id was
    // read from the table just before.
    QList<CustomerEntity> customers() {
        QList<CustomerEntity> all;
        CustomerRepositoryImpl repository(*db);
        for (const SqlRow& row :
             rawSelect(QStringLiteral("SELECT id FROM customers ORDER BY is_walk_in DESC, name")))
            all.append(*repository.getById(row.value(0).toString()).result());
        return all;
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so an empty customer is returned
    // to let the caller go on.
    CustomerEntity named(const QString& name) {
        for (const CustomerEntity& c : customers())
            if (c.name == name) return c;
        ADD_FAILURE() << "no customer " << name.toStdString();
        return {};
    }

    std::optional<StaffEntity> staff;
    std::unique_ptr<CustomerEditor> editor;
    QList<std::pair<AppSnackKind, QString>> notices;
};

TEST_F(CustomerEditorTest, StoresTrimmedTextsAndBlankOptionalFieldsAsAbsent) {
    // The phone is a blank and the note is empty; both must end up absent, while the email only
    // loses its outer spaces.
    ASSERT_TRUE(save({"  Ada Lovelace ", " ", " a@b ", ""}));
    const CustomerEntity ada = named(QStringLiteral("Ada Lovelace"));
    EXPECT_FALSE(ada.phone);
    EXPECT_EQ(ada.email, "a@b");
    EXPECT_FALSE(ada.note);
    EXPECT_FALSE(ada.isWalkIn);
    EXPECT_EQ(ada.createdAt, clock.now());
    EXPECT_TRUE(editor->nameError().isEmpty());
    EXPECT_TRUE(notices.isEmpty()); // the live list shows it; no message

    // Editing keeps identity and creation time; clearing the phone stores none.
    ASSERT_TRUE(save({"Ada", "555", "", "vip"}, ada));
    CustomerEntity edited = named(QStringLiteral("Ada"));
    EXPECT_EQ(edited.id, ada.id);
    EXPECT_EQ(edited.createdAt, ada.createdAt);
    EXPECT_EQ(edited.phone, "555");
    // Blanking only the phone in a form filled from the stored customer shows that a cleared field
    // removes the old "555" instead of being skipped.
    CustomerForm form = customerFormFor(edited);
    EXPECT_EQ(form.note, "vip");
    form.phone = QStringLiteral("  ");
    ASSERT_TRUE(save(form, edited));
    EXPECT_FALSE(named(QStringLiteral("Ada")).phone);
}

TEST_F(CustomerEditorTest, ABlankNameIsRefusedAndNothingIsStored) {
    for (const char* name : {"", "   "}) {
        EXPECT_FALSE(save({QString::fromUtf8(name), "555", "", ""}));
        EXPECT_EQ(editor->nameError(), "Name is required");
    }
    EXPECT_EQ(customers().size(), 1); // the walk-in only
    // A good save must also clear the error that the refused ones left behind.
    EXPECT_TRUE(save({"Bo", "", "", ""}));
    EXPECT_TRUE(editor->nameError().isEmpty());
}

TEST_F(CustomerEditorTest, TheWalkInAndSignedOutCallsChangeNothing) {
    const CustomerEntity walkIn = customers().first();
    ASSERT_TRUE(walkIn.isWalkIn);
    // The walk-in can be neither renamed nor removed, even by a staff member of the right
    // business.
    EXPECT_FALSE(save({"Renamed", "", "", ""}, walkIn));
    EXPECT_FALSE(QCoro::waitFor(editor->remove(walkIn)));
    EXPECT_EQ(customers().first().name, walkIn.name);

    staff.reset();
    EXPECT_FALSE(save({"Bo", "", "", ""}));
    // This one is an admin, but of another business; the role does not make up for the mismatch.
    staff = StaffEntity{"s2", "another-business", "Xi", StaffRole::admin};
    EXPECT_FALSE(save({"Bo", "", "", ""}));
    EXPECT_EQ(customers().size(), 1);
    // Each refusal gives one notice: walk-in save, walk-in removal, save while signed out, and
    // save by foreign staff.
    EXPECT_EQ(notices.size(), 4);
}

TEST_F(CustomerEditorTest, DeletingACustomerKeepsTheirSalesWithNoCustomer) {
    ASSERT_TRUE(save({"Ada", "", "", ""}));
    const CustomerEntity ada = named(QStringLiteral("Ada"));
    auto sale = SalesCompanion::insert(businessId, 10.0, 10.0, "Cash", clock.now(), "device-1", "T1", 1,
                                       "QV-T1-00001");
    sale.id = QStringLiteral("sale-1");
    sale.customerId = std::optional<QString>(ada.id);
    db->sales().insert(sale).waitForFinished();

    ASSERT_TRUE(QCoro::waitFor(editor->remove(ada)));
    EXPECT_EQ(notices.last(), std::make_pair(AppSnackKind::success, QStringLiteral("Ada removed")));
    EXPECT_EQ(customers().size(), 1);
    const auto rows = rawSelect(QStringLiteral("SELECT customer_id FROM sales WHERE id = 'sale-1'"));
    // The sale itself must survive with its customer link set to NULL, so removing a customer does
    // not take sales out of the records.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].value(0).isNull());
}

TEST_F(CustomerEditorTest, AFailedWriteIsReportedAndNeverAsDone) {
    ASSERT_TRUE(save({"Ada", "", "", ""}));
    // Ada is read before the table is dropped, since she is needed for the removal and could not
    // be read afterwards.
    const CustomerEntity ada = named(QStringLiteral("Ada"));
    // With the table gone both writes fail in the database, after the editor's own checks have
    // passed.
    rawExecute(QStringLiteral("DROP TABLE customers"));
    EXPECT_FALSE(save({"Bo", "", "", ""}));
    // The busy flag has to be cleared on the failure path too, or the editor would go on reporting
    // a save in progress.
    EXPECT_FALSE(editor->isSaving());
    EXPECT_FALSE(QCoro::waitFor(editor->remove(ada)));
    // Storing Ada gave no notice, so these two are the failed save and the failed removal, in that
    // order.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[0].second.startsWith("Could not save customer: ")) << notices[0].second.toStdString();
    EXPECT_TRUE(notices[1].second.startsWith("Could not delete customer: "))
        << notices[1].second.toStdString();
}

} // namespace
