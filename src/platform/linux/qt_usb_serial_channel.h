#pragma once

#include "platform/usb_serial_channel.h"

namespace quorvane {

// USB serial adapters through the kernel's tty drivers. The driver key and
// interface number are accepted but the kernel has already bound the driver
// and the interface, so the port is picked by its device path alone.
class QtUsbSerialChannel : public UsbSerialChannel {
public:
    QList<UsbSerialDevice> listDevices() override;
    std::unique_ptr<UsbSerialPort> createPort(const QString& deviceId, const QString& driverKey,
                                              int interfaceNumber) override;
};

} // namespace quorvane
