/*
 * Sends the bytes of a print job to a network, Bluetooth or USB printer without blocking the
 * caller. sendEscPosToSelectedPrinter picks the route from the settings; the route checks its own
 * settings, then hands over to a job object kept alive by the callbacks and timers that still need
 * it. The outcome comes through the done callback: a null exception_ptr for success, otherwise the
 * error. Jobs hold references or plain pointers to the scheduler, clock and channels, so these
 * must outlive any job under way.
 */
#include "core/printing/printer_transports.h"

#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "platform/bluetooth_printer_channel.h"
#include "platform/platform_registry.h"
#include "platform/usb_serial_channel.h"

#include <QDebug>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace quorvane {

using namespace std::chrono_literals;

namespace {

// Pacing of Bluetooth writes: 100 bytes, a pause of 20 ms, and 400 ms more after each tenth chunk.
// A job of 2500 bytes is 25 chunks and spends at least 25 * 20 + 2 * 400 = 1300 ms pausing.
constexpr int kChunkSize = 100;
constexpr auto kChunkPause = 20ms;
constexpr auto kTenthChunkPause = 400ms;
// A Bluetooth channel is asked every 100 ms whether it is connected, for up to 5 s; the 300 ms
// settling time comes after that and does not count against the deadline.
constexpr auto kReadyPoll = 100ms;
constexpr auto kReadySettle = 300ms;
constexpr qint64 kReadyDeadlineMs = 5000;

// Builds the error without throwing it, since most results are delivered from timer or socket
// callbacks, where no caller is left on the stack to catch one.
std::exception_ptr configurationError(const char* message) {
    return std::make_exception_ptr(PrinterConfigurationError(QString::fromLatin1(message)));
}

std::exception_ptr connectionError(const QString& message) {
    return std::make_exception_ptr(PrinterConnectionError(message));
}

// A missing value and one of only blanks both come out empty, so callers need a single isEmpty
// check.
QString trimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

struct DriverInfo {
    UsbDriverType type;
    const char* key;
    const char* label;
};

// The order matters twice: buildUsbAttempts tries the drivers in this order, and driverInfo falls
// back to the first entry.
constexpr DriverInfo kDrivers[] = {
    {UsbDriverType::autoDetect, "", "Auto"},  {UsbDriverType::cdc, "cdc", "CDC"},
    {UsbDriverType::ch34x, "ch34x", "CH34x"}, {UsbDriverType::cp210x, "cp210x", "CP210x"},
    {UsbDriverType::ftdi, "ftdi", "FTDI"},
};

// The reference points into the static table, so it stays valid for callers that keep it.
const DriverInfo& driverInfo(UsbDriverType type) {
    for (const DriverInfo& info : kDrivers)
        if (info.type == type) return info;
    return kDrivers[0];
}

// One TCP job: connect with a time-out, write, and report once the socket
// has handed every byte to the network.
class NetworkJob : public std::enable_shared_from_this<NetworkJob> {
public:
    NetworkJob(Scheduler& scheduler, QByteArray bytes, TransportDone done)
        : m_scheduler(scheduler)
        , m_bytes(std::move(bytes))
        , m_done(std::move(done)) {}

    // The job must already be owned by a shared_ptr, or shared_from_this throws. The handlers and
    // the timer each hold a copy, which keeps the job alive after the caller has dropped its own;
    // finish undoes this.
    void start(const QHostAddress& host, quint16 port, std::chrono::milliseconds timeout) {
        // Has no parent; finish arranges the deletion on both of its paths.
        m_socket = new QTcpSocket;
        auto self = shared_from_this();
        QObject::connect(m_socket, &QTcpSocket::connected, m_socket, [self] { self->onConnected(); });
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, m_socket,
                         [self](qint64 written) { self->onWritten(written); });
        QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_socket,
                         [self](QAbstractSocket::SocketError) { self->onError(); });
        // Limits the connecting phase only: onConnected cancels it, and the state check ignores a
        // time-out that arrives when the connection already stands.
        m_timeout = m_scheduler.singleShot(timeout, [self] {
            if (self->m_socket && self->m_socket->state() != QAbstractSocket::ConnectedState)
                self->finish(connectionError(QStringLiteral("Connection timed out")));
        });
        m_socket->connectToHost(host, port);
    }

