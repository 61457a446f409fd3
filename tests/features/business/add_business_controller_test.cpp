/*
 * Runs AddBusinessController mostly against the real repository and database, with clock,
 * scheduler, preferences and window manager faked. Setters fill the form and submit() checks the
 * name, counts the businesses, creates the new one and selects it. The outcome shows in one of
 * three signals, finished, warning or failed, except for a blank name, which appears in nameError.
 * The last tests destroy the controller while a submit is under way, and the final one uses a fake
 * repository to stop inside the creation.
 */
#include "features/business/presentation/add_business_controller.h"

#include "core/database/app_database.h"
#include "core/providers/app_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_scope.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "support/fake_business_repository.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/scoped_data_dir.h"
#include "support/wait.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

class AddBusinessControllerTest : public ::testing::Test {
protected:
    explicit AddBusinessControllerTest(AppConfig config = AppConfig::retail())
        : scope(std::move(config), AppScope::Services{&clock, &scheduler, &store, &windowManager}) {}

    std::shared_ptr<BusinessRepository> repository() { return scope[businessRepositoryProvider].read(); }

    // Goes through the repository and not the controller, so it sends no signals and selects
    // nothing. The call to result() blocks until the business is stored.
    QString addExisting(const QString& name) {
        BusinessEntity business;
        business.name = name;
        business.currency = QStringLiteral("EUR");
        business.createdAt = clock.now();
        return repository()->create(business).result();
    }
    QList<BusinessEntity> businesses() { return repository()->listAll().result(); }
    std::optional<BusinessEntity> businessNamed(const QString& name) {
        for (const BusinessEntity& business : businesses())
            if (business.name == name) return business;
        return std::nullopt;
    }
    // The statement runs on the database's side while this thread waits, so its effect is in place
    // for the next line of the test. The string is copied into the job.
    void rawExecute(const QString& sql) {
        scope[databaseProvider].read()->run([sql](SqlConnection& c) { c.execute(sql); }).waitForFinished();
    }
    // Keeps the event loop running until the coroutine has ended, so signals and busy can be
    // checked right afterwards.
    void submit() { QCoro::waitFor(controller->submit()); }

    // The order of the members matters: scope is given pointers to the four fakes declared above
    // it, the controller is built from scope, and the spies watch the controller. Destruction runs
    // in reverse, so nothing outlives what it points to.
    ScopedDataDir dataDir;
    FakeClock clock{QDateTime(QDate(2026, 5, 2), QTime(9, 30, 15))};
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    AppScope scope;
    // Held by pointer so that a test can destroy it early, as closing the page would.
    std::unique_ptr<AddBusinessController> controller = std::make_unique<AddBusinessController>(
        scope[businessRepositoryProvider], scope[selectedBusinessIdProvider], clock);
    QSignalSpy finished{controller.get(), &AddBusinessController::finished};
    QSignalSpy warnings{controller.get(), &AddBusinessController::warning};
    QSignalSpy failures{controller.get(), &AddBusinessController::failed};
};

// The flavor is turned into a configuration in the constructor, because the scope is built with it
// before the test body starts.
class AddBusinessDefaults : public AddBusinessControllerTest,
                            public ::testing::WithParamInterface<AppFlavor> {
protected:
    AddBusinessDefaults()
        : AddBusinessControllerTest(GetParam() == AppFlavor::restaurant ? AppConfig::restaurant()
                                                                        : AppConfig::retail()) {}
};

// Unlike first-run setup, a further business blocks sales beyond stock from
// the start in both editions.
TEST_P(AddBusinessDefaults, CreatesTheBusinessWithTheDefaultsAndSelectsIt) {
    // Makes the business under test a further one and not the first on the device.
    addExisting("Main street");
    EXPECT_EQ(controller->currency(), "USD");
    EXPECT_TRUE(controller->blockSaleWhenOutOfStock());

    controller->setName("  Downtown branch  ");
    // A phone of blanks alone is stored as no value rather than as an empty string.
    controller->setPhone("   ");
    // Trimming touches the ends alone: the line break between street and town stays, while the
    // last blank and line break go.
    controller->setAddress(" 12 Harbour Road\nPort Town \n");
    submit();

    ASSERT_EQ(failures.count(), 0) << failures.value(0).value(0).toString().toStdString();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(controller->busy());
    const auto created = businessNamed("Downtown branch");
    ASSERT_TRUE(created);
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), created->id);
    EXPECT_EQ(created->phone, std::nullopt);
    EXPECT_EQ(created->address, QStringLiteral("12 Harbour Road\nPort Town"));
    EXPECT_EQ(created->logo, std::nullopt);
    EXPECT_EQ(created->currency, "USD");
    EXPECT_TRUE(created->blockSaleWhenOutOfStock);
    EXPECT_FALSE(created->allowCreditSales);
    EXPECT_FALSE(created->discountEnabled);
    EXPECT_EQ(created->discountMode, "seller");
    EXPECT_EQ(created->discountValue, 0);
    EXPECT_EQ(created->taxPercent, 0);
    EXPECT_EQ(created->serviceChargePercent, 0);
    EXPECT_EQ(created->minStockQuantityAlert, 10);
    EXPECT_FALSE(created->syncEnabled);
    // The sync code is made at creation, although sync itself starts switched off.
    EXPECT_TRUE(created->syncCode && !created->syncCode->isEmpty());
    EXPECT_EQ(created->recoveryCodeHash, std::nullopt);
    EXPECT_EQ(created->recoveryCodeAcknowledgedAt, std::nullopt);
    // Exact equality is possible because the time comes from the fake clock that was handed to the
    // controller.
    EXPECT_EQ(created->createdAt, clock.now());
}

