/*
 * Talks to a printer over one Bluetooth serial socket at a time. connectTo() drops the former
 * socket and opens a new one, write() needs that link to be up, and disconnect() tears it down.
 * Results arrive through Qt signals, so the thread needs a running event loop; a bad address or a
 * refused write answers before the call returns. Callbacks sit in shared pointers because a
 * success handler and an error handler share the same one.
 */
#include "platform/linux/qt_bluetooth_printer_channel.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>

#include <memory>
#include <stdexcept>

namespace quorvane {

QtBluetoothPrinterChannel::~QtBluetoothPrinterChannel() {
    delete m_socket.data();
}

bool QtBluetoothPrinterChannel::isBluetoothOn() {
    QBluetoothLocalDevice local;
    // Without an adapter isValid() is false, which reads as off.
    return local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

void QtBluetoothPrinterChannel::pairedDevices(
    std::function<void(QList<BluetoothDeviceInfo>, std::exception_ptr)> done) {
    auto* agent = new QBluetoothDeviceDiscoveryAgent;
    auto finish = std::make_shared<decltype(done)>(std::move(done));
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, agent, [agent, finish] {
        QBluetoothLocalDevice local;
        QList<BluetoothDeviceInfo> paired;
        for (const QBluetoothDeviceInfo& info : agent->discoveredDevices()) {
            // Discovery can also report devices that are merely in range; both Paired and
            // AuthorizedPaired pass.
            if (local.pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired) continue;
            paired << BluetoothDeviceInfo{info.name(), info.address().toString()};
        }
        // The deletion is deferred, so the agent and this handler's captures last through the
        // callback below.
        agent->deleteLater();
        (*finish)(paired, nullptr);
    });
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, agent, [agent, finish] {
        const QString reason = agent->errorString();
        agent->deleteLater();
        (*finish)({}, std::make_exception_ptr(std::runtime_error(reason.toStdString())));
    });
    // Classic discovery, as the serial link runs over RFCOMM, which Low Energy does not offer.
    agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
}

void QtBluetoothPrinterChannel::connectTo(const QString& address, BoolCallback done) {
    disconnect();
    const QBluetoothAddress target(address);
    if (target.isNull()) {
        done(false);
        return;
    }
    m_socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol);
    auto finish = std::make_shared<BoolCallback>(std::move(done));
    QObject::connect(m_socket, &QBluetoothSocket::connected, m_socket, [finish] {
        // Emptying the callback before calling it makes it answer once: an error on the open link
        // later finds it empty and does nothing here.
        if (*finish) std::exchange(*finish, {})(true);
    });
    QObject::connect(m_socket, &QBluetoothSocket::errorOccurred, m_socket, [finish] {
        if (*finish) std::exchange(*finish, {})(false);
    });
    m_socket->connectToService(target, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
}

bool QtBluetoothPrinterChannel::isConnected() {
    return m_socket && m_socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

void QtBluetoothPrinterChannel::write(const QByteArray& bytes, BoolCallback done) {
    // A full count here means the socket has buffered the bytes, not yet that it has sent them.
    if (!isConnected() || m_socket->write(bytes) != bytes.size()) {
        done(false);
        return;
    }
    // Accepted once the socket has passed every byte on.
    auto remaining = std::make_shared<qint64>(bytes.size());
    auto finish = std::make_shared<BoolCallback>(std::move(done));
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto errorConnection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(m_socket, &QBluetoothSocket::bytesWritten, m_socket,
                                   [remaining, finish, connection, errorConnection](qint64 written) {
                                       *remaining -= written;
                                       // For 1000 bytes passed on as 600 and 400, remaining goes
                                       // to 400, then 0, and the second signal answers.
                                       if (*remaining > 0 || !*finish) return;
                                       // Both handlers go before the callback runs, so a next
                                       // write started inside it is not counted here.
                                       QObject::disconnect(*connection);
                                       QObject::disconnect(*errorConnection);
                                       std::exchange(*finish, {})(true);
                                   });
    *errorConnection = QObject::connect(m_socket, &QBluetoothSocket::errorOccurred, m_socket,
                                        [finish, connection, errorConnection] {
                                            QObject::disconnect(*connection);
                                            QObject::disconnect(*errorConnection);
                                            if (*finish) std::exchange(*finish, {})(false);
                                        });
}

void QtBluetoothPrinterChannel::disconnect() {
    if (!m_socket) return;
    QBluetoothSocket* socket = m_socket;
    m_socket = nullptr;
    // Handlers are cut before abort(), so that closing the link cannot call back into a pending
    // connect or write.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    // Deferred because a callback run from one of this socket's own signals may call connectTo()
    // or disconnect().
    socket->deleteLater();
}

} // namespace quorvane
