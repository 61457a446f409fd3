/*
 * Drives the add-business page with simulated keys and clicks over an app scope built on fakes,
 * then checks the stored rows, the selected business and the close requests. A test calls open()
 * first, which builds the page and a spy on its close signal, and then finds controls by object
 * name, so those names must match the page's. The base fixture stores one business beforehand, a
 * derived one stores three to fill the device, and a parameterised one repeats a layout check over
 * languages, widths and themes. Creation may finish after the click returns, so tests wait for its
 * visible result.
 */
#include "features/business/presentation/add_business_screen.h"

#include "core/providers/app_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_scope.h"
#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/business/presentation/add_business_controller.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/scoped_data_dir.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

class AddBusinessScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set through a static call, so this pointer would outlive the fixture if the destructor
        // did not clear it.
        AppSnackBar::setScheduler(&scheduler);
        // The count is virtual and is read here, not in a constructor, so that a derived fixture's
        // override takes effect.
        for (int i = 0; i < existingBusinesses(); ++i) {
            BusinessEntity business;
            business.name = QStringLiteral("Shop %1").arg(i + 1);
            business.currency = QStringLiteral("USD");
            business.createdAt = clock.now();
            repository()->create(business).waitForFinished();
        }
    }
    // The body runs before any member is destroyed: the page goes while the snack bar still has
    // its scheduler, and the snack bar drops the pointer before the scheduler itself is gone.
    ~AddBusinessScreenTest() override {
        screen.reset();
        AppSnackBar::setScheduler(nullptr);
    }
    virtual int existingBusinesses() const { return 1; }

    // The spy is attached last, so it counts only close requests made after the page is shown.
    void open(int width = 800) {
        screen = std::make_unique<AddBusinessScreen>(scope);
        screen->resize(width, 900);
        screen->show();
        closes = std::make_unique<QSignalSpy>(screen.get(), &AddBusinessScreen::closeRequested);
    }
    // Gives null when no child has both this object name and type T. The page must be open,
    // because screen is null until then.
    template <typename T>
    T* find(const char* name) const {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    // Keys go to the inner line edit and add to the text already there; they do not replace it.
    void typeName(const QString& text) {
        QTest::keyClicks(find<AppTextField>("addBusinessName")->lineEdit(), text);
    }
    void clickCreate() { QTest::mouseClick(find<QPushButton>("addBusinessCreate"), Qt::LeftButton); }

    std::shared_ptr<BusinessRepository> repository() { return scope[businessRepositoryProvider].read(); }
    QList<BusinessEntity> businesses() { return repository()->listAll().result(); }

    // The order of these members matters: the scheduler uses the clock, and the scope keeps
    // pointers to the four fakes, so they are built before it and destroyed after it.
    ScopedDataDir dataDir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    AppScope scope{AppConfig::retail(), AppScope::Services{&clock, &scheduler, &store, &windowManager}};
    std::unique_ptr<AddBusinessScreen> screen;
    std::unique_ptr<QSignalSpy> closes;
};

