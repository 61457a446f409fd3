/*
 * Runs the first-business wizard's controller without widgets, over in-memory repositories and a
 * fake sync engine. Form values go in through setters; submit() checks them, stores the business,
 * selects it and signs its administrator in. The two restore calls pass a code to the engine
 * instead and end a saved session once a business has arrived. Results are read from the
 * repositories, the providers and a log of the controller's signals. Submitting and restoring are
 * coroutines, and the fakes can hold them midway so that a test can act while they are suspended.
 */
#include "features/business/presentation/first_business_onboarding_controller.h"

#include "core/providers/app_providers.h"
#include "core/providers/selected_business_id.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/staff/domain/staff_repository.h"
#include "features/staff/staff_providers.h"
#include "support/app_scope_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace quorvane::test {

namespace {

using Message = QString (AppLocalizations::*)() const;

const AppLocalizations kEn{AppLanguage::en};

// What the controller said, in order, as "kind: text".
class MessageLog {
public:
    // The connections capture this log without a context object, so Qt does not cut them when the
    // log goes. The log has to outlive the last signal of its controller and must not be copied or
    // moved.
    explicit MessageLog(FirstBusinessOnboardingController& c) {
        QObject::connect(&c, &FirstBusinessOnboardingController::warning,
                         [this](const QString& m) { lines << "warning: " + m; });
        QObject::connect(&c, &FirstBusinessOnboardingController::error,
                         [this](const QString& m) { lines << "error: " + m; });
        QObject::connect(&c, &FirstBusinessOnboardingController::success,
                         [this](const QString& m) { lines << "success: " + m; });
    }
    QStringList lines;
};

// What the wizard works with, from a scope over in-memory repositories; its
// restores go to the scope's fake sync engine.
FirstBusinessOnboardingController::Dependencies dependenciesOf(TestScope& env) {
    // The sync service is handed over as a function, so it is fetched when it is called and not
    // when the wizard is built. That function refers to env, which therefore has to outlive the
    // controller.
    AppScope& scope = env.scope;
    return {.businesses = scope[businessRepositoryProvider],
            .selection = scope[selectedBusinessIdProvider],
            .session = scope[authSessionProvider],
            .syncService = [&env]() -> SyncService& { return env.sync; },
            .clock = env.clock,
            .flavor = scope.appConfigProvider().flavor};
}

class OnboardingControllerTest : public ::testing::Test {
protected:
    explicit OnboardingControllerTest(AppConfig config = AppConfig::retail())
        : env(std::move(config), {.fakeRepositories = true}) {}

    // The names carry spaces at both ends on purpose: the creation test expects them stored
    // without.
    void fillValidForm() {
        controller.setBusinessName(" Sunrise Cafe ");
        controller.setAdminName(" Maya Lopez ");
        controller.setPin("2468");
        controller.setConfirmPin("2468");
    }
    // Runs an event loop until the coroutine has ended, so the caller can check the results right
    // away.
    void submit() { QCoro::waitFor(controller.submit()); }
    QList<BusinessEntity> businesses() { return env.businesses->businesses; }
    AppScope& scope() { return env.scope; }
    const std::optional<StaffEntity>& signedIn() { return scope()[authSessionProvider].state(); }

