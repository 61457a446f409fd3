#pragma once

#include "core/utils/printer_settings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <stdexcept>

namespace quorvane {

class BluetoothPrinterChannel;
class Clock;
class Scheduler;
class UsbSerialChannel;

// A printer setting that is missing (no address, no device chosen).
class PrinterConfigurationError : public std::runtime_error {
public:
    explicit PrinterConfigurationError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The printer could not be reached or did not take the bytes.
class PrinterConnectionError : public std::runtime_error {
public:
    explicit PrinterConnectionError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// Every way of opening the USB serial port failed.
class UsbPrintFailure : public std::runtime_error {
public:
    UsbPrintFailure(const QString& message, const QStringList& attemptErrors)
        : std::runtime_error(
              (message + QStringLiteral(". Attempts: ") + attemptErrors.join(QStringLiteral(" | ")))
                  .toStdString())
        , m_attemptErrors(attemptErrors) {}
    const QStringList& attemptErrors() const { return m_attemptErrors; }

private:
    QStringList m_attemptErrors;
};

// One way of opening a USB serial port.
struct UsbAttempt {
    QString driverKey; // "" is automatic
    QString driverLabel;
    int interfaceNumber = -1; // -1: the port chooses
    bool operator==(const UsbAttempt&) const = default;
};

// The configured driver and interface first, then every driver with the
// usual interfaces; no attempt twice.
QList<UsbAttempt> buildUsbAttempts(const PrinterSettings& settings);

// Whether `storedId` names `device`: "vendor:product" matches any serial
// number, "vendor:product|serial|deviceName" only that one device.
struct UsbSerialDevice;
bool usbDeviceMatches(const QString& storedId, const UsbSerialDevice& device);

// Called once with nothing on success, else with the failure.
using TransportDone = std::function<void(std::exception_ptr)>;

// Sends finished ESC/POS bytes to the printer the settings name, over TCP
// (port 9100), Bluetooth or USB serial. A job reports success only after
// the printer side took every byte. Nothing is kept between jobs.
class PrinterTransports {
public:
    PrinterTransports(Scheduler& scheduler, Clock& clock);

    // Channels default to the registered ones, looked up per job.
    void setBluetoothChannel(BluetoothPrinterChannel* channel) { m_bluetooth = channel; }
    void setUsbChannel(UsbSerialChannel* channel) { m_usb = channel; }
    void setNetworkPort(quint16 port) { m_networkPort = port; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

    // `done` runs on the calling thread, also for a failure found at once.
    void sendEscPosToSelectedPrinter(const QByteArray& bytes, const PrinterSettings& settings,
                                     TransportDone done);

    void sendToNetworkPrinter(const std::optional<QString>& address, const QByteArray& bytes,
                              TransportDone done);
    void sendToBluetoothPrinter(const std::optional<QString>& address, const QByteArray& bytes,
                                TransportDone done);
    void sendToUsbPrinter(const PrinterSettings& settings, const QByteArray& bytes, TransportDone done);

    // Writes 100-byte chunks with pauses for a printer's small buffer; false
    // as soon as one chunk is refused.
    void writeChunked(BluetoothPrinterChannel& channel, const QByteArray& bytes,
                      std::function<void(bool)> done);

private:
    BluetoothPrinterChannel& bluetooth() const;
    UsbSerialChannel& usb() const;

    Scheduler& m_scheduler;
    Clock& m_clock;
    BluetoothPrinterChannel* m_bluetooth = nullptr;
    UsbSerialChannel* m_usb = nullptr;
    quint16 m_networkPort = 9100;
    std::chrono::milliseconds m_connectTimeout{5000};
};

} // namespace quorvane