TEST_F(AddBusinessScreenTest, CreatesWhatWasTypedSelectsItAndAsksToClose) {
    open();
    typeName("  Harbour kiosk ");
    auto* currency = find<QComboBox>("addBusinessCurrency");
    ASSERT_EQ(currency->currentText(), "USD");
    // Pins the size of the currency list; adding or removing a currency means changing this
    // number.
    ASSERT_EQ(currency->count(), 54);
    currency->setCurrentIndex(currency->findText("GHS"));
    QTest::keyClicks(find<AppTextField>("addBusinessPhone")->lineEdit(), "024 555 0101");
    QTest::keyClicks(find<QPlainTextEdit>("addBusinessAddress"), "Pier 4");
    auto* blockSale = find<AppSwitchRow>("addBusinessBlockSale");
    // The switch starts on, so a single click must turn it off, and the false read back from the
    // row later proves that the choice was stored.
    ASSERT_TRUE(blockSale->isChecked());
    QTest::mouseClick(blockSale, Qt::LeftButton);
    EXPECT_FALSE(blockSale->isChecked());

    clickCreate();
    // The close request serves as the sign that the write is done; reading the rows right after
    // the click could be too early.
    ASSERT_TRUE(waitUntil([&] { return closes->count() == 1; }));

    // The seeded "Shop 1" is in the list too, so the new row is picked out by its trimmed name.
    // Had the spaces been stored, nothing would match and the next assertion would stop the test.
    std::optional<BusinessEntity> created;
    for (const BusinessEntity& business : businesses())
        if (business.name == "Harbour kiosk") created = business;
    ASSERT_TRUE(created);
    EXPECT_EQ(created->currency, "GHS");
    EXPECT_EQ(created->phone, QStringLiteral("024 555 0101"));
    EXPECT_EQ(created->address, QStringLiteral("Pier 4"));
    EXPECT_FALSE(created->blockSaleWhenOutOfStock);
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), created->id);
}

// A host may drop the page the moment it asks to close.
TEST_F(AddBusinessScreenTest, TheHostMayDeleteThePageFromItsCloseRequest) {
    open();
    // The page is deleted while its own signal is still being emitted, so the page must not touch
    // its members after emitting.
    QObject::connect(screen.get(), &AddBusinessScreen::closeRequested, [this] { screen.reset(); });
    typeName("Harbour kiosk");
    clickCreate();
    ASSERT_TRUE(waitUntil([&] { return screen == nullptr; }));
    // Gives work queued before the deletion a chance to run, so that a late callback into the
    // deleted page would show up here.
    QCoreApplication::processEvents();
    EXPECT_EQ(businesses().size(), 2);
}

TEST_F(AddBusinessScreenTest, ABlankNameShowsTheFieldsMessageAndWritesNothing) {
    open();
    typeName("   ");
    clickCreate();
    // Lets a wrongly started write or close request happen before the checks that there was none.
    QCoreApplication::processEvents();

    auto* name = find<AppTextField>("addBusinessName");
    EXPECT_EQ(name->errorText(), "Enter a name");
    // A widget counts as visible only when its parents are shown as well, which is why open()
    // shows the page.
    EXPECT_TRUE(name->findChild<QLabel*>("appTextFieldMessage")->isVisible());
    EXPECT_EQ(businesses().size(), 1);
    EXPECT_EQ(closes->count(), 0);

    // The field now holds three spaces and "Pier"; typing alone clears the message, without
    // another click on create.
    typeName("Pier");
    EXPECT_EQ(name->errorText(), "");
}

TEST_F(AddBusinessScreenTest, TheBackButtonAsksToClose) {
    open();
    QTest::mouseClick(find<QAbstractButton>("addBusinessBack"), Qt::LeftButton);
    EXPECT_EQ(closes->count(), 1);
    EXPECT_EQ(businesses().size(), 1);
}

// The switch row is rebuilt for a new language; what was chosen must survive
// and the new row must still reach the form.
TEST_F(AddBusinessScreenTest, ANewLanguageRelabelsThePageAndKeepsWhatWasChosen) {
    open();
    QTest::mouseClick(find<AppSwitchRow>("addBusinessBlockSale"), Qt::LeftButton);
    ASSERT_FALSE(screen->controller().blockSaleWhenOutOfStock());

    screen->setLocale(QLocale(QLocale::German));
    QCoreApplication::processEvents();

    EXPECT_EQ(find<QLabel>("addBusinessTitle")->text(), "Neues Unternehmen");
    EXPECT_EQ(find<QPushButton>("addBusinessCreate")->text(), "Unternehmen erstellen");
    // Looks the row up afresh, since the earlier one may be gone. A size of 1 also proves that no
    // old row stays behind under the page.
    const QList<AppSwitchRow*> rows = screen->findChildren<AppSwitchRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->isChecked());
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_TRUE(screen->controller().blockSaleWhenOutOfStock());
}