private:
    void onConnected() {
        m_timeout.cancel();
        // Writing nothing would bring no bytesWritten signal, so an empty job has to end here.
        if (m_bytes.isEmpty()) {
            finish(nullptr);
            return;
        }
        // A full count only means the socket has taken the bytes into its buffer. Success is
        // reported later, from onWritten.
        if (m_socket->write(m_bytes) != m_bytes.size()) finish(connectionError(m_socket->errorString()));
    }

    // The signal may come in several parts, for example 4096 and then 904 for a job of 5000 bytes,
    // so the counts are added up.
    void onWritten(qint64 written) {
        m_written += written;
        if (m_written >= m_bytes.size()) finish(nullptr);
    }

    void onError() {
        // The printer may hang up once it has everything; that is no failure.
        if (m_finished) return;
        finish(connectionError(m_socket->errorString()));
    }

    // The single way out of the job: the first call decides the result and later ones return at
    // once, so a late error or time-out cannot report a second time.
    void finish(std::exception_ptr error) {
        if (m_finished) return;
        m_finished = true;
        m_timeout = TimerHandle();
        // Emptying m_socket lets the time-out callback see that the job is over.
        QTcpSocket* socket = std::exchange(m_socket, nullptr);
        // Drops the handlers and with them their hold on the job; otherwise job and socket would
        // keep each other alive. It also stops the abort or disconnect below from calling back in
        // here.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        if (error) {
            socket->abort();
            // finish may be running inside a signal of this very socket, so it must not be deleted
            // on the spot.
            socket->deleteLater();
        } else {
            // On success the socket closes in an orderly way and deletes itself once disconnected.
            // If it is unconnected already, that signal will not come, so the deletion is asked
            // for directly.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
        }
        // Moved to a local first, so the job no longer holds the callback or what it captured
        // while the callback runs.
        const TransportDone done = std::move(m_done);
        done(error);
    }

    Scheduler& m_scheduler;
    QByteArray m_bytes;
    TransportDone m_done;
    QTcpSocket* m_socket = nullptr;
    TimerHandle m_timeout;
    qint64 m_written = 0;
    bool m_finished = false;
};

// State of one chunked write or readiness wait; the pending timer holds it.
struct TimedJob {
    // Replaced at each step of a job and set to an empty handle before done is called, so a
    // finished job holds no pending timer.
    TimerHandle timer;
};

struct ChunkedWrite : TimedJob {
    BluetoothPrinterChannel* channel = nullptr;
    QByteArray bytes;
    qsizetype position = 0;
    // Counts accepted chunks; it only decides when the long pause is due.
    int chunkNumber = 0;
    std::function<void(bool)> done;
};

// Works as a loop made of callbacks: write a chunk, wait for its acceptance, pause, then call
// itself for the next one. The end is tested first, so an empty job succeeds without any write.
void writeNextChunk(Scheduler& scheduler, const std::shared_ptr<ChunkedWrite>& job) {
    if (job->position >= job->bytes.size()) {
        job->timer = TimerHandle();
        const auto done = std::move(job->done);
        done(true);
        return;
    }
    // The last chunk may be shorter: 250 bytes go out as 100, 100 and 50. The position then stands
    // at 300, past the end, which is why the test above is >= and not ==.
    const QByteArray chunk = job->bytes.mid(job->position, kChunkSize);
    job->channel->write(chunk, [&scheduler, job](bool accepted) {
        // A refused chunk ends the job with false and is not tried again; the position moves on
        // only after acceptance.
        if (!accepted) {
            job->timer = TimerHandle();
            const auto done = std::move(job->done);
            done(false);
            return;
        }
        job->position += kChunkSize;
        ++job->chunkNumber;
        job->timer = scheduler.singleShot(kChunkPause, [&scheduler, job] {
            // The counter has already gone up, so the first long pause follows the tenth chunk, at
            // position 1000, and comes on top of the 20 ms just waited.
            if (job->chunkNumber % 10 == 0)
                job->timer = scheduler.singleShot(kTenthChunkPause,
                                                  [&scheduler, job] { writeNextChunk(scheduler, job); });
            else
                writeNextChunk(scheduler, job);
        });
    });
}

