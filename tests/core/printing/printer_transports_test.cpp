/*
 * Sends print jobs over Bluetooth, USB and the network, and checks which bytes reach the device,
 * at what time, and which error comes back. The Bluetooth and USB tests use fake channels with a
 * scheduler and clock that move only when a test advances them, so delays are checked to the
 * millisecond. The network tests use real sockets with the system scheduler and wait for results.
 * A job reports through one callback, where a null exception pointer means success and otherwise
 * the message and exception type name the cause.
 */
#include "core/printing/printer_transports.h"

#include "support/fake_clock.h"
#include "support/fake_printing.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using namespace std::chrono_literals;

namespace {

// The message can only be reached by throwing the stored exception again. A null pointer gives an
// empty string, so a successful job has no text.
QString failureText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// A null error stands for success but is also the starting state, so finished is needed to tell a
// job that succeeded from one that never reported. atMs is filled in by the fixture's record
// callback and otherwise stays -1.
struct Outcome {
    bool finished = false;
    std::exception_ptr error;
    qint64 atMs = -1;
    QString text() const { return failureText(error); }
};

class TransportsTest : public ::testing::Test {
protected:
    TransportsTest() {
        transports.setBluetoothChannel(&bluetooth);
        transports.setUsbChannel(&usb);
    }

    // The callback keeps a reference to the outcome and to the fixture, so the outcome must stay
    // in scope until the job has reported. The stored time is relative to the start of the test.
    TransportDone record(Outcome& outcome) {
        return [this, &outcome](std::exception_ptr error) {
            outcome.finished = true;
            outcome.error = error;
            outcome.atMs = clock.currentMSecsSinceEpoch() - startMs;
        };
    }

    PrinterSettings bluetoothSettings() const {
        PrinterSettings settings;
        settings.connectionType = PrinterConnectionType::bluetooth;
        settings.bluetoothAddress = QStringLiteral("00:11:22:33:44:55");
        return settings;
    }

    // Declaration order matters: the scheduler, the Bluetooth channel and the transports are built
    // with the clock, so it comes first. The transports come after the channels whose addresses
    // they are given, and are therefore destroyed before them.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakeBluetoothPrinterChannel bluetooth{clock};
    FakeUsbSerialChannel usb;
    PrinterTransports transports{scheduler, clock};
    const qint64 startMs = clock.currentMSecsSinceEpoch();
};

// The chunk sizes and write times run in parallel, entry for entry, and doneAt is the moment the
// callback runs, counted from the start of the test.
struct ChunkCase {
    const char* name;
    int size;
    QList<int> chunkSizes;
    QList<qint64> writeTimes; // ms after the first write
    qint64 doneAt;
};

class ChunkedWriteTest : public TransportsTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkedWriteTest, PausesAfterEveryChunkAndLongerAfterEveryTenth) {
    const ChunkCase& c = GetParam();
    // Stays empty until the callback runs, which separates a job that never ended from one that
    // reported false.
    std::optional<bool> accepted;
    qint64 doneAt = -1;
    transports.writeChunked(bluetooth, QByteArray(c.size, 'x'), [&](bool ok) {
        accepted = ok;
        doneAt = clock.currentMSecsSinceEpoch() - startMs;
    });
    // Ten seconds is far more than the longest case needs, at 620 ms, so a late or additional
    // write would still be caught.
    scheduler.advance(10s);
    ASSERT_EQ(accepted, true);
    QList<int> sizes;
    QList<qint64> times;
    for (const auto& write : bluetooth.writes) {
        sizes << int(write.bytes.size());
        times << write.atMs - startMs;
    }
    EXPECT_EQ(sizes, c.chunkSizes);
    EXPECT_EQ(times, c.writeTimes);
    EXPECT_EQ(doneAt, c.doneAt);
    EXPECT_EQ(bluetooth.received(), QByteArray(c.size, 'x'));
}

