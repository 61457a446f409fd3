/*
 * Checks how sale numbers are formed and which device a terminal numbers its sales with. The first
 * part tests the pure functions for the next free device code and the number format. The rest
 * arranges device rows, preferences, a restore mark or a sync cursor, then makes a sale and reads
 * the device from its number. A remembered device is kept in the preference store under a key for
 * its business, so several tests compare that entry with the device id of the stored sale.
 */
#include "core/database/daos/sync_dao.h"
#include "sale_fixture.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// One row holds the codes already taken and the code that must come next.
struct CodeCase {
    const char* name;
    QStringList codes;
    const char* next;
};

class NextDeviceCode : public ::testing::TestWithParam<CodeCase> {};

// Needs no database, because the function works only on the list of codes it is given.
TEST_P(NextDeviceCode, TakesTheLowestFreeNumber) {
    EXPECT_EQ(sale_numbering::nextDeviceCode(GetParam().codes), GetParam().next);
}

// Codes are trimmed, compared without regard to case and read as numbers, so " t2 " takes 2 and
// "T04" takes 4, which leaves T3 free. Codes that do not give a positive number take nothing: "T0"
// and "T-1" are ignored, but "T+1" reads as 1. The twenty-digit code does not fit in 64 bits and
// is skipped, not treated as an error.
const CodeCase kCodeCases[] = {
    {"NoCodes", {}, "T1"},
    {"GapIsFilled", {"T1", "T2", "T4"}, "T3"},
    {"FirstNumberFree", {"T2"}, "T1"},
    {"CaseBlanksAndLeadingZeros", {"T1", " t2 ", "T04"}, "T3"},
    {"OtherFormsIgnored", {"POS", "T0", "T", "T1x", "TT1", "T-1"}, "T1"},
    {"PlusSignAllowed", {"T+1"}, "T2"},
    {"HugeNumberIgnored", {"T1", "T99999999999999999999"}, "T2"},
};
INSTANTIATE_TEST_SUITE_P(, NextDeviceCode, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaleNumberFormat, PadsToFiveDigitsAndWritesLongerSequencesWhole) {
    // The code is trimmed and put in upper case before it goes into the number, so a carelessly
    // typed code cannot start a second series.
    EXPECT_EQ(sale_numbering::formatSaleNumber(QStringLiteral(" t1 "), 42), "QV-T1-00042");
    EXPECT_EQ(sale_numbering::formatSaleNumber(QStringLiteral("T12"), 1), "QV-T12-00001");
    EXPECT_EQ(sale_numbering::formatSaleNumber(QStringLiteral("T1"), 99999), "QV-T1-99999");
    EXPECT_EQ(sale_numbering::formatSaleNumber(QStringLiteral("T1"), 100000), "QV-T1-100000");
    EXPECT_EQ(numberingDevicePreferenceKey(QStringLiteral("b1")), "quorvane_numbering_device_b1");
    EXPECT_EQ(restoredBusinessPreferenceKey(QStringLiteral("b1")), "quorvane_restored_business_b1");
}

class DeviceChoiceTest : public SaleDaoTest {
protected:
    // The creation time is a parameter because the oldest device is the one adopted when none is
    // remembered. This writes only the row and does not touch the remembered id.
    QString insertDevice(const QString& code, const QDateTime& createdAt, const QString& owner = {}) {
        const QString id = generateUuid();
        auto device = BusinessDevicesCompanion::insert(owner.isEmpty() ? businessId : owner, code, createdAt);
        device.id = id;
        db->businessDevices().insert(device).waitForFinished();
        return id;
    }
    QString rememberedDevice() {
        // A missing entry comes back as an empty string, which never equals a generated id.
        return preferences.getString(numberingDevicePreferenceKey(businessId)).value_or(QString());
    }

    QString product;
    void SetUp() override {
        SaleDaoTest::SetUp();
        // Runs after the base SetUp, since the product needs businessId. With stock untracked, a
        // test can sell it as often as it likes and only numbering matters.
        product = insertProduct({.stock = 0, .tracksStock = false});
    }
    Sale sellOne() { return sale(sell({{product, 1, 2.50}})); }
};