struct ReadyWait : TimedJob {
    BluetoothPrinterChannel* channel = nullptr;
    // A point in time in milliseconds since the epoch, read from the same Clock that pollReady
    // compares it with.
    qint64 deadline = 0;
    std::function<void(bool)> done;
};

// Tests the deadline before the connection, so a channel that comes up only once the deadline is
// reached still counts as failed.
void pollReady(Scheduler& scheduler, Clock& clock, const std::shared_ptr<ReadyWait>& job) {
    if (clock.currentMSecsSinceEpoch() >= job->deadline) {
        job->timer = TimerHandle();
        const auto done = std::move(job->done);
        done(false);
        return;
    }
    if (job->channel->isConnected()) {
        // Being connected is not yet reported as ready; the settling time passes first, and the
        // deadline is not looked at again during it.
        job->timer = scheduler.singleShot(kReadySettle, [job] {
            job->timer = TimerHandle();
            const auto done = std::move(job->done);
            done(true);
        });
        return;
    }
    job->timer =
        scheduler.singleShot(kReadyPoll, [&scheduler, &clock, job] { pollReady(scheduler, clock, job); });
}

// One USB job: attempts in order, each trying the baud rates in order.
struct UsbJob : TimedJob {
    UsbSerialDevice device;
    QByteArray bytes;
    QList<UsbAttempt> attempts;
    int attemptIndex = 0;
    int baudIndex = 0;
    // Grows by one entry for each failed attempt and goes into the final UsbPrintFailure.
    // baudErrors covers only the current attempt and is folded into that attempt's entry.
    QStringList attemptErrors;
    QStringList baudErrors;
    UsbSerialChannel* channel = nullptr;
    // Set while an attempt is using a port; failUsbAttempt and finishUsb close and release it.
    std::unique_ptr<UsbSerialPort> port;
    TransportDone done;
};

// Tried in this order, but the next rate is used only when the port refuses the settings for the
// current one. The first rate the port accepts is the one the job is sent at.
constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200};

// Declared ahead because failUsbAttempt calls it, and it calls failUsbAttempt.
void startUsbAttempt(Scheduler& scheduler, const std::shared_ptr<UsbJob>& job);

// Releases the port before calling done, so the callback may start another job on the same device.
// An exception from close is swallowed because it must not replace the result already decided.
void finishUsb(const std::shared_ptr<UsbJob>& job, std::exception_ptr error) {
    if (job->port) {
        try {
            job->port->close();
        } catch (...) {
        }
        job->port.reset();
    }
    job->timer = TimerHandle();
    const auto done = std::move(job->done);
    done(error);
}

// Notes the error, releases the port and moves to the next attempt. The port may be null here,
// when createPort gave none. The index goes up only after the message has been built from the
// current attempt.
void failUsbAttempt(Scheduler& scheduler, const std::shared_ptr<UsbJob>& job, const QString& error) {
    const UsbAttempt& attempt = job->attempts[job->attemptIndex];
    job->attemptErrors << QStringLiteral("driver=%1, iface=%2: %3")
                              .arg(attempt.driverLabel)
                              .arg(attempt.interfaceNumber)
                              .arg(error);
    if (job->port) {
        try {
            job->port->close();
        } catch (...) {
        }
        job->port.reset();
    }
    // The next attempt runs inside this call, so failures in a row nest on the stack. The list
    // from buildUsbAttempts has at most 16 entries, which bounds the depth.
    ++job->attemptIndex;
    startUsbAttempt(scheduler, job);
}