// In the longest case the first ten chunks go out 20 ms apart, from 0 to 180. The pause after the
// tenth is 420 ms, so the last byte goes out at 600, and the usual 20 ms after it end the job at
// 620. Empty data ends at once with success and no write.
INSTANTIATE_TEST_SUITE_P(Sizes, ChunkedWriteTest,
                         ::testing::Values(ChunkCase{"Empty", 0, {}, {}, 0},
                                           ChunkCase{"OneChunk", 100, {100}, {0}, 20},
                                           ChunkCase{"ElevenChunks",
                                                     1001,
                                                     {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 1},
                                                     {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 600},
                                                     620}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportsTest, RefusedChunkStopsTheJobAndDisconnects) {
    // The 1000 bytes would make ten chunks, so stopping at the third leaves seven that must never
    // be tried.
    bluetooth.refuseChunk = 3;
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter(QByteArray(1000, 'x'), bluetoothSettings(), record(outcome));
    scheduler.advance(20s);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.text(), "Bluetooth printer did not accept data.");
    EXPECT_EQ(bluetooth.writes.size(), 3);
    EXPECT_EQ(bluetooth.disconnects, 1);
}

TEST_F(TransportsTest, BluetoothWaitsForTheConnectionUpToFiveSeconds) {
    // Ready just before the deadline: writing starts 300 ms after it shows.
    bluetooth.connectedFromMs = startMs + 4900;
    Outcome late;
    transports.sendEscPosToSelectedPrinter(QByteArray(50, 'a'), bluetoothSettings(), record(late));
    scheduler.advance(20s);
    ASSERT_TRUE(late.finished);
    EXPECT_FALSE(late.error) << late.text().toStdString();
    ASSERT_EQ(bluetooth.writes.size(), 1);
    // The connection shows at 4900 and the wait of 300 ms brings the write to 5200. The five
    // seconds limit the wait for the connection, not the job, so a write after that mark is still
    // right.
    EXPECT_EQ(bluetooth.writes[0].atMs - startMs, 5200);
    EXPECT_EQ(bluetooth.disconnects, 1);
    EXPECT_EQ(bluetooth.connectedAddresses, QStringList{"00:11:22:33:44:55"});
}

TEST_F(TransportsTest, BluetoothThatNeverConnectsTimesOutAndDisconnects) {
    // Without a time the fake never reports a connection, although the connect call itself is
    // accepted.
    bluetooth.connectedFromMs.reset();
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter(QByteArray(50, 'a'), bluetoothSettings(), record(outcome));
    scheduler.advance(20s);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.text(), "Printer connection timeout.");
    // The range leaves 100 ms for the deadline to be noticed, so the test does not fix how often
    // the connection is polled.
    EXPECT_GE(outcome.atMs, 5000);
    EXPECT_LE(outcome.atMs, 5100);
    EXPECT_TRUE(bluetooth.writes.isEmpty());
    EXPECT_EQ(bluetooth.disconnects, 1);
}

TEST_F(TransportsTest, RefusedBluetoothConnectFailsWithoutWriting) {
    // Here the connect call itself is turned down, which gives a different message from a
    // connection that is accepted but never becomes ready.
    bluetooth.acceptConnect = false;
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter("x", bluetoothSettings(), record(outcome));
    scheduler.advance(10s);
    EXPECT_EQ(outcome.text(), "Could not connect to Bluetooth printer.");
    EXPECT_TRUE(bluetooth.writes.isEmpty());
}

TEST_F(TransportsTest, BlankAddressesAreConfigurationErrorsWithoutAConnection) {
    const struct {
        PrinterConnectionType type;
        const char* message;
    } cases[] = {{PrinterConnectionType::network, "Network printer IP is not configured."},
                 {PrinterConnectionType::bluetooth, "Bluetooth printer is not selected."},
                 {PrinterConnectionType::usb, "USB printer is not selected."}};
    for (const auto& c : cases) {
        PrinterSettings settings;
        settings.connectionType = c.type;
        // All three addresses hold nothing but spaces or tabs, so a plain check for an empty
        // string would let them through.
        settings.networkIpAddress = QStringLiteral("   ");
        settings.bluetoothAddress = QStringLiteral(" \t");
        settings.usbDeviceId = QStringLiteral("  ");
        Outcome outcome;
        transports.sendEscPosToSelectedPrinter("x", settings, record(outcome));
        // The scheduler is not advanced here, so the error has to arrive before the send call
        // returns.
        ASSERT_TRUE(outcome.finished) << c.message;
        EXPECT_EQ(outcome.text(), c.message);
        EXPECT_THROW(std::rethrow_exception(outcome.error), PrinterConfigurationError);
    }
    EXPECT_TRUE(bluetooth.connectedAddresses.isEmpty());
    EXPECT_TRUE(usb.ports.isEmpty());
}

