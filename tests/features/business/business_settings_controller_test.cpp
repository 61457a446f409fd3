/*
 * Checks the business settings form: stored numbers become field texts, and save() parses, limits
 * and validates the edits before it writes them. Switching sync on writes at once, while switching
 * it off waits for save(). The form reaches the repository, sync service, staff member, server
 * address, recovery dialog and logo storage through callbacks that the fixture supplies. Tests
 * call open(), edit through the setters, and then compare the stored record, the notices and the
 * calls noted by the fake sync service.
 */
#include "features/business/presentation/business_settings_controller.h"

#include "core/database/daos/sync_dao.h"
#include "core/utils/sync_codes.h"
#include "support/app_scope_fixture.h"

#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Notice = std::pair<AppSnackKind, QString>;

class BusinessSettingsControllerTest : public AppScopeTest {
protected:
    BusinessSettingsControllerTest()
        : AppScopeTest(AppConfig::retail(), {.fakeSync = true}) {}

    // Acts as the business's own administrator unless a test changes staff, because other people's
    // changes are refused.
    void SetUp() override {
        setup = addBusiness(QStringLiteral("Corner Shop"));
        staff = setup.admin;
    }

    std::shared_ptr<BusinessRepository> repository() { return scope[businessRepositoryProvider].read(); }
    BusinessEntity stored() { return repository()->getById(setup.businessId).result().value(); }
    // Changes the record without going through the form. Call it before open(), which hands the
    // controller the record as it is at that moment.
    void store(const std::function<void(BusinessEntity&)>& change) {
        BusinessEntity business = stored();
        change(business);
        repository()->update(business).waitForFinished();
    }

    // Replaces the previous controller, so references from an earlier open() are no longer valid.
    // The callbacks read staff and serverUrl when they are called, not when the form opens.
    BusinessSettingsController& open() {
        BusinessSettingsController::Dependencies deps;
        deps.repository = [this] { return repository(); };
        deps.sync = [this]() -> SyncService& { return sync; };
        deps.currentStaff = [this] { return staff; };
        deps.serverUrl = [this] { return serverUrl; };
        deps.showRecoveryCode = [this](QString code) -> QCoro::Task<void> {
            // What the user sees in the dialog, and what is stored by then.
            shownCodes << code;
            storedWhenShown = stored();
            co_return;
        };
        // Offers three outcomes: "huge.png" throws, "broken.png" gives an empty path, and any
        // other name gives a path, such as "business_logos/shop.png".
        deps.storeLogo = [](const QString& file) {
            if (file == QLatin1String("huge.png")) throw std::runtime_error("too large");
            return file == QLatin1String("broken.png") ? QString() : QStringLiteral("business_logos/") + file;
        };
        deps.clock = &clock;
        controller = std::make_unique<BusinessSettingsController>(std::move(deps), stored(),
                                                                  AppLocalizations(AppLanguage::en));
        // Connected once the controller exists, and with the controller as context, so the
        // connection ends when the next open() replaces it.
        QObject::connect(controller.get(), &BusinessSettingsController::notice, controller.get(),
                         [this](AppSnackKind kind, const QString& message) {
                             notices.append({kind, message});
                         });
        return *controller;
    }

    // Runs the event loop until the coroutine ends, and acts on the controller opened last.
    bool save() { return QCoro::waitFor(controller->save()); }
    void switchSync(bool on) { QCoro::waitFor(controller->setOnlineSync(on)); }
    PendingSyncCounts pending() {
        return db().async(&SyncDao::pendingSyncCountsForBusiness, setup.businessId).result();
    }
    // Gives sync tests a clean start; the final check proves that pending rows counted later come
    // from the action under test. If it fails, it leaves only this helper, not the calling test.
    void markEverythingSynced() {
        for (const QString& table : AppDatabase::syncMarkableTableNames())
            execute(QStringLiteral("UPDATE %1 SET sync_status = 'synced'").arg(table));
        ASSERT_EQ(pending().total, 0);
    }

    FirstBusinessSetupResult setup;
    // Empty means that nobody is signed in.
    std::optional<StaffEntity> staff;
    QString serverUrl = QStringLiteral("https://sync.example.com");
    QStringList shownCodes;
    // Filled only when the recovery dialog is asked for, with a copy of the record as stored at
    // that moment.
    std::optional<BusinessEntity> storedWhenShown;
    QList<Notice> notices;
    std::unique_ptr<BusinessSettingsController> controller;
};