void tryUsbBaud(Scheduler& scheduler, const std::shared_ptr<UsbJob>& job) {
    if (job->baudIndex >= int(std::size(kBaudRates))) {
        failUsbAttempt(scheduler, job,
                       QStringLiteral("all baud candidates failed: ") +
                           job->baudErrors.join(QStringLiteral(" ; ")));
        return;
    }
    const int baud = kBaudRates[job->baudIndex];
    // Nothing has been sent at this point, so a failure in any of these calls can simply lead on
    // to the next rate.
    try {
        job->port->setParameters(baud, 8, 1, UsbSerialPort::Parity::none);
        job->port->setFlowControlOff();
        job->port->setDtr(true);
        job->port->setRts(true);
    } catch (const std::exception& e) {
        job->baudErrors << QStringLiteral("baud=%1 => %2").arg(baud).arg(QString::fromUtf8(e.what()));
        ++job->baudIndex;
        tryUsbBaud(scheduler, job);
        return;
    }
    // The write happens in a later callback, out of reach of the try above, and so has its own
    // error handling. baud is captured by value for the message.
    job->timer = scheduler.singleShot(40ms, [&scheduler, job, baud] {
        job->timer = TimerHandle();
        try {
            job->port->write(job->bytes);
        } catch (const std::exception& e) {
            // Part of the receipt may already be on paper: sending it again
            // at another rate would print it twice, so the job ends here.
            const UsbAttempt& attempt = job->attempts[job->attemptIndex];
            job->attemptErrors << QStringLiteral("driver=%1, iface=%2: baud=%3 => %4")
                                      .arg(attempt.driverLabel)
                                      .arg(attempt.interfaceNumber)
                                      .arg(baud)
                                      .arg(QString::fromUtf8(e.what()));
            finishUsb(job, std::make_exception_ptr(UsbPrintFailure(
                               QStringLiteral("USB write failed, not sent again"), job->attemptErrors)));
            return;
        }
        // Success is reported 180 ms after the write, and finishUsb closes the port at that
        // moment; shortening the wait also closes the port sooner after the data.
        job->timer = scheduler.singleShot(180ms, [job] { finishUsb(job, nullptr); });
    });
}

// Starts with the end test, so running out of attempts, or having none, ends in one failure that
// carries the collected messages. Otherwise the baud state is reset, as each attempt goes through
// the rates from the beginning.
void startUsbAttempt(Scheduler& scheduler, const std::shared_ptr<UsbJob>& job) {
    if (job->attemptIndex >= job->attempts.size()) {
        finishUsb(job, std::make_exception_ptr(UsbPrintFailure(
                           QStringLiteral("USB print failed after %1 attempts").arg(job->attempts.size()),
                           job->attemptErrors)));
        return;
    }
    const UsbAttempt& attempt = job->attempts[job->attemptIndex];
    job->baudIndex = 0;
    job->baudErrors.clear();
    try {
        // Stored in the job before it is opened, so that a failed open still leaves failUsbAttempt
        // a port to close.
        job->port =
            job->channel->createPort(job->device.deviceId, attempt.driverKey, attempt.interfaceNumber);
        if (!job->port) {
            failUsbAttempt(scheduler, job, QStringLiteral("create() returned null port"));
            return;
        }
        if (!job->port->open()) {
            failUsbAttempt(scheduler, job, QStringLiteral("port.open() returned false"));
            return;
        }
    } catch (const std::exception& e) {
        failUsbAttempt(scheduler, job, QString::fromUtf8(e.what()));
        return;
    }
    tryUsbBaud(scheduler, job);
}

} // namespace