TEST_F(DeviceChoiceTest, FirstSaleCreatesT1AndRemembersIt) {
    const Sale first = sellOne();
    EXPECT_EQ(first.deviceCode, "T1");
    EXPECT_EQ(first.deviceSequence, 1);
    const QList<BusinessDevice> devices = db->businessDevices().select().result();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].id, first.deviceId);
    EXPECT_EQ(devices[0].businessId, businessId);
    EXPECT_EQ(devices[0].syncStatus, "pending");
    // The id goes into the preferences as well as the sale, and this is what makes the second sale
    // reuse the device.
    EXPECT_EQ(rememberedDevice(), first.deviceId);

    const Sale second = sellOne();
    EXPECT_EQ(second.deviceId, first.deviceId);
    EXPECT_EQ(second.saleNumber, "QV-T1-00002");
}

// Losing the preferences alone must not start a new series. The sequence comes from the stored
// sales, so after two sales the adopted T1 goes on with 3.
TEST_F(DeviceChoiceTest, ClearedPreferenceAdoptsTheOldestDeviceAndContinuesItsSequence) {
    sellOne();
    sellOne();
    const QString t1 = rememberedDevice();
    insertDevice(QStringLiteral("T2"), clock.now().addSecs(60)); // synced from another terminal
    preferences.values.clear();

    const Sale third = sellOne();
    EXPECT_EQ(third.deviceId, t1);
    EXPECT_EQ(third.saleNumber, "QV-T1-00003");
    EXPECT_EQ(rememberedDevice(), t1);
}

// The rows alone would look like the previous case, where the oldest device is adopted. The
// restore mark changes that: T1 and T2 may still be in use elsewhere, so this terminal takes the
// free code T3 and starts at 1.
TEST_F(DeviceChoiceTest, RestoredBusinessNumbersWithANewDeviceOfItsOwn) {
    insertDevice(QStringLiteral("T1"), clock.now().addDays(-2));
    insertDevice(QStringLiteral("T2"), clock.now().addDays(-1));
    db->markBusinessAsRestoredLocally(businessId);
    EXPECT_EQ(preferences.getBool(restoredBusinessPreferenceKey(businessId)), true);

    const Sale first = sellOne();
    EXPECT_EQ(first.saleNumber, "QV-T3-00001");
    EXPECT_EQ(rememberedDevice(), first.deviceId);
    EXPECT_EQ(sellOne().saleNumber, "QV-T3-00002");
}

TEST_F(DeviceChoiceTest, AFirstSaleAfterAPullNeverTakesADeviceItDidNotMake) {
    // Another terminal's device, pulled before this terminal ever sold.
    insertDevice(QStringLiteral("T1"), clock.now().addDays(-1));
    // A stored pull cursor shows that the business has been synced, so the T1 row may come from
    // another terminal. Without this step the sale would adopt T1 as the oldest device.
    db->run([this](SqlConnection& c) {
          db->syncDao().updatePullCursorForBusiness(c, businessId, 7, std::nullopt);
      }).waitForFinished();

    const Sale first = sellOne();
    EXPECT_EQ(first.saleNumber, "QV-T2-00001");
    EXPECT_EQ(rememberedDevice(), first.deviceId);
    EXPECT_EQ(sellOne().saleNumber, "QV-T2-00002");
}

// Stores a bool where an id is expected and a string where a bool is expected. Both must read as
// missing, and the sale must still go through.
TEST_F(DeviceChoiceTest, RememberedIdOfAnotherKindCountsAsAbsent) {
    preferences.setBool(numberingDevicePreferenceKey(businessId), true);
    preferences.setString(restoredBusinessPreferenceKey(businessId), QStringLiteral("yes"));
    EXPECT_EQ(sellOne().saleNumber, "QV-T1-00001");
}

