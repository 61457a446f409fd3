/*
 * Runs the payment method editor against the real repository and the fixture's database, so a test
 * covers permission check, validation, storage and user message together. Each editor call is
 * waited for to its end. The tests then compare its bool result, the notice the editor emitted and
 * the active names read back from the database.
 */
#include "features/payments/presentation/payment_method_editor.h"

#include "core/database/daos/payment_method_dao.h"
#include "features/catalogue_fixture.h"
#include "features/payments/data/payment_method_repository_impl.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class PaymentMethodEditorTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Every test starts from the seeded pair Cash and Card, in that order; the wait makes sure
        // both rows exist before the editor is used.
        db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
        staff = StaffEntity{QStringLiteral("a1"), businessId, QStringLiteral("Ada"), StaffRole::admin};
        // The staff callback reads the fixture's field at each call, so a test can change the role
        // or business after construction and the same editor sees it.
        editor = std::make_unique<PaymentMethodEditor>(
            PaymentMethodEditor::Dependencies{
                [this] { return std::make_shared<PaymentMethodRepositoryImpl>(*db); },
                [this] { return staff; },
                businessId,
            },
            AppLocalizations(AppLanguage::en));
        QObject::connect(editor.get(), &PaymentMethodEditor::notice, editor.get(),
                         [this](AppSnackKind kind, const QString& message) {
                             notices.append({kind, message});
                         });
    }

    QList<PaymentMethodEntity> active() {
        return PaymentMethodRepositoryImpl(*db).listActiveForBusiness(businessId).result();
    }
    QStringList names() {
        QStringList list;
        for (const PaymentMethodEntity& m : active())
            list.append(m.name);
        return list;
    }
    // The lookup is case-sensitive and reads the database afresh. A missing name marks the test as
    // failed, yet still returns a default entity so the caller can go on.
    PaymentMethodEntity method(const QString& name) {
        for (const PaymentMethodEntity& m : active())
            if (m.name == name) return m;
        ADD_FAILURE() << "no method " << name.toStdString();
        return {};
    }
    bool add(const char* name) { return QCoro::waitFor(editor->add(QString::fromUtf8(name))); }
    bool remove(const char* name) { return QCoro::waitFor(editor->remove(method(QString::fromUtf8(name)))); }

    std::optional<StaffEntity> staff;
    std::unique_ptr<PaymentMethodEditor> editor;
    QList<std::pair<AppSnackKind, QString>> notices;
};

TEST_F(PaymentMethodEditorTest, ADuplicateNameIsRefusedOnlyWhileTheOtherIsActive) {
    ASSERT_EQ(names(), (QStringList{"Cash", "Card"}));
    // Trimmed and compared without case, " card " equals the active "Card".
    EXPECT_FALSE(add(" card "));
    EXPECT_EQ(notices.last(),
              std::make_pair(AppSnackKind::error,
                             QStringLiteral("A payment method with this name already exists")));
    EXPECT_TRUE(remove("Card"));
    EXPECT_EQ(notices.last().second, "Payment method removed");
    EXPECT_TRUE(add("card"));
    EXPECT_EQ(notices.last().second, "Payment method added");
    EXPECT_EQ(names(), (QStringList{"Cash", "card"}));

    // Renaming to its own name in another case is allowed, to another's is not.
    EXPECT_TRUE(QCoro::waitFor(editor->rename(method("card"), "Card")));
    EXPECT_EQ(notices.last().second, "Saved");
    // The lookup needs the new spelling "Card", because the rename just before has replaced
    // "card".
    EXPECT_FALSE(QCoro::waitFor(editor->rename(method("Card"), "CASH")));
    EXPECT_EQ(names(), (QStringList{"Cash", "Card"}));
}

TEST_F(PaymentMethodEditorTest, TheLastMethodStays) {
    // Two methods are seeded, so the first removal leaves one and the second would leave none.
    EXPECT_TRUE(remove("Cash"));
    EXPECT_FALSE(remove("Card"));
    EXPECT_EQ(notices.last(),
              std::make_pair(AppSnackKind::error, QStringLiteral("Keep at least one payment method")));
    EXPECT_EQ(names(), QStringList{"Card"});
}

TEST_F(PaymentMethodEditorTest, OnlyAnAdministratorOfThisBusinessMayChangeMethods) {
    const QString refusal = AppLocalizations(AppLanguage::en).onlyAdministratorsCanManageStoreSettings();
    const PaymentMethodEntity card = method(QStringLiteral("Card"));
    for (const StaffRole role :
         {StaffRole::manager, StaffRole::cashier, StaffRole::waiter, StaffRole::kitchen}) {
        staff->role = role;
        // Starting from an empty list makes the count of 3 below mean one notice each for add,
        // rename and remove under this role.
        notices.clear();
        EXPECT_FALSE(add("Voucher"));
        EXPECT_FALSE(QCoro::waitFor(editor->rename(card, "Tap")));
        EXPECT_FALSE(QCoro::waitFor(editor->remove(card)));
        ASSERT_EQ(notices.size(), 3);
        for (const auto& notice : notices)
            EXPECT_EQ(notice.second, refusal);
    }
    // With the admin role restored, the next refusal can come only from the business mismatch.
    staff->role = StaffRole::admin;
    staff->businessId = QStringLiteral("another-business");
    EXPECT_FALSE(add("Voucher"));
    staff.reset();
    EXPECT_FALSE(add("Voucher"));
    // Twelve refused calls in the loop and two after it have left the seeded list as it was.
    EXPECT_EQ(names(), (QStringList{"Cash", "Card"}));
}

} // namespace