// Puts the likeliest attempts first: the configured driver on its configured interface, then that
// driver on -1, 0 and 1, then the whole driver table on the same three. FTDI on interface 0 gives
// 15 attempts beginning with FTDI 0, -1, 1; on interface 2 it gives 16, with 2 in front.
QList<UsbAttempt> buildUsbAttempts(const PrinterSettings& settings) {
    QList<UsbAttempt> attempts;
    const auto add = [&attempts](const DriverInfo& driver, int interfaceNumber) {
        UsbAttempt attempt{QString::fromLatin1(driver.key), QString::fromLatin1(driver.label),
                           interfaceNumber};
        // Skips a pair of driver and interface that is already listed, so the earlier and better
        // place wins.
        for (const UsbAttempt& existing : attempts)
            if (existing.driverKey == attempt.driverKey && existing.interfaceNumber == interfaceNumber)
                return;
        attempts << attempt;
    };
    const DriverInfo& configured = driverInfo(settings.usbDriverType);
    add(configured, settings.usbInterfaceNumber);
    for (int iface : {-1, 0, 1})
        add(configured, iface);
    for (const DriverInfo& driver : kDrivers)
        for (int iface : {-1, 0, 1})
            add(driver, iface);
    return attempts;
}

// Accepts two forms of stored id. "10:20" matches any device with that vendor and product; the
// long form must also agree in serial number and device name. A device without a serial leaves the
// middle part empty, as in "10:20||name".
bool usbDeviceMatches(const QString& storedId, const UsbSerialDevice& device) {
    const QString shortKey = QStringLiteral("%1:%2").arg(device.vendorId).arg(device.productId);
    if (!storedId.contains(u'|')) return storedId == shortKey;
    return storedId == shortKey + u'|' + device.serialNumber.value_or(QString()) + u'|' + device.deviceName;
}

PrinterTransports::PrinterTransports(Scheduler& scheduler, Clock& clock)
    : m_scheduler(scheduler)
    , m_clock(clock) {}

// A channel set on this object goes before the registry's. The choice is made anew for each job,
// and the lookup may throw, so the callers wrap it in a try.
BluetoothPrinterChannel& PrinterTransports::bluetooth() const {
    return m_bluetooth ? *m_bluetooth : PlatformRegistry::instance().bluetoothPrinter();
}

UsbSerialChannel& PrinterTransports::usb() const {
    return m_usb ? *m_usb : PlatformRegistry::instance().usbSerial();
}

void PrinterTransports::sendEscPosToSelectedPrinter(const QByteArray& bytes, const PrinterSettings& settings,
                                                    TransportDone done) {
    switch (settings.connectionType) {
    case PrinterConnectionType::bluetooth:
        sendToBluetoothPrinter(settings.bluetoothAddress, bytes, std::move(done));
        return;
    case PrinterConnectionType::usb:
        sendToUsbPrinter(settings, bytes, std::move(done));
        return;
    // Leaves the switch rather than returning, so the network route below also takes any value
    // that is none of the three.
    case PrinterConnectionType::network:
        break;
    }
    sendToNetworkPrinter(settings.networkIpAddress, bytes, std::move(done));
}

void PrinterTransports::sendToNetworkPrinter(const std::optional<QString>& address, const QByteArray& bytes,
                                             TransportDone done) {
    const QString host = trimmed(address);
    // Errors in the settings reach done before this call returns, so callers must be ready for the
    // callback to run at once.
    if (host.isEmpty()) {
        done(configurationError("Network printer IP is not configured."));
        return;
    }
    // Dialled as the decimal address it reads as, never handed to a parser
    // that takes "010" for 8: a stored 192.168.001.010 names 192.168.1.10.
    const std::optional<quint32> ip = printerIpv4Address(host);
    if (!ip) {
        done(configurationError("Network printer IP is not a valid IPv4 address."));
        return;
    }
    // The pointer made here is gone when the statement ends; the handlers set up in start keep the
    // job alive from then on.
    std::make_shared<NetworkJob>(m_scheduler, bytes, std::move(done))
        ->start(QHostAddress(*ip), m_networkPort, m_connectTimeout);
}