// --- what the form opens with ---------------------------------------------------------------

TEST(BusinessSettingsFormTest, NumbersOpenAsTheirFieldsShowThem) {
    struct Case {
        double value;
        const char* percent;
        const char* discount;
    };
    // Percentages show at most one decimal, so 12.04 opens as "12.0" and 0.01 as "0.0"; discounts
    // keep their digits, and zero opens empty. 7.25 is exact in binary, so "7.3" pins halves to
    // round up, where rounding to even would give "7.2".
    const Case cases[] = {
        {0, "0", ""},
        {16, "16", "16.0"},
        {7.5, "7.5", "7.5"},
        {7.25, "7.3", "7.25"},
        {12.04, "12.0", "12.04"},
        {0.05, "0.1", "0.05"},
        {0.01, "0.0", "0.01"},
        {1e9, "1000000000", "1000000000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(pctFieldText(c.value), QString::fromLatin1(c.percent));
        EXPECT_EQ(discountFieldText(c.value), QString::fromLatin1(c.discount));
    }
    // A stored value past any integer (from an older terminal) still opens.
    for (const double stored : {1e300, -1e300, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(pctFieldText(stored).isEmpty()) << stored;
}

TEST(BusinessSettingsFormTest, FieldsOpenFromTheRecord) {
    BusinessEntity business;
    business.name = QStringLiteral("Shop");
    business.currency = QStringLiteral("eur");
    business.logo = QStringLiteral("   ");
    // Zero is treated in two ways: a threshold of 0 opens as "0", while a tax of 0 opens as an
    // empty field.
    business.minStockQuantityAlert = 0;
    business.taxPercent = 0;
    business.serviceChargePercent = 12.5;
    const BusinessSettingsFields fields = settingsFieldsFor(business);
    EXPECT_EQ(fields.phone, QString());
    EXPECT_EQ(fields.address, QString());
    // Opening leaves the case as stored; capitals come only with saving.
    EXPECT_EQ(fields.currency, QStringLiteral("eur"));
    EXPECT_EQ(fields.logoPath, std::nullopt);
    EXPECT_EQ(fields.minStockQuantityAlert, QStringLiteral("0"));
    EXPECT_EQ(fields.taxPercent, QString());
    EXPECT_EQ(fields.serviceChargePercent, QStringLiteral("12.5"));
}

// --- saving the form ------------------------------------------------------------------------

TEST_F(BusinessSettingsControllerTest, SavedNumbersAreParsedAndLimited) {
    struct Case {
        const char* field;
        const char* typed;
        double expected;
    };
    // Values above a limit are lowered, not refused: 150 percent tax becomes 100, and a fixed
    // discount of 2000000000 becomes 1e9. Unfinished input still parses, "7." as 7 and a lone "."
    // as 0.
    const Case cases[] = {
        {"tax", "12.5", 12.5},
        {"tax", "150", 100},
        {"tax", ".", 0},
        {"tax", "", 0},
        {"service", "7.", 7},
        {"service", "250", 100},
        {"threshold", "0", 0},
        {"threshold", "999999", 999999},
        {"fixed", "2000000000", 1e9},
        {"percent", "100", 100},
        {"seller", "55.5", 55.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        BusinessSettingsController& form = open();
        const QString field = QString::fromLatin1(c.field);
        const QString typed = QString::fromLatin1(c.typed);
        if (field == "tax") form.setTaxPercent(typed);
        if (field == "service") form.setServiceChargePercent(typed);
        if (field == "threshold") form.setMinStockQuantityAlert(typed);
        // These three case names double as the discount mode, so the name is passed on as it is.
        if (field == "fixed" || field == "percent" || field == "seller") {
            form.setDiscountEnabled(true);
            form.setDiscountMode(field);
            form.setDiscountValue(typed);
        }
        ASSERT_TRUE(save());
        const BusinessEntity business = stored();
        // Picks the stored field that the case edited; the last branch serves the three discount
        // modes, which share one value.
        const double saved = field == "tax"         ? business.taxPercent
                             : field == "service"   ? business.serviceChargePercent
                             : field == "threshold" ? double(business.minStockQuantityAlert)
                                                    : business.discountValue;
        EXPECT_EQ(saved, c.expected);
        EXPECT_EQ(notices.last(), Notice(AppSnackKind::success, QStringLiteral("Business saved")));
    }
}

TEST_F(BusinessSettingsControllerTest, AnUntouchedPercentageKeepsItsStoredValue) {
    store([](BusinessEntity& b) {
        b.taxPercent = 7.25;
        b.serviceChargePercent = 2.25;
    });
    BusinessSettingsController& form = open();
    // The field shows 7.3 for a stored 7.25. Parsing that text on save would change the tax
    // although nobody edited it, so an untouched field must keep its number.
    ASSERT_EQ(form.fields().taxPercent, QStringLiteral("7.3"));
    form.setServiceChargePercent(QStringLiteral("2.3")); // edited, even if to what it showed: parsed
    form.setServiceChargePercent(QStringLiteral("2.35"));
    ASSERT_TRUE(save());
    EXPECT_EQ(stored().taxPercent, 7.25);
    // An edited field is parsed in full: 2.35 keeps its second decimal, although the field would
    // open with one.
    EXPECT_EQ(stored().serviceChargePercent, 2.35);
}

TEST_F(BusinessSettingsControllerTest, InvalidFieldsStopTheSaveWithTheirMessages) {
    struct Case {
        const char* what;
        std::function<void(BusinessSettingsController&)> edit;
        // The messages stand in the order name, currency, threshold, discount value; an empty one
        // means that the field is valid.
        BusinessSettingsErrors expected;
    };
    const QString required = QStringLiteral("Required");
    const QString invalid = QStringLiteral("Invalid");
    // A discount of 100.5 percent is refused, unlike a tax above 100, which is lowered to the
    // limit. An empty fixed amount is "Required", while an empty tax field simply counts as 0.
    const Case cases[] = {
        {"blank name and currency",
         [](auto& f) {
             f.setName(QStringLiteral("  "));
             f.setCurrency(QStringLiteral(" "));
         },
         {required, required, {}, {}}},
        {"empty threshold", [](auto& f) { f.setMinStockQuantityAlert(QString()); }, {{}, {}, required, {}}},
        {"percent over 100",
         [](auto& f) {
             f.setDiscountEnabled(true);
             f.setDiscountMode(QStringLiteral("percent"));
             f.setDiscountValue(QStringLiteral("100.5"));
         },
         {{}, {}, {}, invalid}},
        {"empty fixed amount",
         [](auto& f) {
             f.setDiscountEnabled(true);
             f.setDiscountMode(QStringLiteral("fixed"));
             f.setDiscountValue(QString());
         },
         {{}, {}, {}, required}},
    };
    const BusinessEntity before = stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusinessSettingsController& form = open();
        c.edit(form);
        EXPECT_FALSE(save());
        EXPECT_EQ(form.errors(), c.expected);
        // Compares the whole record, so a partial write of the valid fields would be noticed as
        // well.
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(BusinessSettingsControllerTest, TextsAreTrimmedAndTheCurrencyUpperCased) {
    // Starts with a phone and a logo, so that their absence after the save proves they were
    // removed.
    store([](BusinessEntity& b) {
        b.currency = QStringLiteral("eur");
        b.phone = QStringLiteral("555");
        b.logo = QStringLiteral("business_logos/old.png");
    });
    BusinessSettingsController& form = open();
    form.setName(QStringLiteral("  New Name "));
    form.setPhone(QStringLiteral("   "));
    form.setAddress(QStringLiteral(" 1 Main St\nTown "));
    form.removeLogo();
    ASSERT_TRUE(save());
    const BusinessEntity business = stored();
    EXPECT_EQ(business.name, QStringLiteral("New Name"));
    EXPECT_EQ(business.currency, QStringLiteral("EUR"));
    // A phone of spaces only is stored as no phone, not as an empty text.
    EXPECT_EQ(business.phone, std::nullopt);
    // Only the outer spaces go; the line break inside the address stays.
    EXPECT_EQ(business.address, QStringLiteral("1 Main St\nTown"));
    EXPECT_EQ(business.logo, std::nullopt);
}

TEST_F(BusinessSettingsControllerTest, AFailedWriteKeepsThePageWithTheError) {
    BusinessSettingsController& form = open();
    // Refuses each update of the businesses table, with a text that must reach the notice.
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON businesses BEGIN "
                           "SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_FALSE(save());
    EXPECT_EQ(notices.last().first, AppSnackKind::error);
    EXPECT_TRUE(notices.last().second.startsWith(QStringLiteral("Save failed: ")))
        << notices.last().second.toStdString();
    EXPECT_TRUE(notices.last().second.contains(QStringLiteral("disk full")));
    // If the flag stayed set after a failure, the form would go on looking busy.
    EXPECT_FALSE(form.isSaving());
}

// --- who may change it ----------------------------------------------------------------------

TEST_F(BusinessSettingsControllerTest, OnlyAnAdministratorOfThisBusinessChangesAnything) {
    const BusinessEntity before = stored();
    // Each refused person differs from the permitted administrator in one respect: a manager of
    // this business, an administrator of another one, and finally nobody at all.
    StaffEntity manager = setup.admin;
    manager.role = StaffRole::manager;
    StaffEntity otherAdmin = setup.admin;
    otherAdmin.businessId = QStringLiteral("another-business");
    for (const std::optional<StaffEntity>& who :
         {std::optional(manager), std::optional(otherAdmin), std::optional<StaffEntity>()}) {
        staff = who;
        BusinessSettingsController& form = open();
        form.setName(QStringLiteral("Taken over"));
        EXPECT_FALSE(save());
        switchSync(true);
        QCoro::waitFor(form.regeneratePairingCode());
        // The refused switch must also look off in the form, not just stay off in the store.
        EXPECT_FALSE(form.fields().syncEnabled);
    }
    EXPECT_EQ(stored(), before);
    // Nothing may reach the server either: the refusal has to come before the sync service is
    // called.
    EXPECT_TRUE(sync.policyPushes.isEmpty());
    EXPECT_TRUE(sync.regenerated.isEmpty());
    EXPECT_TRUE(shownCodes.isEmpty());
}

// --- the logo -------------------------------------------------------------------------------

TEST_F(BusinessSettingsControllerTest, APickedLogoIsKeptAndEveryFailureIsShown) {
    BusinessSettingsController& form = open();
    QCoro::waitFor(form.pickLogo([] { return std::optional(QStringLiteral("shop.png")); }));
    EXPECT_EQ(form.fields().logoPath, QStringLiteral("business_logos/shop.png"));
    EXPECT_TRUE(notices.isEmpty());

    QCoro::waitFor(form.pickLogo([] { return std::optional<QString>(); }));
    EXPECT_TRUE(notices.isEmpty()) << "a cancelled pick says nothing";

    // Fails at three different points: storing throws, storing gives an empty path, and the picker
    // itself throws. The user gets the same single message for each.
    const std::function<std::optional<QString>()> failing[] = {
        [] { return std::optional(QStringLiteral("huge.png")); },
        [] { return std::optional(QStringLiteral("broken.png")); },
        []() -> std::optional<QString> { throw std::runtime_error("no camera"); },
    };
    for (const auto& picker : failing) {
        notices.clear();
        QCoro::waitFor(form.pickLogo(picker));
        EXPECT_EQ(notices, QList<Notice>{Notice(AppSnackKind::error, QStringLiteral("Could not save logo"))});
        // A failed pick keeps the logo chosen before it.
        EXPECT_EQ(form.fields().logoPath, QStringLiteral("business_logos/shop.png"));
        EXPECT_FALSE(form.isPickingLogo());
    }
    EXPECT_EQ(stored().logo, std::nullopt) << "only Save stores the logo";
}

// --- online sync ----------------------------------------------------------------------------

TEST_F(BusinessSettingsControllerTest, SwitchingSyncOnStoresEverythingBeforeTheCodeIsShown) {
    // This code does not have the ten-character form checked below, so switching on has to replace
    // it.
    store([](BusinessEntity& b) { b.syncCode = QStringLiteral("000000"); });
    // Must follow store(), because an update marks the business row as pending again.
    markEverythingSynced();
    BusinessSettingsController& form = open();
    form.setName(QStringLiteral("Unsaved edit"));
    switchSync(true);

    const BusinessEntity business = stored();
    ASSERT_EQ(shownCodes.size(), 1);
    const QString code = shownCodes.first();
    ASSERT_TRUE(storedWhenShown);
    EXPECT_TRUE(storedWhenShown->syncEnabled);
    // The stored hash is that of the normalised code, so the code shown in the dialog can be
    // checked against it after the same normalising.
    EXPECT_EQ(storedWhenShown->recoveryCodeHash, recoveryCodeSha256Hex(normalizeRecoveryCodeInput(code)));
    // Exact equality works because the controller reads the same fake clock as the test.
    EXPECT_EQ(storedWhenShown->recoveryCodeAcknowledgedAt, clock.now());
    EXPECT_TRUE(form.fields().pairingCode->contains(QRegularExpression(QStringLiteral("^[A-Z2-9]{10}$"))));
    EXPECT_EQ(business.syncCode, form.fields().pairingCode);
    EXPECT_EQ(business.name, QStringLiteral("Corner Shop")) << "unsaved edits wait for Save";
    // One business, two payment methods, one category and one walk-in customer already make five.
    EXPECT_GT(pending().total, 4) << "the business, its methods, category and walk-in customer";
    EXPECT_EQ(sync.policyPushes,
              (QList<FakeSyncService::PolicyPush>{{setup.businessId, true, *business.syncCode}}));
    // A single switch starts one sync run, not one for each thing that was stored.
    EXPECT_EQ(sync.runs, 1);
    EXPECT_EQ(notices, QList<Notice>{Notice(AppSnackKind::success, QStringLiteral("Business saved"))});
    EXPECT_TRUE(form.recoveryPersisted());
    EXPECT_FALSE(form.isEnablingSync());

    // Off and on again: the business keeps its hash and no new code is made.
    switchSync(false);
    switchSync(true);
    // Still the one code from the first switch: a stored hash means that the user already has a
    // recovery code, and another would make the first useless.
    EXPECT_EQ(shownCodes.size(), 1);
    EXPECT_EQ(stored().recoveryCodeHash, business.recoveryCodeHash);
}

TEST_F(BusinessSettingsControllerTest, ABusinessWithARecoveryHashGetsNoNewCode) {
    // Any stored hash counts as an existing recovery code, even though this test never showed one.
    store([](BusinessEntity& b) { b.recoveryCodeHash = QStringLiteral("abc123"); });
    open();
    switchSync(true);
    EXPECT_TRUE(shownCodes.isEmpty());
    EXPECT_TRUE(stored().syncEnabled);
    EXPECT_EQ(stored().recoveryCodeHash, QStringLiteral("abc123"));
}

TEST_F(BusinessSettingsControllerTest, AFailedSwitchShowsTheErrorAndLeavesSyncOff) {
    BusinessSettingsController& form = open();
    // Kept for comparison: a pairing code made during the failed attempt must not stay in the
    // form, since it was never stored.
    const std::optional<QString> codeBefore = form.fields().pairingCode;
    // Installed after the form is open, so that only the switch's own write is refused.
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON businesses BEGIN "
                           "SELECT RAISE(ABORT, 'disk full'); END"));
    switchSync(true);
    EXPECT_FALSE(form.fields().syncEnabled);
    EXPECT_EQ(form.fields().pairingCode, codeBefore);
    EXPECT_FALSE(form.isEnablingSync());
    EXPECT_TRUE(shownCodes.isEmpty()) << "a code that was never stored is never shown";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().second.startsWith(QStringLiteral("Save failed: ")));
    // The server is told only after the local write has succeeded, so a refused write sends
    // nothing.
    EXPECT_TRUE(sync.policyPushes.isEmpty());
    EXPECT_FALSE(stored().syncEnabled);
}

TEST_F(BusinessSettingsControllerTest, AFailedPolicyPushSaysTheChangeWaits) {
    // Makes the push to the server fail while local writes still work.
    sync.policyFailure = QStringLiteral("offline");
    const Notice later(AppSnackKind::info,
                       QStringLiteral("Saved on this device. Other devices will update when "
                                      "the connection returns."));
    BusinessSettingsController& form = open();
    switchSync(true);
    EXPECT_TRUE(stored().syncEnabled);
    // Only the waiting notice appears; a success notice beside it would hide that other devices
    // are still behind.
    EXPECT_EQ(notices, QList<Notice>{later});

    // The business itself was saved: that is said too, after the wait.
    notices.clear();
    switchSync(false);
    EXPECT_TRUE(save());
    EXPECT_FALSE(stored().syncEnabled);
    EXPECT_EQ(notices,
              (QList<Notice>{later, Notice(AppSnackKind::success, QStringLiteral("Business saved"))}));
    // The fake notes a push even when it fails, so this shows that the attempt was made with the
    // switch off.
    EXPECT_EQ(sync.policyPushes.last().enabled, false);
    EXPECT_FALSE(form.isSaving());
}

TEST_F(BusinessSettingsControllerTest, SwitchingOffWaitsForSave) {
    BusinessSettingsController& form = open();
    switchSync(true);
    const QString code = *stored().syncCode;
    // Drops the push made by switching on, so the list compared after the save holds only what the
    // save sent.
    sync.policyPushes.clear();

    switchSync(false);
    EXPECT_TRUE(stored().syncEnabled) << "leaving now keeps sync on";
    EXPECT_TRUE(sync.policyPushes.isEmpty());

    ASSERT_TRUE(save());
    EXPECT_FALSE(stored().syncEnabled);
    // Switching off keeps the pairing code, and the push carries that same code.
    EXPECT_EQ(stored().syncCode, code);
    EXPECT_EQ(sync.policyPushes, (QList<FakeSyncService::PolicyPush>{{setup.businessId, false, code}}));
    EXPECT_FALSE(form.fields().syncEnabled);

    // A later save with no change of the switch sends nothing.
    ASSERT_TRUE(save());
    EXPECT_EQ(sync.policyPushes.size(), 1);
}

TEST_F(BusinessSettingsControllerTest, ABlankServerAddressStopsTheSwitchAndTheSave) {
    // Spaces alone count as no server address.
    serverUrl = QStringLiteral("   ");
    const Notice managed(AppSnackKind::error, QStringLiteral("Quorvane cloud sync is managed automatically. "
                                                             "Just enable online sync to continue."));
    BusinessSettingsController& form = open();
    switchSync(true);
    EXPECT_FALSE(form.fields().syncEnabled);
    EXPECT_EQ(notices, QList<Notice>{managed});

    // Stored on elsewhere: a save with the switch on is stopped too.
    store([](BusinessEntity& b) { b.syncEnabled = true; });
    // Opened again to load the changed record; from here on save() acts on this controller, and
    // the first reference is no longer valid.
    BusinessSettingsController& on = open();
    on.setName(QStringLiteral("Renamed"));
    notices.clear();
    EXPECT_FALSE(save());
    EXPECT_EQ(notices, QList<Notice>{managed});
    // The whole save is stopped, so the unrelated new name is not written either.
    EXPECT_EQ(stored().name, QStringLiteral("Corner Shop"));
    EXPECT_TRUE(shownCodes.isEmpty());
}

TEST_F(BusinessSettingsControllerTest, RegeneratingShowsTheNewCodeOrWhyNot) {
    store([](BusinessEntity& b) {
        b.syncEnabled = true;
        b.syncCode = QStringLiteral("OLDCODE234");
    });
    BusinessSettingsController& form = open();
    QCoro::waitFor(form.regeneratePairingCode());
    EXPECT_EQ(form.fields().pairingCode, QStringLiteral("NEWCODE234"));
    EXPECT_EQ(notices.last(), Notice(AppSnackKind::success, QStringLiteral("New pairing code: NEWCODE234")));

    // From here the service refuses. The form must keep the last valid code, and the reason given
    // by the service must appear in the notice.
    sync.regenerateFailure = QStringLiteral("Business not found");
    QCoro::waitFor(form.regeneratePairingCode());
    EXPECT_EQ(form.fields().pairingCode, QStringLiteral("NEWCODE234"));
    EXPECT_EQ(notices.last().first, AppSnackKind::error);
    EXPECT_TRUE(notices.last().second.startsWith(QStringLiteral("Could not regenerate: ")));
    EXPECT_TRUE(notices.last().second.contains(QStringLiteral("Business not found")));
    // The flag is cleared after a failure too, so that the user can try again.
    EXPECT_FALSE(form.isRegenerating());
}

} // namespace