TEST(UsbAttempts, ConfiguredDriverFirstThenEveryDriverWithoutRepeats) {
    PrinterSettings settings;
    // The chosen driver starts with the configured interface 0 and goes on with -1 and 1, without
    // trying 0 again. The other four drivers follow with -1, 0 and 1 each, which makes 15
    // attempts.
    settings.usbDriverType = UsbDriverType::ch34x;
    settings.usbInterfaceNumber = 0;
    QStringList order;
    for (const UsbAttempt& attempt : buildUsbAttempts(settings))
        order << attempt.driverLabel + u'/' + QString::number(attempt.interfaceNumber);
    EXPECT_EQ(order,
              (QStringList{"CH34x/0", "CH34x/-1", "CH34x/1", "Auto/-1", "Auto/0", "Auto/1", "CDC/-1", "CDC/0",
                           "CDC/1", "CP210x/-1", "CP210x/0", "CP210x/1", "FTDI/-1", "FTDI/0", "FTDI/1"}));

    // Interface 2 is not among the usual -1, 0 and 1, so the chosen driver gets one attempt more.
    // The total of 16 shows that the other drivers do not try it.
    settings.usbInterfaceNumber = 2;
    const QList<UsbAttempt> withTwo = buildUsbAttempts(settings);
    ASSERT_EQ(withTwo.size(), 16);
    EXPECT_EQ(withTwo[0], (UsbAttempt{"ch34x", "CH34x", 2}));
    EXPECT_EQ(withTwo[1], (UsbAttempt{"ch34x", "CH34x", -1}));
    // With default settings the list starts with the Auto driver, which has an empty key, and
    // interface -1.
    EXPECT_EQ(buildUsbAttempts(PrinterSettings{})[0], (UsbAttempt{"", "Auto", -1}));
}

TEST(UsbAttempts, StoredIdMatchesByVendorAndProductOrByTheWholeKey) {
    // The short form of a stored id is vendor:product, the long form vendor:product|serial|key.
    // The copies below differ from this device in the serial number alone, so they show which form
    // looks at it.
    const UsbSerialDevice device{"/dev/ttyUSB0", 1155, 22336, QStringLiteral("A1B2"), "/dev/ttyUSB0"};
    UsbSerialDevice otherSerial = device;
    otherSerial.serialNumber = QStringLiteral("ZZ");
    UsbSerialDevice noSerial = device;
    noSerial.serialNumber.reset();
    EXPECT_TRUE(usbDeviceMatches("1155:22336", device));
    EXPECT_TRUE(usbDeviceMatches("1155:22336", otherSerial));
    EXPECT_TRUE(usbDeviceMatches("1155:22336|A1B2|/dev/ttyUSB0", device));
    EXPECT_FALSE(usbDeviceMatches("1155:22336|A1B2|/dev/ttyUSB0", otherSerial));
    EXPECT_FALSE(usbDeviceMatches("1155:22336|A1B2|/dev/ttyUSB1", device));
    // A device without a serial number matches an id whose middle part is empty.
    EXPECT_TRUE(usbDeviceMatches("1155:22336||/dev/ttyUSB0", noSerial));
    // 2233 is the beginning of 22336, so this would pass if ids were compared by prefix.
    EXPECT_FALSE(usbDeviceMatches("1155:2233", device));
}

class UsbTransportTest : public TransportsTest {
protected:
    UsbTransportTest() {
        // The last field differs from the port path on purpose of the check on deviceId below: it
        // is the one handed to the channel when a port is opened.
        usb.devices << UsbSerialDevice{"/dev/ttyUSB0", 1155, 22336, std::nullopt, "dev-7"};
        settings.connectionType = PrinterConnectionType::usb;
        settings.usbDeviceId = QStringLiteral("1155:22336");
    }
    PrinterSettings settings;
};