// Starts with three stored businesses, so the next one would be the fourth and exceed the limit
// named in the warning.
class FullDeviceScreenTest : public AddBusinessScreenTest {
protected:
    int existingBusinesses() const override { return 3; }
};

TEST_F(FullDeviceScreenTest, WarnsThatTheDeviceIsFullAndStays) {
    open();
    typeName("Fourth");
    clickCreate();
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::current() != nullptr; }));

    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::warning);
    EXPECT_EQ(AppSnackBar::current()->message(), "This device can hold at most 3 businesses.");
    EXPECT_EQ(businesses().size(), 3);
    EXPECT_EQ(closes->count(), 0);
    // The button must work again after the refusal, or the user could not retry without reopening
    // the page.
    EXPECT_TRUE(find<QPushButton>("addBusinessCreate")->isEnabled());
}

// The name becomes both the test's suffix and the picture's file name, so it must be unique and
// made of characters valid in a test name.
struct RenderCase {
    const char* name;
    QLocale::Language language;
    int width;
    bool dark = false;
};

class AddBusinessRendering : public AddBusinessScreenTest, public ::testing::WithParamInterface<RenderCase> {
protected:
    // The style sheet, default locale and layout direction belong to the whole process, so later
    // tests would inherit them if they were not put back here.
    void TearDown() override {
        screen.reset();
        theme.reset();
        qApp->setStyleSheet(QString());
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    std::unique_ptr<AppThemeController> theme;
};

// Every control stays inside the page at phone and desktop widths, on the
// reading side; with QUORVANE_SCREENSHOT_DIR set the pictures are saved there.
TEST_P(AddBusinessRendering, KeepsTheFormInsideThePage) {
    const RenderCase& c = GetParam();
    const bool rtl = c.language == QLocale::Arabic;
    // Locale, direction and theme are set before open(), so that the page is built under them.
    QLocale::setDefault(QLocale(c.language));
    QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    theme = std::make_unique<AppThemeController>(AppFlavor::retail, c.dark ? AppThemeController::Mode::dark
                                                                           : AppThemeController::Mode::light);
    open(c.width);
    QCoreApplication::processEvents();

    const auto* title = find<QLabel>("addBusinessTitle");
    EXPECT_EQ(title->text(), rtl ? QStringLiteral("نشاط تجاري جديد") : QStringLiteral("New business"));
    for (const char* name : {"addBusinessName", "addBusinessCurrency", "addBusinessPhone",
                             "addBusinessAddress", "addBusinessBlockSale", "addBusinessCreate"}) {
        const auto* widget = find<QWidget>(name);
        ASSERT_NE(widget, nullptr) << name;
        // Positions are relative to the direct parent, so the origin is mapped to the page first.
        // For example, a control at x 20 and 340 wide covers 20 to 359 and fits a page 380 wide,
        // whose last column is 379.
        const QRect area(widget->mapTo(screen.get(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(screen->rect().contains(area)) << name;
    }
    const auto* back = find<QAbstractButton>("addBusinessBack");
    const int backX = back->mapTo(screen.get(), QPoint(0, 0)).x();
    // At width 380 the middle is 190: English needs the button's left edge below 190, Arabic needs
    // it at 190 or beyond.
    EXPECT_EQ(backX < c.width / 2, !rtl);

    const QString dir = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        screen->grab().save(QDir(dir).filePath(QStringLiteral("add_business_%1.png").arg(c.name)));
}

INSTANTIATE_TEST_SUITE_P(, AddBusinessRendering,
                         ::testing::Values(RenderCase{"NarrowEnglish", QLocale::English, 380},
                                           RenderCase{"WideEnglish", QLocale::English, 1100},
                                           RenderCase{"NarrowArabic", QLocale::Arabic, 380},
                                           RenderCase{"WideArabic", QLocale::Arabic, 1100},
                                           RenderCase{"NarrowArabicDark", QLocale::Arabic, 380, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace quorvane::test