TEST_F(DeviceChoiceTest, EnsureLocalDeviceReusesOrInsertsTheCodeAndRemembersIt) {
    const QString t3 = insertDevice(QStringLiteral("T3"), clock.now());
    // The code is trimmed and compared without regard to case, so " t3 " finds the T3 row, and the
    // count below confirms that no second one was added.
    const BusinessDevice found = db->ensureLocalBusinessDevice(businessId, QStringLiteral(" t3 ")).result();
    EXPECT_EQ(found.id, t3);
    EXPECT_EQ(rememberedDevice(), t3);
    EXPECT_EQ(count(QStringLiteral("business_devices")), 1);

    // No row has this code, so one is inserted in upper case. It replaces T3 as the remembered
    // device, and the next sale is numbered T4-00001.
    const BusinessDevice made = db->ensureLocalBusinessDevice(businessId, QStringLiteral("t4")).result();
    EXPECT_EQ(made.deviceCode, "T4");
    EXPECT_EQ(made.syncStatus, "pending");
    EXPECT_EQ(rememberedDevice(), made.id);
    const auto stored = db->businessDevices().select(QStringLiteral("id = ?"), {made.id}).result();
    ASSERT_EQ(stored.size(), 1);
    // Compares whole rows: the returned device must be equal to what was stored in every field,
    // not only in its id.
    EXPECT_EQ(stored[0], made);
    EXPECT_EQ(sellOne().saleNumber, "QV-T4-00001");
}

// A terminal that numbers with a device of its own keeps it when a server that
// lost its data names the code of another terminal's row.
TEST_F(DeviceChoiceTest, EnsureLocalDeviceKeepsTheOwnDeviceOverAnotherTerminalsRowOfTheCode) {
    sellOne();
    const QString own = rememberedDevice();
    insertDevice(QStringLiteral("T2"), clock.now().addDays(-1));
    // The returned id is that of T1 although T2 was asked for, so a caller cannot assume that the
    // result carries the requested code.
    EXPECT_EQ(db->ensureLocalBusinessDevice(businessId, QStringLiteral("T2")).result().id, own);
    EXPECT_EQ(rememberedDevice(), own);
    EXPECT_EQ(sellOne().saleNumber, "QV-T1-00002");
}

// Sales another terminal made under the same code, before the two met, hold
// numbers this device would give next.
TEST_F(DeviceChoiceTest, NumbersAnotherDeviceAlreadyGaveAreSteppedOver) {
    sellOne();
    for (const int sequence : {2, 3, 5}) {
        // The rows bear the code T1 but another device id, so this device's own highest sequence
        // stays at 1. A clash shows only in the sale number. The amounts are in hundredths: 250 is
        // 2.50.
        rawExecute(
            QStringLiteral("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, "
                           "created_at, device_id, device_code, device_sequence, sale_number) VALUES (?, ?, "
                           "250, 250, 'Cash', 0, 'other-terminal', 'T1', ?, ?)"),
            {generateUuid(), businessId, sequence, sale_numbering::formatSaleNumber("T1", sequence)});
    }
    const Sale fourth = sellOne();
    EXPECT_EQ(fourth.saleNumber, "QV-T1-00004");
    EXPECT_EQ(fourth.deviceSequence, 4);
    // Taken numbers are skipped one at a time and gaps are used: 1 is its own, 2 and 3 are taken,
    // so 4 comes next, and then 5 is taken, so 6 follows.
    EXPECT_EQ(sellOne().saleNumber, "QV-T1-00006");
}

TEST_F(DeviceChoiceTest, PreferredDeviceForSyncIsTheRememberedOneElseTheOldest) {
    EXPECT_FALSE(db->preferredBusinessDeviceForSync(businessId).result().has_value());
    // Asking for the sync device is a pure read. Creating one here would use up a code before the
    // terminal has sold anything.
    EXPECT_TRUE(preferences.values.isEmpty()); // creates and remembers nothing

    const QString oldest = insertDevice(QStringLiteral("T1"), clock.now().addDays(-1));
    const QString newer = insertDevice(QStringLiteral("T2"), clock.now());
    EXPECT_EQ(db->preferredBusinessDeviceForSync(businessId).result()->id, oldest);
    preferences.setString(numberingDevicePreferenceKey(businessId), newer);
    EXPECT_EQ(db->preferredBusinessDeviceForSync(businessId).result()->id, newer);
    // A remembered id with no matching row is treated like no id at all, so the answer falls back
    // to the oldest device.
    preferences.setString(numberingDevicePreferenceKey(businessId), QStringLiteral("gone"));
    EXPECT_EQ(db->preferredBusinessDeviceForSync(businessId).result()->id, oldest);
}

} // namespace
