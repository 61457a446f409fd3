/*
 * Checks the IPv4 rules, the controller that loads, edits, validates and saves printer settings,
 * and the screen built on it. A test fills the fake store first, because settings are read when
 * the controller or screen is made, then edits the draft and looks at the store, the notices and
 * the recorded prints. Nothing is really printed: the print callback records receipt and settings
 * and keeps the completion function, so a test print stays in progress until the test calls
 * finishPrint(). The screen tests reuse these fakes but act through widgets and read toasts and
 * field errors.
 */
#include "features/printer_settings/presentation/printer_settings_screen.h"

#include "core/config/app_config.h"
#include "core/utils/printer_settings_notifier.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/printer_settings/presentation/receipt_template_picker.h"
#include "platform/preference_store.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_printing.h"
#include "support/toast_text.h"

#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using namespace printer_prefs;

// One emission of the controller's notice signal, kept so that a test can check the severity as
// well as the text.
struct Notice {
    AppSnackKind kind;
    QString message;
};

class PrinterSettingsControllerTest : public ::testing::Test {
protected:
    // Builds a controller on the fixture's fakes and loads it. The callbacks capture the fixture,
    // so the controller must not outlive it; the business is looked up at each call, which lets a
    // test set it after the controller exists.
    std::unique_ptr<PrinterSettingsController> make() {
        PrinterSettingsController::Services services{
            notifier,
            store,
            clock,
            [this] { return business; },
            [this](const ReceiptData& receipt, const PrinterSettings& settings, std::function<void()> done) {
                printed.append({receipt, settings});
                // Kept instead of called: the controller counts as testing until the test runs it.
                // Before a first print it is empty, and calling it would throw.
                finishPrint = std::move(done);
            },
            &bluetooth,
            &printing,
        };
        auto controller = std::make_unique<PrinterSettingsController>(
            std::move(services), AppConfig::retail(), AppLocalizations(AppLanguage::en));
        QObject::connect(controller.get(), &PrinterSettingsController::notice,
                         [this](AppSnackKind kind, const QString& message) {
                             notices.append({kind, message});
                         });
        // Connected before loading, since load() itself can raise a notice, as it does for a
        // setting of the wrong kind.
        controller->load();
        return controller;
    }
    // Gives an empty string when nothing was reported, so a comparison fails cleanly where last()
    // on an empty list would be invalid.
    QString lastNotice() const { return notices.isEmpty() ? QString() : notices.last().message; }

    FakePreferenceStore store;
    // Takes the address of the store, which is therefore declared above it; members are built in
    // declaration order.
    PrinterSettingsNotifier notifier{&store};
    FakeClock clock;
    // Built from the clock, so it has to stay below it.
    FakeBluetoothPrinterChannel bluetooth{clock};
    FakePrintingService printing;
    // Empty means that no business is set up, and the test print then makes one up.
    std::optional<BusinessEntity> business;
    QList<std::pair<ReceiptData, PrinterSettings>> printed;
    std::function<void()> finishPrint;
    QList<Notice> notices;
};

// Each part is read as a decimal number, leading zeros or not: other
// readers take 010 for octal 8 and 127.1 for 127.0.0.1.
TEST(Ipv4, FourDecimalNumbersUpTo255) {
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.50", true},
        {"192.168.1.120", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"10.0.0.1", true},
        {"127.0.0.010", true},
        {"0177.0.0.1", true},
        {"127.000.000.001", true},
        {"010.001.000.255", true},
        {"192.168.001.005", true},
        {"0000000000000000000255.0.0.1", true},
        {"4294967296.0.0.1", false},
        {"4294967306.0.0.1", false},
        {"18446744073709551626.0.0.1", false},
        {"256.1.1.1", false},
        {"0256.1.1.1", false},
        {"192.168.1.256", false},
        {"1.2.3", false},
        {"127.1", false},
        {"2130706433", false},
        {"192.168..1", false},
        {"1.2.3.4.5", false},
        {"+1.2.3.4", false},
        {"1.2.3.+4", false},
        {"1.2.3.-0", false},
        {" 1.2.3.4", false},
        {"1. 2.3.4", false},
        {"a.b.c.d", false},
        {"0x7f.0.0.1", false},
        {"", false},
        {"127.0.0.1:9101", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isValidIpv4(QString::fromLatin1(text)), valid) << text;
}

