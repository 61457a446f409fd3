/*
 * Fakes for the ways out of the program: Bluetooth and USB receipt printers, installed printers
 * and the share service. Calls are answered on the spot, with callbacks run before the call
 * returns, and what was sent is kept in public lists. Fields set beforehand choose which step
 * fails. Whether a failed step is still recorded differs: the Bluetooth and USB channels log the
 * attempt first, while printing and sharing throw before they record.
 */
#pragma once

#include "core/pdf/pdf_document.h"
#include "core/pdf/pdf_report.h"
#include "platform/bluetooth_printer_channel.h"
#include "platform/platform_failure.h"
#include "platform/printing_service.h"
#include "platform/share_service.h"
#include "platform/usb_serial_channel.h"
#include "support/fake_clock.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvane::test {

// A Bluetooth printer on the fake clock: answers at once, connected once
// the clock reaches `connectedFromMs`, refusing the chunk numbered
// `refuseChunk` (from 1).
class FakeBluetoothPrinterChannel : public BluetoothPrinterChannel {
public:
    explicit FakeBluetoothPrinterChannel(FakeClock& clock)
        : m_clock(clock) {}

    struct Write {
        qint64 atMs;
        QByteArray bytes;
    };

    bool isPermissionGranted() override { return permissionGranted; }
    bool isBluetoothOn() override { return bluetoothOn; }
    void pairedDevices(std::function<void(QList<BluetoothDeviceInfo>, std::exception_ptr)> done) override {
        ++pairedRequests;
        if (pairedError) {
            // The error travels through the callback rather than as a throw, with an empty list
            // beside it.
            done({}, std::make_exception_ptr(std::runtime_error(pairedError->toStdString())));
            return;
        }
        done(paired, nullptr);
    }
    void connectTo(const QString& address, BoolCallback done) override {
        connectedAddresses << address;
        // Reports only whether the attempt was accepted. `isConnected()` follows the clock alone,
        // so a test can accept the attempt and let the connection come up later, or not at all.
        done(acceptConnect);
    }
    bool isConnected() override {
        // With `connectedFromMs` at 1500, a clock at 1499 gives false and one at 1500 gives true.
        // An empty optional means the printer is not connected at any time.
        return connectedFromMs && m_clock.currentMSecsSinceEpoch() >= *connectedFromMs;
    }
    void write(const QByteArray& bytes, BoolCallback done) override {
        writes << Write{m_clock.currentMSecsSinceEpoch(), bytes};
        // The chunk is appended first, so the size is its number counted from 1. With
        // `refuseChunk` at 2, the second write reports false and the third true again. The refused
        // bytes still show up in `received()`.
        done(writes.size() != refuseChunk);
    }
    // Counts only; the connection state stays as the clock gives it.
    void disconnect() override { ++disconnects; }

    QByteArray received() const {
        QByteArray all;
        for (const Write& w : writes)
            all += w.bytes;
        return all;
    }

    bool permissionGranted = true;
    bool bluetoothOn = true;
    QList<BluetoothDeviceInfo> paired;
    std::optional<QString> pairedError;
    int pairedRequests = 0;
    bool acceptConnect = true;
    // Zero lies behind any clock at or after the epoch, so by default the printer counts as
    // connected right away.
    std::optional<qint64> connectedFromMs = 0;
    // No write can have this number, so nothing is refused by default.
    int refuseChunk = -1;
    QStringList connectedAddresses;
    QList<Write> writes;
    int disconnects = 0;

private:
    FakeClock& m_clock;
};

// A USB serial channel whose ports fail as told, recording every step.
class FakeUsbSerialChannel : public UsbSerialChannel {
public:
    // Shared between the channel and the port, so a test can still read it after the code under
    // test has destroyed the port.
    struct PortLog {
        QString deviceId;
        QString driverKey;
        int interfaceNumber;
        QList<int> baudRates;
        QList<QByteArray> writes;
        bool closed = false;
    };

    // Whether the port of an attempt opens, or a baud rate can be set.
    std::function<bool(const QString& driverKey, int interfaceNumber)> opens = [](const QString&, int) {
        return true;
    };
    std::function<bool(int baud)> acceptsBaud = [](int) { return true; };
    bool failWrite = false;

    QList<UsbSerialDevice> devices;
    QList<std::shared_ptr<PortLog>> ports;

