/*
 * Tests how printer settings travel between a key-value store and the PrinterSettings struct, and
 * how the notifier publishes them. Loading is lenient: a missing, unknown or wrongly typed value
 * becomes that key's default and the other keys still load. Saving cleans the texts and removes
 * the keys of blank addresses. The notifier loads when it is constructed, and on a change it saves
 * first and updates its state only if that succeeds. A fake store stands in for the platform, so
 * the tests can fill and read its values directly.
 */
#include "core/utils/printer_settings.h"
#include "core/utils/printer_settings_notifier.h"

#include "support/fake_platform.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using namespace printer_prefs;
using Value = PreferenceStore::Value;

// Compares with a default-constructed PrinterSettings and then with literal values, so a default
// changed in the struct itself is caught as well.
TEST(PrinterSettings, EmptyStoreGivesDefaults) {
    FakePreferenceStore store;
    const PrinterSettings loaded = loadPrinterSettingsFromPrefs(store);
    EXPECT_EQ(loaded, PrinterSettings{});
    EXPECT_EQ(loaded.connectionType, PrinterConnectionType::network);
    EXPECT_EQ(loaded.paperSize, PrinterPaperSize::mm58);
    EXPECT_FALSE(loaded.networkIpAddress || loaded.bluetoothAddress || loaded.bluetoothName ||
                 loaded.usbDeviceId || loaded.usbDeviceName);
    EXPECT_EQ(loaded.usbDriverType, UsbDriverType::autoDetect);
    EXPECT_EQ(loaded.usbInterfaceNumber, -1);
    EXPECT_EQ(loaded.receiptTemplate, ReceiptTemplate::classic);
}

struct StoredCase {
    const char* name;
    QString key;
    Value stored;
    // Looks at the one field under test; the other fields are not compared.
    std::function<bool(const PrinterSettings&)> check;
};

class PrinterSettingsLoad : public ::testing::TestWithParam<StoredCase> {};

TEST_P(PrinterSettingsLoad, ReadsStoredValue) {
    FakePreferenceStore store;
    store.values.insert(GetParam().key, GetParam().stored);
    EXPECT_TRUE(GetParam().check(loadPrinterSettingsFromPrefs(store)));
}