TEST_F(UsbTransportTest, FirstWorkingAttemptAndRateEndsTheJob) {
    // Drivers other than CDC fail to open, and the next line refuses the speeds below 38400. The
    // job must therefore step through drivers first and then through speeds on the port that
    // opened.
    usb.opens = [](const QString& driver, int) { return driver == "cdc"; };
    usb.acceptsBaud = [](int baud) { return baud >= 38400; };
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter("receipt", settings, record(outcome));
    scheduler.advance(10s);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error) << outcome.text().toStdString();
    // Auto's three attempts fail to open, then CDC with -1 works at 38400.
    ASSERT_EQ(usb.ports.size(), 4);
    const auto& used = *usb.ports.last();
    EXPECT_EQ(used.deviceId, "dev-7");
    EXPECT_EQ(used.driverKey, "cdc");
    EXPECT_EQ(used.interfaceNumber, -1);
    EXPECT_EQ(used.baudRates, (QList<int>{9600, 19200, 38400}));
    // The receipt is written once, at the accepted speed; the two refused speeds lead to no write.
    EXPECT_EQ(used.writes, QList<QByteArray>{"receipt"});
    EXPECT_TRUE(used.closed);
    EXPECT_EQ(outcome.atMs, 40 + 180);
}

TEST_F(UsbTransportTest, FailedWriteIsNotSentAgain) {
    usb.failWrite = true;
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter("receipt", settings, record(outcome));
    scheduler.advance(10s);
    ASSERT_TRUE(outcome.finished);
    ASSERT_TRUE(outcome.error);
    int writes = 0;
    for (const auto& port : usb.ports)
        writes += int(port->writes.size());
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(usb.ports.last()->closed);
    EXPECT_TRUE(outcome.text().contains("baud=9600 => write timed out")) << outcome.text().toStdString();
}

TEST_F(UsbTransportTest, EveryAttemptFailingListsEachError) {
    // With no port opening, the default settings run through all 15 attempts, and each leaves its
    // own entry in the failure.
    usb.opens = [](const QString&, int) { return false; };
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter("receipt", settings, record(outcome));
    scheduler.advance(10s);
    ASSERT_TRUE(outcome.finished);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const UsbPrintFailure& failure) {
        EXPECT_TRUE(
            QString::fromUtf8(failure.what()).startsWith("USB print failed after 15 attempts. Attempts: "));
        ASSERT_EQ(failure.attemptErrors().size(), 15);
        EXPECT_EQ(failure.attemptErrors()[0], "driver=Auto, iface=-1: port.open() returned false");
    }

    // Now each port opens but refuses all speeds. The speeds' errors are joined inside the entry
    // of their attempt, and interface 2 adds one attempt, making 16.
    usb.opens = [](const QString&, int) { return true; };
    usb.acceptsBaud = [](int) { return false; };
    settings.usbInterfaceNumber = 2;
    Outcome rates;
    transports.sendEscPosToSelectedPrinter("receipt", settings, record(rates));
    scheduler.advance(10s);
    EXPECT_TRUE(rates.text().startsWith(
        "USB print failed after 16 attempts. Attempts: driver=Auto, iface=2: all baud "
        "candidates failed: baud=9600 => baud rate refused ; baud=19200"))
        << rates.text().toStdString();
}

TEST_F(UsbTransportTest, UnknownDeviceIsNotConnected) {
    // The vendor matches the attached device but the product does not. The result is checked
    // without advancing the scheduler, so the lookup has to fail before send returns.
    settings.usbDeviceId = QStringLiteral("1155:1");
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter("receipt", settings, record(outcome));
    EXPECT_EQ(outcome.text(), "Selected USB printer is not connected.");
    EXPECT_TRUE(usb.ports.isEmpty());
}

// Real sockets on the loopback interface.
class NetworkTransportTest : public ::testing::Test {
protected:
    // No Bluetooth or USB channel is set, as these tests send to network addresses alone.
    PrinterTransports transports{Scheduler::system(), Clock::system()};
};

