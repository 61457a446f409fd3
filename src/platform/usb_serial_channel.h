#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quorvane {

struct UsbSerialDevice {
    QString deviceName; // e.g. /dev/ttyUSB0
    int vendorId = 0;
    int productId = 0;
    std::optional<QString> serialNumber;
    QString deviceId; // what createPort() takes
};

// An opened-or-not serial port. Failing steps throw std::runtime_error with
// the port's own error text.
class UsbSerialPort {
public:
    enum class Parity { none, even, odd };

    virtual ~UsbSerialPort() = default;
    virtual bool open() = 0;
    virtual void setParameters(int baudRate, int dataBits, int stopBits, Parity parity) = 0;
    virtual void setFlowControlOff() = 0;
    virtual void setDtr(bool on) = 0;
    virtual void setRts(bool on) = 0;
    // Returns once every byte has left the port; throws otherwise.
    virtual void write(const QByteArray& bytes) = 0;
    virtual void close() = 0;
};

// The USB serial devices attached to this machine.
class UsbSerialChannel {
public:
    virtual ~UsbSerialChannel() = default;
    virtual QList<UsbSerialDevice> listDevices() = 0;
    // `driverKey` "" is automatic; `interfaceNumber` -1 lets the port choose.
    // May give no port.
    virtual std::unique_ptr<UsbSerialPort> createPort(const QString& deviceId, const QString& driverKey,
                                                      int interfaceNumber) = 0;
};

} // namespace quorvane