// While typing, only what can no longer become an address is refused.
TEST(Ipv4, ATypedPrefixThatCanStillBecomeOneIsNoError) {
    // Missing or empty parts are fine here, because they can still be filled: "192.168.." passes
    // although isValidIpv4() refuses "192.168..1". What is refused is a part above 255, a
    // character that is neither digit nor dot, or a fourth dot, which would begin a fifth part.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"192.", true},
        {"192.168..", true},
        {"10.0.0.1", true},
        {"10.0", true},
        {"192.168.1.256", false},
        {"127.0.0.1:", false},
        {"1.2.3.4.", false},
        {"1234", false},
        {"printer", false},
        {"127.0.0.01", true},
        {"00", true},
        {"4294967306", false},
    };
    for (const auto& [text, could] : cases)
        EXPECT_EQ(couldBecomeIpv4(QString::fromLatin1(text)), could) << text;
}

TEST_F(PrinterSettingsControllerTest, ChecksRunInOrderAndTheFirstFailureWarns) {
    // A malformed address is refused even when Bluetooth is chosen and the address is not needed.
    // A blank one is not malformed: it passes for Bluetooth and is refused only for a network
    // printer. The interface text is checked whatever the connection, and -1 is its lowest
    // accepted value.
    const struct {
        const char* name;
        PrinterConnectionType type;
        const char* address;
        const char* interfaceText;
        std::optional<QString> bluetoothAddress;
        std::optional<QString> usbDeviceId;
        const char* warning; // nullptr: accepted
    } cases[] = {
        {"LeftoverBadAddressUnderBluetooth", PrinterConnectionType::bluetooth, "192.168..1", "-1",
         QStringLiteral("AA:BB"), std::nullopt, "Enter a valid IPv4 address (example: 192.168.1.120)."},
        {"InterfaceNotANumber",
         PrinterConnectionType::network,
         "10.0.0.2",
         "x",
         {},
         {},
         "USB interface must be -1 (auto) or 0+."},
        {"InterfaceBelowAuto",
         PrinterConnectionType::network,
         "10.0.0.2",
         "-2",
         {},
         {},
         "USB interface must be -1 (auto) or 0+."},
        {"NetworkWithoutAddress",
         PrinterConnectionType::network,
         "  ",
         "-1",
         {},
         {},
         "Enter a valid printer IP."},
        {"BluetoothBlank",
         PrinterConnectionType::bluetooth,
         "",
         "-1",
         QStringLiteral("  "),
         {},
         "Select a Bluetooth printer first."},
        {"UsbWithoutPrinter",
         PrinterConnectionType::usb,
         "",
         "-1",
         {},
         std::nullopt,
         "Select a USB printer first."},
        {"BluetoothReady", PrinterConnectionType::bluetooth, "", " 2 ", QStringLiteral("AA:BB"), {}, nullptr},
    };
    for (const auto& c : cases) {
        // The rows share one fixture, so notices and stored values of the row before must go, or
        // the count of one notice and the loaded draft would be wrong.
        notices.clear();
        store.values.clear();
        store.setString(kConnectionType, storageText(c.type));
        if (c.bluetoothAddress) store.setString(kBluetoothAddress, *c.bluetoothAddress);
        if (c.usbDeviceId) store.setString(kUsbDeviceId, *c.usbDeviceId);
        store.setString(kNetworkIp, QStringLiteral("10.9.9.9"));
        auto controller = make();
        controller->setAddressText(QString::fromLatin1(c.address));
        controller->setInterfaceText(QString::fromLatin1(c.interfaceText));
        const std::optional<PrinterSettings> result = controller->validatedDraft();
        if (c.warning) {
            EXPECT_FALSE(result) << c.name;
            ASSERT_EQ(notices.size(), 1) << c.name;
            EXPECT_EQ(notices[0].kind, AppSnackKind::warning);
            EXPECT_EQ(notices[0].message, c.warning) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            EXPECT_FALSE(result->networkIpAddress) << "an empty field clears the stored address";
            // The text was " 2 ", so the spaces around the number are ignored.
            EXPECT_EQ(result->usbInterfaceNumber, 2);
            EXPECT_TRUE(notices.isEmpty());
        }
    }
}

