#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <functional>

namespace quorvane {

struct BluetoothDeviceInfo {
    QString name;
    QString address; // hardware (MAC) address
};

// A paired Bluetooth thermal printer reached over a serial (RFCOMM) link.
// Answers come back through callbacks on the calling thread; a platform error
// in any of them reads as false.
class BluetoothPrinterChannel {
public:
    using BoolCallback = std::function<void(bool)>;

    virtual ~BluetoothPrinterChannel() = default;

    virtual bool isPermissionGranted() = 0;
    virtual bool isBluetoothOn() = 0;
    // The paired devices, or the reason they cannot be listed.
    virtual void pairedDevices(std::function<void(QList<BluetoothDeviceInfo>, std::exception_ptr)> done) = 0;

    virtual void connectTo(const QString& address, BoolCallback done) = 0;
    virtual bool isConnected() = 0;
    // True once the printer took every byte of `bytes`.
    virtual void write(const QByteArray& bytes, BoolCallback done) = 0;
    virtual void disconnect() = 0;
};

} // namespace quorvane