TEST_F(NetworkTransportTest, DeliversEveryByteBeforeReportingSuccess) {
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is then passed to the transports below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { received += peer->readAll(); });
    });
    transports.setNetworkPort(server.serverPort());
    // A job this large normally arrives in several reads, so success reported too early or a
    // connection closed too soon would cut it short.
    QByteArray bytes(300000, '\0');
    // The cast keeps the low byte, and as 7 is odd the pattern runs through all 256 values before
    // it repeats. A lost or doubled byte shifts what follows and shows in the comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    PrinterSettings settings;
    // The blanks around the address must be trimmed before it is dialled.
    settings.networkIpAddress = QStringLiteral(" 127.0.0.1 ");
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter(bytes, settings, [&](std::exception_ptr error) {
        outcome.finished = true;
        outcome.error = error;
    });
    // Waits for both sides, because the sender's report and the last read on the server may come
    // in either order.
    ASSERT_TRUE(waitUntil([&] { return outcome.finished && received.size() == bytes.size(); }));
    EXPECT_FALSE(outcome.error) << outcome.text().toStdString();
    EXPECT_EQ(received, bytes);
    // The printer sees the connection closed once everything arrived.
    EXPECT_TRUE(waitUntil([&] { return peer && peer->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(NetworkTransportTest, ClosedPortFailsWithTheSocketError) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // The port has to be read before the server closes, since a closed server reports 0. Closing
    // then leaves a port that was free a moment ago and has no listener.
    transports.setNetworkPort(server.serverPort());
    server.close();
    PrinterSettings settings;
    settings.networkIpAddress = QStringLiteral("127.0.0.1");
    Outcome outcome;
    transports.sendEscPosToSelectedPrinter("x", settings, [&](std::exception_ptr error) {
        outcome.finished = true;
        outcome.error = error;
    });
    ASSERT_TRUE(waitUntil([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.text(), "Connection refused");
    EXPECT_THROW(std::rethrow_exception(outcome.error), PrinterConnectionError);
}

// Other readers take 010 for octal 8, 127.1 for 127.0.0.1 and wrap a long
// part round to a small one. Each part here is a decimal number, leading
// zeros or not, and anything else is refused before any connection, while a
// server listens at every loopback address it could have been read as.
TEST_F(NetworkTransportTest, EachPartIsDialledAsTheDecimalNumberItReads) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, 0));
    QStringList peers;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal may stand for several waiting connections, so the queue is emptied. The local
        // address of an accepted socket is the address the client dialled, which is what the test
        // compares.
        while (QTcpSocket* peer = server.nextPendingConnection())
            peers << peer->localAddress().toString();
    });
    transports.setNetworkPort(server.serverPort());
    // The callback writes to a local outcome, so the function waits for the report before it
    // returns a copy.
    const auto send = [&](const QString& address) {
        PrinterSettings settings;
        settings.networkIpAddress = address;
        Outcome outcome;
        transports.sendEscPosToSelectedPrinter("x", settings, [&](std::exception_ptr error) {
            outcome.finished = true;
            outcome.error = error;
        });
        EXPECT_TRUE(waitUntil([&] { return outcome.finished; })) << address.toStdString();
        return outcome;
    };
    for (const char* address :
         {"127.1", "2130706433", "0x7f.0.0.1", "4294967296.0.0.1", "127.0.0.256", "127.0.0.4294967306"}) {
        const Outcome outcome = send(QString::fromLatin1(address));
        EXPECT_EQ(outcome.text(), "Network printer IP is not a valid IPv4 address.") << address;
        EXPECT_THROW(std::rethrow_exception(outcome.error), PrinterConfigurationError) << address;
    }
    // Read as octal, 010 and 011 would be 8 and 9, and 008 would be no number at all.
    const std::pair<const char*, const char*> dialled[] = {
        {"127.0.0.010", "127.0.0.10"},
        {"127.000.000.011", "127.0.0.11"},
        {" 127.0.0.008 ", "127.0.0.8"},
    };
    for (const auto& [address, peer] : dialled) {
        // Taken before sending, because the server may see the connection while send is still
        // waiting.
        const qsizetype before = peers.size();
        const Outcome outcome = send(QString::fromLatin1(address));
        EXPECT_FALSE(outcome.error) << address << ": " << outcome.text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return peers.size() > before; })) << address;
        EXPECT_EQ(peers.last(), QString::fromLatin1(peer)) << address;
    }
    EXPECT_EQ(peers.size(), std::size(dialled)) << "nothing refused was dialled";
}

} // namespace