INSTANTIATE_TEST_SUITE_P(, AddBusinessDefaults, ::testing::Values(AppFlavor::retail, AppFlavor::restaurant),
                         [](const auto& info) {
                             return info.param == AppFlavor::restaurant ? "Restaurant" : "Retail";
                         });

// Complements the defaults: each picked value differs from the one the form starts with. The
// address is left alone and so is stored as no value.
TEST_F(AddBusinessControllerTest, StoresWhatWasPicked) {
    addExisting("Main street");
    controller->setName("Airport kiosk");
    controller->setPhone(" +1 555 000 1234 ");
    controller->setCurrency("NGN");
    controller->setBlockSaleWhenOutOfStock(false);
    submit();

    const auto created = businessNamed("Airport kiosk");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->phone, QStringLiteral("+1 555 000 1234"));
    EXPECT_EQ(created->address, std::nullopt);
    EXPECT_EQ(created->currency, "NGN");
    EXPECT_FALSE(created->blockSaleWhenOutOfStock);
}

struct LimitCase {
    const char* name;
    int existing;
    bool created;
};

// Three businesses are the limit. Two existing ones leave room for one more, three do not, and
// four check that the comparison also holds when the count is already beyond the limit.
class AddBusinessLimit : public AddBusinessControllerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AddBusinessLimit, RefusesAFourthBusinessWithoutWritingAnything) {
    const LimitCase& c = GetParam();
    for (int i = 0; i < c.existing; ++i)
        addExisting(QStringLiteral("Shop %1").arg(i + 1));
    // This id matches no business, so a refused submit that cleared or replaced the selection
    // would show up.
    const std::optional<QString> selectedBefore = QStringLiteral("picked-before");
    scope[selectedBusinessIdProvider].set(selectedBefore);

    controller->setName("One more");
    submit();