TEST_F(PrinterSettingsControllerTest, SaveWritesBackWhatWasLoadedAndTheCheckedAddress) {
    // Neither the interface number nor the driver type is edited below, yet both must survive:
    // save writes the loaded draft back, and a value lost on loading would be overwritten.
    store.setInt(kUsbInterfaceNumber, 3);
    store.setString(kUsbDriverType, QStringLiteral("ftdi"));
    auto controller = make();
    EXPECT_EQ(controller->interfaceText(), "3");
    // The spaces are trimmed by the check, and the trimmed form is what reaches the store.
    controller->setAddressText(QStringLiteral(" 192.168.1.50 "));
    controller->setReceiptTemplate(ReceiptTemplate::minimal);
    controller->save();
    EXPECT_EQ(lastNotice(), "Printer settings saved");
    EXPECT_EQ(store.values.value(kUsbInterfaceNumber), PreferenceStore::Value(qint64(3)));
    EXPECT_EQ(store.values.value(kUsbDriverType), PreferenceStore::Value(QStringLiteral("ftdi")));
    EXPECT_EQ(store.values.value(kNetworkIp), PreferenceStore::Value(QStringLiteral("192.168.1.50")));
    EXPECT_EQ(store.values.value(kReceiptTemplate), PreferenceStore::Value(QStringLiteral("minimal")));
    EXPECT_FALSE(controller->isSaving());

    // A failed write is reported with its reason and must also release the saving flag, or the
    // controller would stay busy after the error.
    store.failWrites = true;
    controller->save();
    EXPECT_EQ(lastNotice(), "Could not save printer settings: Preference write failed");
    EXPECT_FALSE(controller->isSaving());
}

TEST_F(PrinterSettingsControllerTest, WrongKindSettingShowsTheDefaultAndAnError) {
    // The connection type is stored as text, so an integer under this key cannot be read as one.
    store.setInt(kConnectionType, 2);
    store.setString(kPaperSize, QStringLiteral("80"));
    auto controller = make();
    ASSERT_TRUE(controller->draft());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_EQ(controller->draft()->connectionType, PrinterConnectionType::network);
    EXPECT_EQ(controller->draft()->paperSize, PrinterPaperSize::mm80);
    // One unreadable setting does not stop the load: the draft exists, the paper size next to it
    // is read, and the single notice names the key at fault.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, AppSnackKind::error);
    EXPECT_TRUE(notices[0].message.contains(kConnectionType));
}

TEST_F(PrinterSettingsControllerTest, TestPrintUsesTheUnsavedDraftAndATestBusiness) {
    store.setString(kNetworkIp, QStringLiteral("10.0.0.1"));
    auto controller = make();
    controller->setAddressText(QStringLiteral("10.0.0.99"));
    controller->testPrint();
    ASSERT_EQ(printed.size(), 1);
    // These are references into the list. The second print below appends to it and may move its
    // elements, so they must not be used after that.
    const auto& [receipt, settings] = printed[0];
    EXPECT_EQ(receipt.business.id, "test-business");
    EXPECT_EQ(receipt.business.name, "Quorvane Test Store");
    EXPECT_EQ(receipt.business.currency, "USD");
    EXPECT_EQ(receipt.saleNumber, "TEST-PRINT");
    ASSERT_EQ(receipt.lines.size(), 1);
    EXPECT_EQ(receipt.lines[0].name, "Printer test item");
    EXPECT_EQ(receipt.total, 1);
    EXPECT_EQ(receipt.paymentMethodLabel, "Cash");
    EXPECT_EQ(settings.networkIpAddress, QStringLiteral("10.0.0.99"));
    EXPECT_EQ(store.values.value(kNetworkIp), PreferenceStore::Value(QStringLiteral("10.0.0.1")));

    // While it prints every other action waits.
    EXPECT_TRUE(controller->isTesting());
    controller->setReceiptTemplate(ReceiptTemplate::modern);
    controller->save();
    controller->testPrint();
    EXPECT_EQ(controller->draft()->receiptTemplate, ReceiptTemplate::classic);
    EXPECT_EQ(printed.size(), 1);
    EXPECT_FALSE(store.values.contains(kReceiptTemplate));
    finishPrint();
    EXPECT_FALSE(controller->isTesting());

    // Set while the controller already exists; the next print picks it up because the business is
    // asked for anew.
    business = BusinessEntity{};
    business->name = QStringLiteral("Corner Cafe");
    controller->testPrint();
    // Two and not three: the test print requested during the first one was dropped, not queued.
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[1].first.business.name, "Corner Cafe");
}