    // The order of these three matters: the controller is built from env and the log from the
    // controller, and they are destroyed the other way round.
    TestScope env;
    FirstBusinessOnboardingController controller{dependenciesOf(env)};
    MessageLog log{controller};
};

// --- Pages ---

TEST_F(OnboardingControllerTest, NamePageKeepsTheUserUntilTheNameHoldsMoreThanSpaces) {
    QSignalSpy pages(&controller, &FirstBusinessOnboardingController::pageChanged);
    // Going back from the first page does nothing and, as the count at the end shows, sends no
    // signal.
    controller.back();
    EXPECT_EQ(controller.pageIndex(), 0);
    ASSERT_TRUE(controller.next());
    EXPECT_EQ(controller.pageIndex(), 1);

    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        controller.setBusinessName(blank);
        EXPECT_FALSE(controller.next());
        EXPECT_EQ(controller.pageIndex(), 1);
        EXPECT_EQ(controller.businessNameError(), kEn.enterAName());
    }
    // Spaces keep the message; a name takes it away at once, and says so.
    QSignalSpy changes(&controller, &FirstBusinessOnboardingController::changed);
    // The spaces send no signal because the message stays. The S clears it and sends one, and the
    // longer name sends none because there is nothing left to clear.
    controller.setBusinessName("  ");
    EXPECT_EQ(controller.businessNameError(), kEn.enterAName());
    controller.setBusinessName("S");
    EXPECT_TRUE(controller.businessNameError().isEmpty());
    EXPECT_EQ(changes.count(), 1);
    controller.setBusinessName("Sunrise");
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(controller.next());
    EXPECT_TRUE(controller.businessNameError().isEmpty());

    ASSERT_TRUE(controller.next()); // the details page has no check
    EXPECT_EQ(controller.pageIndex(), 3);
    // Page 3 is the last one; next() refuses there and shows no message.
    EXPECT_FALSE(controller.next());
    EXPECT_EQ(controller.pageIndex(), 3);
    controller.back();
    EXPECT_EQ(controller.pageIndex(), 2);
    // Only real moves count: 0 to 1, 1 to 2, 2 to 3 and back to 2.
    EXPECT_EQ(pages.count(), 4);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(OnboardingControllerTest, OffersOnlyTheListedCurrencies) {
    EXPECT_EQ(controller.currency(), "USD");
    controller.setCurrency("NGN");
    EXPECT_EQ(controller.currency(), "NGN");
    // An unlisted code and an empty one are ignored, so the last good choice stays.
    controller.setCurrency("XYZ");
    controller.setCurrency("");
    EXPECT_EQ(controller.currency(), "NGN");
}

// --- Validation before anything is stored ---

struct ValidationCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* businessName;
    const char* adminName;
    const char* pin;
    const char* confirmPin;
    // A pointer to the text's method, so the expected wording comes from the same translations as
    // the warning.
    Message expected;
};

// The rules run in a fixed order: business name, administrator's name, PIN, then confirmation. The
// early rows break later rules too, so they prove the order: the first has both names blank, a
// one-digit PIN and a different confirmation, yet only the business name is reported. Three and
// nine digits lie just outside the allowed 4 to 8, and four spaces have the right length but are
// no digits.
const ValidationCase kValidationCases[] = {
    {"BlankBusinessNameComesFirst", "   ", "", "1", "2", &AppLocalizations::enterYourBusinessName},
    {"BlankAdminNameBeforeThePin", "Sunrise", " \t", "1", "2",
     &AppLocalizations::enterYourNameAsAdministrator},
    {"ThreeDigitPin", "Sunrise", "Maya", "123", "123", &AppLocalizations::pinMustBe4To8Digits},
    {"NineDigitPin", "Sunrise", "Maya", "123456789", "123456789", &AppLocalizations::pinMustBe4To8Digits},
    {"PinOfSpacesOnly", "Sunrise", "Maya", "    ", "    ", &AppLocalizations::pinMustBe4To8Digits},
    {"PinBeforeTheMismatch", "Sunrise", "Maya", "12", "34", &AppLocalizations::pinMustBe4To8Digits},
    {"PinsDiffer", "Sunrise", "Maya", "1234", "1235", &AppLocalizations::pinsDoNotMatch},
    {"ConfirmationMissing", "Sunrise", "Maya", "1234", "", &AppLocalizations::pinsDoNotMatch},
};

class SubmitValidation : public OnboardingControllerTest,
                         public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(SubmitValidation, WarnsWithTheFirstBrokenRuleAndStoresNothing) {
    const ValidationCase& c = GetParam();
    controller.setBusinessName(c.businessName);
    controller.setAdminName(c.adminName);
    controller.setPin(c.pin);
    controller.setConfirmPin(c.confirmPin);
    submit();

    // Comparing the whole log also proves that just one warning is given, however many rules are
    // broken.
    EXPECT_EQ(log.lines, QStringList{"warning: " + (kEn.*c.expected)()});
    EXPECT_FALSE(controller.isSubmitting());
    EXPECT_TRUE(businesses().isEmpty());
    EXPECT_FALSE(scope()[selectedBusinessIdProvider].state().has_value());
    EXPECT_FALSE(signedIn().has_value());
    // What was typed stays for the user to correct.
    EXPECT_EQ(controller.pin(), c.pin);
}