    // The expected totals are 2 + 1 = 3 for the accepted case, and an unchanged 3 and 4 for the
    // refused ones.
    EXPECT_EQ(businesses().size(), c.existing + (c.created ? 1 : 0));
    EXPECT_EQ(finished.count(), c.created ? 1 : 0);
    // Reaching the limit is a warning to the user and not a failure, so the failed signal stays
    // silent in all three cases.
    EXPECT_EQ(failures.count(), 0);
    EXPECT_FALSE(controller->busy());
    if (c.created) {
        EXPECT_EQ(warnings.count(), 0);
        EXPECT_EQ(scope[selectedBusinessIdProvider].state(), businessNamed("One more")->id);
    } else {
        ASSERT_EQ(warnings.count(), 1);
        EXPECT_EQ(warnings.value(0).value(0).toString(), "This device can hold at most 3 businesses.");
        EXPECT_EQ(scope[selectedBusinessIdProvider].state(), selectedBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(, AddBusinessLimit,
                         ::testing::Values(LimitCase{"TwoExist", 2, true}, LimitCase{"ThreeExist", 3, false},
                                           LimitCase{"FourExistAfterARestore", 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty name and one of blanks are treated alike: the error stands at the field, no signal is
// sent and nothing is stored.
TEST_F(AddBusinessControllerTest, ABlankNameIsRefusedUntilANameIsTyped) {
    addExisting("Main street");
    for (const char* blank : {"", "   "}) {
        controller->setName(blank);
        submit();
        EXPECT_EQ(controller->nameError(), "Enter a name") << '"' << blank << '"';
    }
    EXPECT_EQ(businesses().size(), 1);
    EXPECT_EQ(finished.count() + warnings.count() + failures.count(), 0);

    controller->setName("Riverside");
    // Typing a name clears the error at once, before the next submit.
    EXPECT_EQ(controller->nameError(), "");
    submit();
    EXPECT_EQ(businesses().size(), 2);
}

TEST_F(AddBusinessControllerTest, AFailedCreationIsReportedAndTheFormStaysUsable) {
    addExisting("Main street");
    // The trigger makes the database itself refuse the insert, so the error travels the real way
    // up, and its text must still be in the message.
    rawExecute("CREATE TRIGGER refuse_business BEFORE INSERT ON businesses "
               "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    controller->setName("Riverside");
    submit();

    ASSERT_EQ(failures.count(), 1);
    const QString message = failures.value(0).value(0).toString();
    EXPECT_TRUE(message.startsWith("Could not create business: ")) << message.toStdString();
    EXPECT_TRUE(message.contains("disk says no")) << message.toStdString();
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), std::nullopt);

    rawExecute("DROP TRIGGER refuse_business");
    // The name is not set again: the form kept it through the failure, so pressing the button once
    // more is enough.
    submit();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(businessNamed("Riverside"));
}

TEST_F(AddBusinessControllerTest, IsBusyOnlyWhileCreatingAndIgnoresASecondPress) {
    addExisting("Main street");
    controller->setName("Riverside");
    QList<bool> busyStates;
    // Connected after setName, so the list starts with the changes that submit() causes.
    QObject::connect(controller.get(), &AddBusinessController::changed,
                     [&] { busyStates << controller->busy(); });
    auto first = controller->submit();
    ASSERT_TRUE(waitUntil([&] { return controller->busy(); }));
    // Returns without creating anything, since the first submit is still busy. The first task is
    // kept and awaited afterwards, so that it has ended before the checks.
    QCoro::waitFor(controller->submit());
    QCoro::waitFor(std::move(first));

    EXPECT_EQ(businesses().size(), 2);
    EXPECT_EQ(finished.count(), 1);
    // Exactly one change to busy and one back; a second press that reported anything would add an
    // entry.
    EXPECT_EQ(busyStates, (QList<bool>{true, false}));
}

// Leaving the page while the count is read must not create a business behind
// the user's back, nor touch the gone controller.
TEST_F(AddBusinessControllerTest, LeavingThePageBeforeTheCountArrivesCreatesNothing) {
    addExisting("Main street");
    controller->setName("Riverside");
    // Hold the database worker so the count cannot arrive before the page goes.
    QSemaphore gate;
    // The semaphore starts at zero, so this job blocks the worker until release(). It refers to a
    // local variable, which must therefore outlive the job.
    const auto held = scope[databaseProvider].read()->run([&gate](SqlConnection&) { gate.acquire(); });
    auto task = controller->submit();
    // Destroys the controller while its submit is suspended at the count; the coroutine resumes
    // after the release and has to notice that the controller is gone.
    controller.reset();
    gate.release();
    QCoro::waitFor(std::move(task));
    // An empty job behind the others: once it is done, a creation queued by mistake would have
    // been carried out and would be counted below.
    scope[databaseProvider].read()->run([](SqlConnection&) {}).waitForFinished();

    EXPECT_EQ(businesses().size(), 1);
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), std::nullopt);
}

// The page may close while the business is being created; the late result
// then selects nothing and reaches no freed controller.
TEST(AddBusinessControllerOnFakes, APageClosedDuringCreationSelectsNothing) {
    auto fake = std::make_shared<FakeBusinessRepository>();
    // Makes the fake hold back its creation until release(), which gives a point to close the page
    // between the start of the creation and its result.
    fake->creates.active = true;
    AppScope scope;
    // Has to happen before the controller is built, because that is when the provider is handed
    // over.
    scope.overrideWith(businessRepositoryProvider, std::shared_ptr<BusinessRepository>(fake));
    FakeClock clock;
    auto controller = std::make_unique<AddBusinessController>(scope[businessRepositoryProvider],
                                                              scope[selectedBusinessIdProvider], clock);
    controller->setName("Riverside");
    QCoro::Task<void> submitting = controller->submit();
    ASSERT_TRUE(controller->busy());

    controller.reset();
    fake->creates.release();
    QCoro::waitFor(std::move(submitting));
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), std::nullopt);
    // The creation had already begun, so the business stays; closing the page drops the selection
    // and does not undo the write.
    EXPECT_EQ(fake->businesses.size(), 1);
}

} // namespace

} // namespace quorvane::test