TEST(InstalledPrinters, DefaultFirstThenByNameIgnoringCase) {
    // Zebra would be last by name, but its default flag puts it first. The last flag says whether
    // a printer is available; canon is not, and still keeps its place in the list.
    const QList<InstalledPrinter> sorted = sortedInstalledPrinters({
        {"ipp://b", "brother", {}, {}, false, true},
        {"ipp://z", "Zebra", {}, {}, true, true},
        {"ipp://a", "Axiohm", {}, {}, false, true},
        {"ipp://c", "canon", {}, {}, false, false},
    });
    QStringList names;
    for (const InstalledPrinter& p : sorted)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Zebra", "Axiohm", "brother", "canon"}));
}

TEST_F(PrinterSettingsControllerTest, PickersSetOnlyTheChosenDevice) {
    store.setString(kConnectionType, QStringLiteral("usb"));
    auto controller = make();
    QList<InstalledPrinter> offered;
    QObject::connect(controller.get(), &PrinterSettingsController::installedPrintersReady,
                     [&](const QList<InstalledPrinter>& printers) { offered = printers; });
    // Offered in sorted order, so the default Zebra becomes offered[0] and the unavailable Axiohm
    // offered[1].
    printing.printers = {{"ipp://a", "Axiohm", {}, {}, false, false},
                         {"ipp://z", "Zebra", {}, {}, true, true}};
    controller->pickInstalledPrinter();
    ASSERT_EQ(offered.size(), 2);
    // Picking lasts from the offer until a choice is made, and a refused choice ends it as well.
    EXPECT_TRUE(controller->isPicking());
    controller->chooseInstalledPrinter(offered[1]); // unavailable: not taken
    EXPECT_FALSE(controller->draft()->usbDeviceId);
    EXPECT_FALSE(controller->isPicking());
    controller->pickInstalledPrinter();
    controller->chooseInstalledPrinter(offered[0]);
    EXPECT_EQ(controller->draft()->usbDeviceId, QStringLiteral("system-printer:ipp://z"));
    EXPECT_EQ(controller->draft()->usbDeviceName, QStringLiteral("Zebra"));
    EXPECT_EQ(controller->draft()->connectionType, PrinterConnectionType::usb);

    printing.printers.clear();
    controller->pickInstalledPrinter();
    EXPECT_EQ(lastNotice(), "No USB printers detected.");
    // A platform that cannot list printers gets another message than one that lists none.
    printing.canList = false;
    controller->pickInstalledPrinter();
    EXPECT_EQ(lastNotice(), "USB printers are available on Android, Windows, and macOS.");
    EXPECT_FALSE(controller->isPicking());

    QList<BluetoothDeviceInfo> paired;
    QObject::connect(controller.get(), &PrinterSettingsController::bluetoothDevicesReady,
                     [&](const QList<BluetoothDeviceInfo>& devices) { paired = devices; });
    // The name is blank, so the address has to stand in for it in the draft.
    bluetooth.paired = {{QStringLiteral("  "), QStringLiteral("00:11:22:33:44:55")}};
    controller->pickBluetoothPrinter();
    ASSERT_EQ(paired.size(), 1);
    controller->chooseBluetoothDevice(paired[0]);
    EXPECT_EQ(controller->draft()->bluetoothAddress, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(controller->draft()->bluetoothName, QStringLiteral("00:11:22:33:44:55"));

    // Bluetooth being off and a failed query are told apart, and after both the controller must be
    // free to pick again.
    bluetooth.bluetoothOn = false;
    controller->pickBluetoothPrinter();
    EXPECT_EQ(lastNotice(), "Please enable Bluetooth first.");
    bluetooth.bluetoothOn = true;
    bluetooth.pairedError = QStringLiteral("adapter gone");
    controller->pickBluetoothPrinter();
    EXPECT_EQ(lastNotice(), "Could not load Bluetooth printers: adapter gone");
    EXPECT_FALSE(controller->isPicking());
}

// Adds the screen to the controller fixture. The screen makes its own controller from the
// services, so make() and the captured notices play no part here; messages are read from the toast
// or the field.
class PrinterSettingsScreenTest : public PrinterSettingsControllerTest {
protected:
    std::unique_ptr<PrinterSettingsScreen> makeScreen() {
        PrinterSettingsController::Services services{
            notifier,
            store,
            clock,
            [] { return std::optional<BusinessEntity>(); },
            [this](const ReceiptData& receipt, const PrinterSettings& settings, std::function<void()> done) {
                printed.append({receipt, settings});
                finishPrint = std::move(done);
            },
            &bluetooth,
            &printing,
        };
        auto screen = std::make_unique<PrinterSettingsScreen>(std::move(services), AppConfig::retail());
        screen->resize(700, 900);
        screen->show();
        // Clicks and visibility checks need a window that is really shown. EXPECT is used because
        // ASSERT returns without a value, which does not compile in a function that returns a
        // pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        QCoreApplication::processEvents();
        return screen;
    }
    FakePlatform platform;
};

TEST_F(PrinterSettingsScreenTest, TemplateCardsChooseAndStayInertWhileBusy) {
    // The connection defaults to network, so without an address the test print further down would
    // be refused and nothing recorded.
    store.setString(kNetworkIp, QStringLiteral("10.0.0.1"));
    auto screen = makeScreen();
    auto* picker = screen->findChild<ReceiptTemplatePicker*>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible()) << "the form shows, not the spinner";
    // Collects the selected cards in a list, so that no selection or two at once fails the
    // comparison too.
    const auto selected = [&] {
        QList<ReceiptTemplate> on;
        for (auto t : {ReceiptTemplate::classic, ReceiptTemplate::modern, ReceiptTemplate::minimal})
            if (picker->card(t)->isSelected()) on << t;
        return on;
    };
    EXPECT_EQ(selected(), QList<ReceiptTemplate>{ReceiptTemplate::classic});
    QTest::mouseClick(picker->card(ReceiptTemplate::modern), Qt::LeftButton);
    EXPECT_EQ(selected(), QList<ReceiptTemplate>{ReceiptTemplate::modern});

    // Leaves the screen busy until finishPrint(), which is the state the next click on a card is
    // tested in.
    QTest::mouseClick(screen->findChild<AppButton*>(QStringLiteral("printerTestPrint")), Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].second.receiptTemplate, ReceiptTemplate::modern);
    QTest::mouseClick(picker->card(ReceiptTemplate::minimal), Qt::LeftButton);
    EXPECT_EQ(selected(), QList<ReceiptTemplate>{ReceiptTemplate::modern});
    EXPECT_FALSE(screen->findChild<AppButton*>(QStringLiteral("printerSettingsBottomSave"))->isEnabled());
    finishPrint();
    QTest::mouseClick(picker->card(ReceiptTemplate::minimal), Qt::LeftButton);
    EXPECT_EQ(selected(), QList<ReceiptTemplate>{ReceiptTemplate::minimal});
}