void PrinterTransports::writeChunked(BluetoothPrinterChannel& channel, const QByteArray& bytes,
                                     std::function<void(bool)> done) {
    auto job = std::make_shared<ChunkedWrite>();
    job->channel = &channel;
    job->bytes = bytes;
    job->done = std::move(done);
    writeNextChunk(m_scheduler, job);
}

void PrinterTransports::sendToBluetoothPrinter(const std::optional<QString>& address, const QByteArray& bytes,
                                               TransportDone done) {
    const QString target = trimmed(address);
    if (target.isEmpty()) {
        done(configurationError("Bluetooth printer is not selected."));
        return;
    }
    BluetoothPrinterChannel* channel = nullptr;
    // Failing to get a channel is passed to done as the original exception, not wrapped in a
    // connection error.
    try {
        channel = &bluetooth();
    } catch (...) {
        done(std::current_exception());
        return;
    }
    // Shared because the callback is needed from several nested lambdas that may be copied.
    auto finish = std::make_shared<TransportDone>(std::move(done));
    channel->connectTo(target, [this, channel, bytes, finish](bool connected) {
        if (!connected) {
            (*finish)(connectionError(QStringLiteral("Could not connect to Bluetooth printer.")));
            return;
        }
        // Once connected, both failure and success go through this, so the channel is disconnected
        // before the caller hears the result. A failed connect skips it.
        const auto disconnectThen = [channel, finish](std::exception_ptr error) {
            channel->disconnect();
            (*finish)(error);
        };
        auto wait = std::make_shared<ReadyWait>();
        wait->channel = channel;
        // The five seconds begin when the connection is reported, not when it was asked for.
        wait->deadline = m_clock.currentMSecsSinceEpoch() + kReadyDeadlineMs;
        wait->done = [this, channel, bytes, disconnectThen](bool ready) {
            if (!ready) {
                disconnectThen(connectionError(QStringLiteral("Printer connection timeout.")));
                return;
            }
            writeChunked(*channel, bytes, [disconnectThen](bool accepted) {
                qDebug().noquote() << QStringLiteral("Bluetooth print accepted: ") +
                                          (accepted ? QStringLiteral("true") : QStringLiteral("false"));
                disconnectThen(
                    accepted ? nullptr
                             : connectionError(QStringLiteral("Bluetooth printer did not accept data.")));
            });
        };
        pollReady(m_scheduler, m_clock, wait);
    });
}

void PrinterTransports::sendToUsbPrinter(const PrinterSettings& settings, const QByteArray& bytes,
                                         TransportDone done) {
    const QString storedId = trimmed(settings.usbDeviceId);
    if (storedId.isEmpty()) {
        done(configurationError("USB printer is not selected."));
        return;
    }
    auto job = std::make_shared<UsbJob>();
    try {
        UsbSerialChannel& channel = usb();
        job->channel = &channel;
        bool found = false;
        // The first match wins, which matters for short ids that fit several devices of the same
        // model. The device is copied because the list lasts only as long as the loop.
        for (const UsbSerialDevice& device : channel.listDevices()) {
            if (usbDeviceMatches(storedId, device)) {
                job->device = device;
                found = true;
                break;
            }
        }
        if (!found) {
            done(connectionError(QStringLiteral("Selected USB printer is not connected.")));
            return;
        }
    } catch (...) {
        done(std::current_exception());
        return;
    }
    job->bytes = bytes;
    job->attempts = buildUsbAttempts(settings);
    // Moved only now, as the early exits above still need to call done themselves.
    job->done = std::move(done);
    // The first attempt begins within this call. If every attempt fails before a write is
    // scheduled, done has already run when this returns.
    startUsbAttempt(m_scheduler, job);
}

} // namespace quorvane