// Stored words must match exactly: "80 " and "80mm" both fall back to mm58, and "Bluetooth" with a
// capital falls back to network. Reading does not trim, so the IP address comes back with its
// blanks; trimming belongs to saving. An interface number below -1 is raised to -1.
INSTANTIATE_TEST_SUITE_P(
    , PrinterSettingsLoad,
    ::testing::Values(
        StoredCase{"Paper80", kPaperSize, QStringLiteral("80"),
                   [](const auto& s) { return s.paperSize == PrinterPaperSize::mm80; }},
        StoredCase{"Paper80WithBlank", kPaperSize, QStringLiteral("80 "),
                   [](const auto& s) { return s.paperSize == PrinterPaperSize::mm58; }},
        StoredCase{"Paper80mm", kPaperSize, QStringLiteral("80mm"),
                   [](const auto& s) { return s.paperSize == PrinterPaperSize::mm58; }},
        StoredCase{"Bluetooth", kConnectionType, QStringLiteral("bluetooth"),
                   [](const auto& s) { return s.connectionType == PrinterConnectionType::bluetooth; }},
        StoredCase{"BluetoothCapitalised", kConnectionType, QStringLiteral("Bluetooth"),
                   [](const auto& s) { return s.connectionType == PrinterConnectionType::network; }},
        StoredCase{"Usb", kConnectionType, QStringLiteral("usb"),
                   [](const auto& s) { return s.connectionType == PrinterConnectionType::usb; }},
        StoredCase{"InterfaceBelowMinusOne", kUsbInterfaceNumber, qint64(-7),
                   [](const auto& s) { return s.usbInterfaceNumber == -1; }},
        StoredCase{"InterfaceThree", kUsbInterfaceNumber, qint64(3),
                   [](const auto& s) { return s.usbInterfaceNumber == 3; }},
        StoredCase{"DriverFtdi", kUsbDriverType, QStringLiteral("ftdi"),
                   [](const auto& s) { return s.usbDriverType == UsbDriverType::ftdi; }},
        StoredCase{"DriverUnknown", kUsbDriverType, QStringLiteral("pl2303"),
                   [](const auto& s) { return s.usbDriverType == UsbDriverType::autoDetect; }},
        StoredCase{"TemplateMinimal", kReceiptTemplate, QStringLiteral("minimal"),
                   [](const auto& s) { return s.receiptTemplate == ReceiptTemplate::minimal; }},
        StoredCase{"TemplateUnknown", kReceiptTemplate, QStringLiteral("fancy"),
                   [](const auto& s) { return s.receiptTemplate == ReceiptTemplate::classic; }},
        StoredCase{"IpNotTrimmedOnRead", kNetworkIp, QStringLiteral(" 10.0.0.5 "),
                   [](const auto& s) { return s.networkIpAddress == QStringLiteral(" 10.0.0.5 "); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterSettings, WrongKindReadsAsTheKeysDefaultAndIsReported) {
    // No conversion is tried: the number 80 is not taken for the text "80", the text "2" gives -1
    // and not 2, and true leaves the address absent.
    for (const auto& [key, value] : {std::pair<QString, Value>{kPaperSize, qint64(80)},
                                     std::pair<QString, Value>{kUsbInterfaceNumber, QStringLiteral("2")},
                                     std::pair<QString, Value>{kNetworkIp, true}}) {
        FakePreferenceStore store;
        store.values.insert(key, value);
        // A good value under another key still loads.
        store.values.insert(kReceiptTemplate, QStringLiteral("modern"));
        QStringList wrongKind;
        PrinterSettings expected;
        expected.receiptTemplate = ReceiptTemplate::modern;
        EXPECT_EQ(loadPrinterSettingsFromPrefs(store, &wrongKind), expected) << key.toStdString();
        // Exactly one entry is expected: neither the good template key nor the keys missing from
        // the store may be listed.
        EXPECT_EQ(wrongKind, QStringList{key});
    }
}

TEST(PrinterSettings, SaveTrimsAndPairsKeys) {
    FakePreferenceStore store;
    PrinterSettings settings;
    settings.connectionType = PrinterConnectionType::usb;
    settings.paperSize = PrinterPaperSize::mm80;
    settings.networkIpAddress = QStringLiteral("  192.168.1.50 ");
    settings.bluetoothAddress = QStringLiteral(" 00:11:22:33:44:55");
    settings.usbDeviceId = QStringLiteral("system-printer:ipp://localhost/printers/tm");
    settings.usbDeviceName = QStringLiteral(" TM-T20 ");
    settings.usbDriverType = UsbDriverType::cp210x;
    settings.usbInterfaceNumber = 2;
    settings.receiptTemplate = ReceiptTemplate::modern;
    savePrinterSettingsToPrefs(store, settings);

    // The whole map is compared, so a stray extra key fails too. The connection type does not
    // filter what is written: with USB selected, the network and Bluetooth keys are stored as
    // well.
    const QHash<QString, Value> expected{
        {kConnectionType, QStringLiteral("usb")},
        {kPaperSize, QStringLiteral("80")},
        // The USB printer is selected, but the network address stays.
        {kNetworkIp, QStringLiteral("192.168.1.50")},
        {kBluetoothAddress, QStringLiteral("00:11:22:33:44:55")},
        {kBluetoothName, QString()}, // an address without a name stores ""
        {kUsbDeviceId, QStringLiteral("system-printer:ipp://localhost/printers/tm")},
        {kUsbDeviceName, QStringLiteral("TM-T20")},
        {kUsbDriverType, QStringLiteral("cp210x")},
        {kUsbInterfaceNumber, qint64(2)},
        {kReceiptTemplate, QStringLiteral("modern")},
    };
    EXPECT_EQ(store.values, expected);

    const PrinterSettings loaded = loadPrinterSettingsFromPrefs(store);
    // An optional without a value is unequal to any QString, so this passes only when the name is
    // present. It was never set in settings; saving the address stored it as empty.
    EXPECT_EQ(loaded.bluetoothName, QString()); // empty, not absent
    EXPECT_EQ(loaded.networkIpAddress, QStringLiteral("192.168.1.50"));
    EXPECT_EQ(loaded.usbDriverType, UsbDriverType::cp210x);
}

// An address and its name are kept or removed together, and the address decides. "Kept name" is
// therefore dropped along with the blank Bluetooth address. The USB id is not set at all, which
// has the same effect as a blank one.
TEST(PrinterSettings, BlankAddressRemovesItsKeys) {
    FakePreferenceStore store;
    // Old values are needed here: on an empty store the keys would be missing even if saving
    // removed nothing.
    store.values = {{kNetworkIp, QStringLiteral("10.0.0.1")},
                    {kBluetoothAddress, QStringLiteral("AA")},
                    {kBluetoothName, QStringLiteral("Old")},
                    {kUsbDeviceId, QStringLiteral("usb-1")},
                    {kUsbDeviceName, QStringLiteral("Old USB")}};
    PrinterSettings settings;
    settings.networkIpAddress = QStringLiteral("   ");
    settings.bluetoothAddress = QStringLiteral(" ");
    settings.bluetoothName = QStringLiteral("Kept name");
    savePrinterSettingsToPrefs(store, settings);
    for (const QString& key : {kNetworkIp, kBluetoothAddress, kBluetoothName, kUsbDeviceId, kUsbDeviceName})
        EXPECT_FALSE(store.values.contains(key)) << key.toStdString();
}

TEST(PrinterSettings, CopyWithKeepsDriverAndClearsAddressOnRequest) {
    PrinterSettings settings;
    settings.usbDriverType = UsbDriverType::ch34x;
    settings.networkIpAddress = QStringLiteral("10.0.0.9");
    settings.bluetoothName = QStringLiteral("BT");

    const PrinterSettings changed = settings.copyWith({.connectionType = PrinterConnectionType::bluetooth,
                                                       .paperSize = PrinterPaperSize::mm80,
                                                       .networkIpAddress = QStringLiteral("10.0.0.10"),
                                                       .clearNetworkIpAddress = true,
                                                       .usbInterfaceNumber = 4});
    EXPECT_EQ(changed.usbDriverType, UsbDriverType::ch34x);
    EXPECT_FALSE(changed.networkIpAddress.has_value());
    EXPECT_EQ(changed.bluetoothName, QStringLiteral("BT"));
    EXPECT_EQ(changed.connectionType, PrinterConnectionType::bluetooth);
    EXPECT_EQ(changed.paperSize, PrinterPaperSize::mm80);
    EXPECT_EQ(changed.usbInterfaceNumber, 4);
    EXPECT_EQ(settings.copyWith({.networkIpAddress = QStringLiteral("1.2.3.4")}).networkIpAddress,
              QStringLiteral("1.2.3.4"));
    EXPECT_EQ(settings.copyWith({}), settings);
}

// Fails from the first write to one key on.
class FailingStore : public FakePreferenceStore {
public:
    explicit FailingStore(QString failAt)
        : m_failAt(std::move(failAt)) {}
    void setValue(const QString& key, const Value& value) override {
        // The flag goes up before the base call, so the write of this key already runs with it
        // set, and nothing here lowers it again for later keys.
        if (key == m_failAt) failWrites = true;
        FakePreferenceStore::setValue(key, value);
    }

private:
    QString m_failAt;
};

TEST(PrinterSettingsNotifier, PublishesWhatItSaved) {
    FakePreferenceStore store;
    store.values.insert(kPaperSize, QStringLiteral("80"));
    // The constructor loads by itself, so the store has to be filled before this line. The
    // notifier is handed the store's address, and declaring the store first makes it outlive the
    // notifier.
    PrinterSettingsNotifier notifier(&store);
    ASSERT_EQ(notifier.state().kind(), AsyncValue<PrinterSettings>::Kind::data);
    EXPECT_EQ(notifier.state().value().paperSize, PrinterPaperSize::mm80);

    // Counting starts after construction, so the initial load is not part of the one change
    // expected below.
    int changes = 0;
    QObject::connect(&notifier, &NotifierBase::changed, [&] { ++changes; });
    PrinterSettings settings;
    settings.networkIpAddress = QStringLiteral(" 10.0.0.7 ");
    notifier.applyPrinterSettings(settings);
    EXPECT_EQ(changes, 1);
    // The state keeps the text as given; the store has it trimmed.
    EXPECT_EQ(notifier.state().value().networkIpAddress, QStringLiteral(" 10.0.0.7 "));
    EXPECT_EQ(store.values.value(kNetworkIp), Value(QStringLiteral("10.0.0.7")));
}

TEST(PrinterSettingsNotifier, FailedSaveStopsAndKeepsState) {
    // Saving is not atomic: what was written before the failing key stays. Afterwards the store
    // says 80 while the published state still has mm58. The last two checks rely on the write
    // order paper size, driver type, receipt template, so moving either of the other two across
    // the driver type breaks this test.
    FailingStore store(kUsbDriverType);
    store.values.insert(kReceiptTemplate, QStringLiteral("minimal"));
    PrinterSettingsNotifier notifier(&store);
    const PrinterSettings before = notifier.state().value();

    PrinterSettings settings;
    settings.paperSize = PrinterPaperSize::mm80;
    EXPECT_THROW(notifier.applyPrinterSettings(settings), std::runtime_error);
    EXPECT_EQ(notifier.state().value(), before);
    EXPECT_EQ(store.values.value(kPaperSize), Value(QStringLiteral("80"))); // written before the failure
    EXPECT_EQ(store.values.value(kReceiptTemplate), Value(QStringLiteral("minimal"))); // after it: old value
}

TEST(PrinterSettingsNotifier, WrongKindLoadsTheDefaultInsteadOfAnError) {
    FakePreferenceStore store;
    // The number 1 is not read as an index into the connection types. The key falls back to
    // network, and the bad entry neither puts the notifier into an error state nor stops the paper
    // size from loading.
    store.values.insert(kConnectionType, qint64(1));
    store.values.insert(kPaperSize, QStringLiteral("80"));
    PrinterSettingsNotifier notifier(&store);
    ASSERT_FALSE(notifier.state().hasError());
    EXPECT_EQ(notifier.state().value().connectionType, PrinterConnectionType::network);
    EXPECT_EQ(notifier.state().value().paperSize, PrinterPaperSize::mm80);
}

} // namespace
} // namespace quorvane::test