// A filter that dropped the ":" of 127.0.0.1:9101 made another address of
// it without a word: what is typed stays whole and is refused aloud.
TEST_F(PrinterSettingsScreenTest, TheAddressKeepsWhatIsTypedAndRefusesWhatIsNoAddress) {
    auto screen = makeScreen();
    auto* field = screen->findChild<AppTextField*>(QStringLiteral("printerIpAddress"));
    ASSERT_TRUE(field);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(field->hasError());
    // The colon already rules out an address, so the error shows while typing, without a click on
    // Save.
    QTest::keyClicks(field->lineEdit(), QStringLiteral(":9101"));
    EXPECT_EQ(field->text(), "127.0.0.1:9101");
    EXPECT_EQ(field->errorText(), "Enter a valid IPv4 address (example: 192.168.1.120).");

    QTest::mouseClick(screen->findChild<AppButton*>(QStringLiteral("printerTestPrint")), Qt::LeftButton);
    QTest::mouseClick(screen->findChild<AppButton*>(QStringLiteral("printerSettingsBottomSave")),
                      Qt::LeftButton);
    // Both buttons were clicked on the bad text, and neither printed nor stored it.
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_FALSE(store.values.contains(kNetworkIp));

    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(field->hasError());
    QTest::mouseClick(screen->findChild<AppButton*>(QStringLiteral("printerTestPrint")), Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].second.networkIpAddress, QStringLiteral("127.0.0.1"));
}