INSTANTIATE_TEST_SUITE_P(, SubmitValidation, ::testing::ValuesIn(kValidationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Creation ---

struct CreationCase {
    const char* name;
    bool restaurant;
    // Flips whatever the flavor starts with, so true means off for retail and on for a restaurant.
    bool toggleBlockSale;
    // Null leaves the currency untouched, and USD is then expected.
    const char* currency;
    const char* pin;
    const char* phone;
    const char* address;
    // No value stands for a phone left empty or filled with spaces only; it is not stored as an
    // empty string.
    std::optional<QString> storedPhone;
    std::optional<QString> storedAddress;
    bool storedBlockSale;
};

// The rows cover both flavors with and without the switch flipped. In the second, retail starts
// with blocking on, so flipping stores false, and the phone and address lose their outer spaces.
// The PINs include both ends of the allowed length, and 0000 would be lost if a PIN were treated
// as a number.
const CreationCase kCreationCases[] = {
    {"RetailDefaults", false, false, nullptr, "1234", "", "  ", std::nullopt, std::nullopt, true},
    {"RetailSwitchedOff", false, true, "EUR", "12345678", " +1 555 000 1234 ", " 1 Main St ",
     "+1 555 000 1234", "1 Main St", false},
    {"RestaurantDefaults", true, false, nullptr, "0000", " ", "", std::nullopt, std::nullopt, false},
    {"RestaurantSwitchedOn", true, true, "KES", "98765", "0700 123", "Moi Ave", "0700 123", "Moi Ave", true},
};

class SubmitCreation : public OnboardingControllerTest, public ::testing::WithParamInterface<CreationCase> {
protected:
    // GetParam() is static and GoogleTest sets the parameter before it builds the fixture, so it
    // can already be used here, although the parameter base class is constructed after the
    // controller fixture.
    SubmitCreation()
        : OnboardingControllerTest(GetParam().restaurant ? AppConfig::restaurant() : AppConfig::retail()) {}
};

TEST_P(SubmitCreation, StoresTheBusinessSelectsItAndSignsTheAdministratorIn) {
    const CreationCase& c = GetParam();
    EXPECT_EQ(controller.blockSaleWhenOutOfStock(), !c.restaurant);
    if (c.toggleBlockSale) controller.setBlockSaleWhenOutOfStock(!controller.blockSaleWhenOutOfStock());
    if (c.currency) controller.setCurrency(c.currency);
    // Has to come before the case's own PIN, since it fills in one of its own.
    fillValidForm();
    controller.setPin(c.pin);
    controller.setConfirmPin(c.pin);
    controller.setPhone(c.phone);
    controller.setAddress(c.address);
    submit();

    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    const QList<BusinessEntity> stored = businesses();
    ASSERT_EQ(stored.size(), 1);
    const BusinessEntity& b = stored.first();
    EXPECT_EQ(b.name, "Sunrise Cafe");
    EXPECT_EQ(b.phone, c.storedPhone);
    EXPECT_EQ(b.address, c.storedAddress);
    EXPECT_EQ(b.currency, c.currency ? c.currency : "USD");
    EXPECT_EQ(b.blockSaleWhenOutOfStock, c.storedBlockSale);
    EXPECT_FALSE(b.allowCreditSales);
    EXPECT_FALSE(b.discountEnabled);
    EXPECT_EQ(b.discountMode, "seller");
    EXPECT_EQ(b.discountValue, 0);
    EXPECT_EQ(b.taxPercent, 0);
    EXPECT_EQ(b.serviceChargePercent, 0);
    EXPECT_EQ(b.minStockQuantityAlert, 10);
    EXPECT_FALSE(b.syncEnabled);
    EXPECT_FALSE(b.logo.has_value());
    EXPECT_FALSE(b.recoveryCodeHash.has_value());
    // The time comes from the injected clock, so it can be compared exactly.
    EXPECT_EQ(b.createdAt, env.clock.now());

    EXPECT_EQ(scope()[selectedBusinessIdProvider].state(), b.id);
    ASSERT_TRUE(signedIn().has_value());
    EXPECT_EQ(signedIn()->businessId, b.id);
    EXPECT_EQ(signedIn()->displayName, "Maya Lopez");
    EXPECT_EQ(signedIn()->role, StaffRole::admin);
    // The administrator signs in later with the PIN typed here.
    const auto verified =
        scope()[staffRepositoryProvider].read()->verifyPin(b.id, c.pin, signedIn()->id).result();
    // Shows that the PIN was stored for this very business and staff id, not just that a session
    // was opened.
    EXPECT_TRUE(verified.has_value());
    EXPECT_FALSE(controller.isSubmitting());
}

INSTANTIATE_TEST_SUITE_P(, SubmitCreation, ::testing::ValuesIn(kCreationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnboardingControllerTest, FailedCreationKeepsNothingReportsTheCauseAndCanBeRetried) {
    // Makes the repository's writes throw this exception until it is cleared again.
    env.businesses->failWrites = std::make_exception_ptr(std::runtime_error("disk is full"));
    fillValidForm();
    QList<bool> submittingSeen;
    // Connected after the form is filled, so only the signals of submit() are recorded. The two
    // values expected below mean one signal at the start and one at the end, also when storing
    // fails.
    QObject::connect(&controller, &FirstBusinessOnboardingController::changed,
                     [&] { submittingSeen << controller.isSubmitting(); });
    submit();

    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().startsWith("error: Could not create admin account. Please try again. ("));
    EXPECT_TRUE(log.lines.first().contains("disk is full"));
    EXPECT_EQ(submittingSeen, (QList<bool>{true, false}));
    EXPECT_TRUE(businesses().isEmpty());
    EXPECT_FALSE(scope()[selectedBusinessIdProvider].state().has_value());
    EXPECT_FALSE(signedIn().has_value());

    // Submitted again without retyping anything: a failure has to leave the form filled and the
    // controller ready.
    env.businesses->failWrites = nullptr;
    submit();
    EXPECT_EQ(businesses().size(), 1);
    EXPECT_TRUE(signedIn().has_value());
}

TEST_F(OnboardingControllerTest, GoneBeforeTheBusinessIsStoredTouchesNoSession) {
    // Made on the heap, so that it can be deleted while its own submit() is suspended.
    auto* doomed = new FirstBusinessOnboardingController(dependenciesOf(env));
    doomed->setBusinessName("Sunrise");
    doomed->setAdminName("Maya");
    doomed->setPin("1234");
    doomed->setConfirmPin("1234");
    // Holds the creation, so submit() stops at that point until release() is called.
    env.businesses->creates.active = true;
    QCoro::Task<void> task = doomed->submit();
    // Deleted before the release, so the coroutine resumes with its controller already gone. The
    // test owns the task and can still wait for its end.
    delete doomed;
    env.businesses->creates.release();
    QCoro::waitFor(std::move(task));
    // The business is stored (the transaction ran) but nobody is selected or signed in.
    EXPECT_EQ(businesses().size(), 1);
    EXPECT_FALSE(scope()[selectedBusinessIdProvider].state().has_value());
    EXPECT_FALSE(signedIn().has_value());
}

// --- Restores ---

enum class Code { pairing, recovery };

struct RestoreCase {
    const char* name;
    Code code;
    // The number of imported records the fake reports. It is independent of whether a business is
    // among them.
    int rows;
    // Whether the fake import also puts a business into the repository, which is what decides
    // between success and the second warning.
    bool businessArrives;
    // Null means the engine succeeds; otherwise this is the reason that ends up in the error line.
    const char* failure;
    const char* expected;
    bool endsSession;
};

// Both kinds of code go through the same four outcomes. No rows gives the first warning, rows
// without a business the second, rows with a business success, and an engine failure an error.
// Only success ends the session: 12 rows and a business give "12 records imported" and a
// signed-out device.
const RestoreCase kRestoreCases[] = {
    {"PairingNothingImported", Code::pairing, 0, false, nullptr,
     "warning: No records restored for this pairing code", false},
    {"PairingRowsButNoBusiness", Code::pairing, 4, false, nullptr,
     "warning: Restore completed but no businesses were found", false},
    {"PairingRestored", Code::pairing, 12, true, nullptr, "success: Restore complete: 12 records imported",
     true},
    {"PairingFails", Code::pairing, 0, false, "Restore request failed (502)",
     "error: Restore failed: Restore request failed (502)", false},
    {"RecoveryNothingImported", Code::recovery, 0, false, nullptr,
     "warning: No records restored for this pairing code", false},
    {"RecoveryRowsButNoBusiness", Code::recovery, 2, false, nullptr,
     "warning: Restore completed but no businesses were found", false},
    {"RecoveryRestored", Code::recovery, 1, true, nullptr, "success: Restore complete: 1 records imported",
     true},
    {"RecoveryFails", Code::recovery, 0, false, "Invalid recovery payload",
     "error: Restore failed: Invalid recovery payload", false},
};

QCoro::Task<void> restoreWith(FirstBusinessOnboardingController& c, Code code, std::optional<QString> text) {
    return code == Code::pairing ? c.restoreFromSyncCode(std::move(text))
                                 : c.restoreFromRecoveryCode(std::move(text));
}

class Restore : public OnboardingControllerTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(Restore, ReportsTheOutcomeAndEndsTheSavedSessionOnlyWhenABusinessArrived) {
    const RestoreCase& c = GetParam();
    // A session saved on this device before the restore.
    scope()[authSessionProvider].login(StaffEntity{"s0", "b0", "Earlier", StaffRole::cashier, true});
    env.sync.rows = c.rows;
    if (c.failure) env.sync.failure = c.failure;
    bool runningDuringRestore = false;
    // Called by the fake during the restore, so the flags are read while the work is under way;
    // afterwards they are false again.
    env.sync.onRestore = [&] {
        runningDuringRestore =
            (c.code == Code::pairing ? controller.isJoining() : controller.isRecovering()) &&
            controller.isRestoring();
        // Plays the part of the import. It is finished before the engine returns, so the
        // controller can find the business when it looks.
        if (c.businessArrives) {
            BusinessEntity restored;
            restored.name = "Restored Shop";
            restored.currency = "USD";
            restored.createdAt = env.clock.now();
            scope()[businessRepositoryProvider].read()->create(restored).waitForFinished();
        }
    };
    QCoro::waitFor(restoreWith(controller, c.code, QStringLiteral("h4twx8rb5l")));

    EXPECT_EQ(log.lines, QStringList{c.expected});
    EXPECT_TRUE(runningDuringRestore);
    EXPECT_FALSE(controller.isRestoring());
    // A session that was there before may go only when there is a business to sign in to; after a
    // warning or an error the user keeps it.
    EXPECT_EQ(signedIn().has_value(), !c.endsSession);
    const QStringList& asked = c.code == Code::pairing ? env.sync.syncCodes : env.sync.recoveryCodes;
    // One request with the code just as it was given, lower case included.
    EXPECT_EQ(asked, QStringList{"h4twx8rb5l"});
}

INSTANTIATE_TEST_SUITE_P(, Restore, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A build without sync used to show its English reason inside the translated
// "Restore failed" sentence.
TEST_F(OnboardingControllerTest, RestoreWithoutSyncSaysSoWhollyInTheUsersLanguage) {
    env.sync.unavailable = true;
    controller.setTexts(AppLocalizations(AppLanguage::de));
    // Both ways of restoring have to give the same plain sentence, without the words used around
    // other failures.
    for (const Code code : {Code::pairing, Code::recovery})
        QCoro::waitFor(restoreWith(controller, code, QStringLiteral("h4twx8rb5l")));
    const QString expected = QStringLiteral("error: Die Synchronisierung ist noch nicht verfügbar");
    EXPECT_EQ(log.lines, QStringList({expected, expected}));
    EXPECT_FALSE(controller.isRestoring());
}

TEST_F(OnboardingControllerTest, AJoinWithAReplacedPairingCodeSaysSoWhollyInTheUsersLanguage) {
    // The engine then reports the pairing code as replaced, which has a message of its own.
    env.sync.codeReplaced = true;
    controller.setTexts(AppLocalizations(AppLanguage::de));
    QCoro::waitFor(restoreWith(controller, Code::pairing, QStringLiteral("22pehfgtxd")));
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("error: ") +
                                     AppLocalizations(AppLanguage::de).pairingCodeReplaced()});
    // The line above takes its text from the translations themselves, so this German word makes
    // sure that the text really is translated.
    EXPECT_TRUE(log.lines.first().contains(QStringLiteral("Kopplungscode")));
    EXPECT_FALSE(controller.isRestoring());
}

TEST_F(OnboardingControllerTest, CancelledOrEmptyCodeAsksNothingAndSaysNothing) {
    for (const Code kind : {Code::pairing, Code::recovery}) {
        // No value is a cancelled dialog; an empty code and one of spaces only are treated the
        // same way.
        for (const std::optional<QString>& text :
             {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")}) {
            // A new spy for each round. No signal at all means that the running state was not even
            // switched on briefly.
            QSignalSpy changes(&controller, &FirstBusinessOnboardingController::changed);
            QCoro::waitFor(restoreWith(controller, kind, text));
            EXPECT_EQ(changes.count(), 0);
        }
    }
    EXPECT_TRUE(env.sync.syncCodes.isEmpty());
    EXPECT_TRUE(env.sync.recoveryCodes.isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(OnboardingControllerTest, ScreenGoneDuringARestoreEndsQuietly) {
    scope()[authSessionProvider].login(StaffEntity{"s0", "b0", "Earlier", StaffRole::cashier, true});
    env.sync.rows = 3;
    // Holds each restore inside the engine until release(), which gives the test time to delete
    // the controller.
    env.sync.hold = true;
    for (const Code kind : {Code::pairing, Code::recovery}) {
        // Success and failure are both tried, since each takes its own way out of the coroutine
        // and neither may report to a controller that is gone.
        for (const bool fails : {false, true}) {
            env.sync.failure = fails ? QStringLiteral("Invalid restore payload") : QString();
            auto* doomed = new FirstBusinessOnboardingController(dependenciesOf(env));
            MessageLog doomedLog(*doomed);
            QCoro::Task<void> task = restoreWith(*doomed, kind, QStringLiteral("CODE"));
            // The order is the point here: the controller goes first, then the engine answers,
            // then the task is waited for. The log is a separate object and can still be read
            // afterwards.
            delete doomed;
            env.sync.release();
            QCoro::waitFor(std::move(task));
            EXPECT_TRUE(doomedLog.lines.isEmpty());
        }
    }
    // The earlier session has to survive all four rounds.
    EXPECT_TRUE(signedIn().has_value());
}

TEST_F(OnboardingControllerTest, ASecondRestoreWaitsForTheFirst) {
    env.sync.hold = true;
    QCoro::Task<void> first = controller.restoreFromSyncCode(QStringLiteral("FIRST"));
    ASSERT_TRUE(controller.isJoining());
    // This has to return while the first restore is still held, since the release comes only
    // later. The second code is turned away without reaching the engine.
    QCoro::waitFor(controller.restoreFromRecoveryCode(QStringLiteral("SECOND")));
    EXPECT_TRUE(env.sync.recoveryCodes.isEmpty());
    EXPECT_FALSE(controller.isRecovering());
    // Lets the first restore finish. Its running flag has to drop as usual, untouched by the
    // refused call.
    env.sync.release();
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(controller.isJoining());
}

} // namespace
} // namespace quorvane::test