    QList<UsbSerialDevice> listDevices() override { return devices; }
    std::unique_ptr<UsbSerialPort> createPort(const QString& deviceId, const QString& driverKey,
                                              int interfaceNumber) override {
        auto log = std::make_shared<PortLog>(PortLog{deviceId, driverKey, interfaceNumber, {}, {}});
        // Logged at creation, before `open()`, so attempts whose port refuses to open appear here
        // too, in the order they were tried.
        ports << log;
        return std::make_unique<Port>(*this, log);
    }

private:
    class Port : public UsbSerialPort {
    public:
        Port(FakeUsbSerialChannel& channel, std::shared_ptr<PortLog> log)
            : m_channel(channel)
            , m_log(std::move(log)) {}
        // Asks the channel at the moment of the call, so a test may change `opens` between
        // attempts. The port refers to the channel, which must outlive it.
        bool open() override { return m_channel.opens(m_log->driverKey, m_log->interfaceNumber); }
        void setParameters(int baudRate, int, int, Parity) override {
            // Recorded before the check, so the list shows each rate tried, including a refused
            // one.
            m_log->baudRates << baudRate;
            if (!m_channel.acceptsBaud(baudRate)) throw std::runtime_error("baud rate refused");
        }
        void setFlowControlOff() override {}
        void setDtr(bool) override {}
        void setRts(bool) override {}
        void write(const QByteArray& bytes) override {
            // Kept even when the write then throws, which lets a test see what was being sent at
            // the failure.
            m_log->writes << bytes;
            if (m_channel.failWrite) throw std::runtime_error("write timed out");
        }
        void close() override { m_log->closed = true; }

    private:
        FakeUsbSerialChannel& m_channel;
        std::shared_ptr<PortLog> m_log;
    };
};

// Installed printers without a print daemon: jobs are recorded, and each
// document is turned into PDF bytes so tests can read what would print.
class FakePrintingService : public PrintingService {
public:
    // The printer fields stay empty for jobs that went through a dialog, which tells them apart
    // from direct prints.
    struct Job {
        QString printerUrl;
        QString printerName;
        QString jobName;
        double pageWidth = 0;
        double pageHeight = 0;
        QByteArray pdf;
    };

    bool canListPrinters() override {
        if (listError) throw std::runtime_error(listError->toStdString());
        return canList;
    }
    QList<InstalledPrinter> listPrinters() override {
        if (listError) throw std::runtime_error(listError->toStdString());
        return printers;
    }
    bool directPrint(const QString& printerUrl, const QString& printerName, const QString& jobName,
                     const pdf::PdfDocument& document) override {
        // Throws a copy, so the error stays set and later print calls fail as well until the test
        // clears it.
        if (callError) throw *callError;
        // The PDF is rendered during the call, so the job doesn't depend on the document living
        // on. It is recorded even when `acceptJobs` makes the result false.
        jobs << Job{printerUrl,           printerName,           jobName,
                    document.pageWidth(), document.pageHeight(), document.toPdf()};
        return acceptJobs;
    }
    void printWithDialog(const QString& jobName, const pdf::PdfDocument& document, QWidget*) override {
        if (callError) throw *callError;
        jobs << Job{{}, {}, jobName, document.pageWidth(), document.pageHeight(), document.toPdf()};
    }
    void printPagesWithDialog(const QString& jobName, const pdf::PagedDocument& document, QWidget*) override {
        if (callError) throw *callError;
        jobs << Job{{}, {}, jobName, document.pageWidth(), document.pageHeight(), document.toPdf()};
    }

    bool canList = true;
    std::optional<QString> listError;
    std::optional<PlatformCallError> callError;
    bool acceptJobs = true;
    QList<InstalledPrinter> printers;
    QList<Job> jobs;
};

// Keeps shared files and texts in separate lists; a share that throws is in neither.
class FakeShareService : public ShareService {
public:
    struct Shared {
        QByteArray bytes;
        QString fileName;
        QString mimeType;
        QString subject;
        QRectF anchor;
    };
    void shareFile(const QByteArray& bytes, const QString& fileName, const QString& mimeType,
                   const QString& subject, const QRectF& anchor, QWidget*) override {
        if (failure) std::rethrow_exception(failure);
        shared << Shared{bytes, fileName, mimeType, subject, anchor};
    }
    bool shareText(const QString& text, const QRectF& anchor, QWidget*) override {
        if (failure) std::rethrow_exception(failure);
        sharedTexts << text;
        // Appended together with the text, so both lists have the same length and an index names
        // one share in each.
        textAnchors << anchor;
        return false;
    }
    QList<Shared> shared;
    QStringList sharedTexts;
    QList<QRectF> textAnchors;
    std::exception_ptr failure; // thrown by every share while set
};

} // namespace quorvane::test