// An address with leading zeros, saved by an older build, is the printer
// it always named: no error, and Test print and Save take it as stored.
TEST_F(PrinterSettingsScreenTest, AStoredAddressWithLeadingZerosIsShownAndKeptWithoutError) {
    store.setString(kNetworkIp, QStringLiteral("127.0.0.010"));
    auto screen = makeScreen();
    auto* field = screen->findChild<AppTextField*>(QStringLiteral("printerIpAddress"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "127.0.0.010");
    EXPECT_FALSE(field->hasError());

    QTest::mouseClick(screen->findChild<AppButton*>(QStringLiteral("printerTestPrint")), Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1);
    // The text is passed on as stored and not rewritten to 127.0.0.10.
    EXPECT_EQ(printed[0].second.networkIpAddress, QStringLiteral("127.0.0.010"));
    // Save is ignored while a test print runs, so the print has to end first.
    finishPrint();
    QTest::mouseClick(screen->findChild<AppButton*>(QStringLiteral("printerSettingsBottomSave")),
                      Qt::LeftButton);
    EXPECT_EQ(toastText(), "Printer settings saved");
    EXPECT_EQ(store.values.value(kNetworkIp), PreferenceStore::Value(QStringLiteral("127.0.0.010")));
}

// 127.1 could still grow into an address while typed, so it shows no error
// then; refused by Save or Test print, the field says why as well as the
// warning, until it is edited again.
TEST_F(PrinterSettingsScreenTest, AShortAddressRefusedOnSaveGetsTheFieldsErrorToo) {
    const QString refused = QStringLiteral("Enter a valid IPv4 address (example: 192.168.1.120).");
    auto screen = makeScreen();
    auto* field = screen->findChild<AppTextField*>(QStringLiteral("printerIpAddress"));
    ASSERT_TRUE(field);
    for (const char* button : {"printerSettingsBottomSave", "printerTestPrint"}) {
        // The second round starts with "127.1.0" left over from the first.
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("127.1"));
        EXPECT_FALSE(field->hasError()) << button;
        QTest::mouseClick(screen->findChild<AppButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        EXPECT_EQ(toastText(), refused) << button;
        EXPECT_EQ(field->errorText(), refused) << button;
        // "127.1.0" is still no full address, but the edit drops the refusal and the rule for
        // typing applies again.
        QTest::keyClicks(field->lineEdit(), QStringLiteral(".0"));
        EXPECT_FALSE(field->hasError()) << button;
    }
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_FALSE(store.values.contains(kNetworkIp));
}

TEST_F(PrinterSettingsScreenTest, WideWindowMovesSaveToTheSideCard) {
    auto screen = makeScreen();
    // Both areas exist at either width and only their visibility changes, so these pointers stay
    // usable after the resize.
    auto* side = screen->findChild<QWidget*>(QStringLiteral("printerSettingsSideCard"));
    auto* bottom = screen->findChild<QWidget*>(QStringLiteral("printerSettingsBottomBar"));
    EXPECT_FALSE(side->isVisible());
    EXPECT_TRUE(bottom->isVisible());
    screen->resize(1200, 800);
    // Lets the resize and the layout change it causes take effect before visibility is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(side->isVisible());
    EXPECT_FALSE(bottom->isVisible());
}

} // namespace
} // namespace quorvane::test
