/*
 * Finds USB serial adapters and drives them through QSerialPort. A device's system location serves
 * as its id: listDevices() hands it out and createPort() uses it as the port name. The port turns
 * failed settings and writes into exceptions, while open() answers with a bool.
 */
#include "platform/linux/qt_usb_serial_channel.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <stdexcept>

namespace quorvane {

namespace {

// Limits each single wait in write(), not the whole transfer, so a long write may take more than
// 10 seconds in total.
constexpr int kWriteTimeoutMs = 10000;

class QtUsbSerialPort : public UsbSerialPort {
public:
    explicit QtUsbSerialPort(const QString& location) { m_port.setPortName(location); }

    bool open() override { return m_port.open(QIODevice::WriteOnly); }
    // dataBits is cast by value, so 8 becomes Data8. Only a stopBits of 2 selects two stop bits;
    // any other number gives one.
    void setParameters(int baudRate, int dataBits, int stopBits, Parity parity) override {
        check(m_port.setBaudRate(baudRate));
        check(m_port.setDataBits(QSerialPort::DataBits(dataBits)));
        check(m_port.setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop));
        check(m_port.setParity(parity == Parity::even  ? QSerialPort::EvenParity
                               : parity == Parity::odd ? QSerialPort::OddParity
                                                       : QSerialPort::NoParity));
    }
    void setFlowControlOff() override { check(m_port.setFlowControl(QSerialPort::NoFlowControl)); }
    // Qt refuses to set DTR or RTS on a closed port, so open() must come first or these throw.
    void setDtr(bool on) override { check(m_port.setDataTerminalReady(on)); }
    void setRts(bool on) override { check(m_port.setRequestToSend(on)); }
    void write(const QByteArray& bytes) override {
        if (m_port.write(bytes) != bytes.size()) fail();
        // One wait may send only part of the buffer, so it repeats until nothing is left.
        while (m_port.bytesToWrite() > 0)
            if (!m_port.waitForBytesWritten(kWriteTimeoutMs)) fail();
    }
    void close() override { m_port.close(); }

private:
    void check(bool ok) {
        if (!ok) fail();
    }
    [[noreturn]] void fail() { throw std::runtime_error(m_port.errorString().toStdString()); }

    QSerialPort m_port;
};

} // namespace

QList<UsbSerialDevice> QtUsbSerialChannel::listDevices() {
    QList<UsbSerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Ports without both USB ids, such as built-in ones, are left out.
        if (!info.hasVendorIdentifier() || !info.hasProductIdentifier()) continue;
        UsbSerialDevice device;
        device.deviceName = info.systemLocation();
        device.vendorId = info.vendorIdentifier();
        device.productId = info.productIdentifier();
        if (!info.serialNumber().isEmpty()) device.serialNumber = info.serialNumber();
        device.deviceId = info.systemLocation();
        devices << device;
    }
    return devices;
}

// The port comes back unopened, and an empty id gives no port.
std::unique_ptr<UsbSerialPort> QtUsbSerialChannel::createPort(const QString& deviceId, const QString&, int) {
    if (deviceId.isEmpty()) return nullptr;
    return std::make_unique<QtUsbSerialPort>(deviceId);
}

} // namespace quorvane
