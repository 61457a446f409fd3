#pragma once

#include "platform/bluetooth_printer_channel.h"

#include <QPointer>

class QBluetoothSocket;

namespace quorvane {

// RFCOMM serial link to a paired printer. Desktop Linux asks for no
// permission; the paired list comes from a device discovery.
class QtBluetoothPrinterChannel : public BluetoothPrinterChannel {
public:
    ~QtBluetoothPrinterChannel() override;

    bool isPermissionGranted() override { return true; }
    bool isBluetoothOn() override;
    void pairedDevices(std::function<void(QList<BluetoothDeviceInfo>, std::exception_ptr)> done) override;
    void connectTo(const QString& address, BoolCallback done) override;
    bool isConnected() override;
    void write(const QByteArray& bytes, BoolCallback done) override;
    void disconnect() override;

private:
    QPointer<QBluetoothSocket> m_socket;
};

} // namespace quorvane
