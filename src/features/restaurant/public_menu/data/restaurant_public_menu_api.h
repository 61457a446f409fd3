#pragma once

#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"
#include "features/restaurant/public_menu/domain/restaurant_public_menu_status.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace quorvane {

// The server refused a menu request: its own message (possibly blank) or
// "Request failed (<status>)", and the address asked.
class PublicMenuHttpError : public std::runtime_error {
public:
    PublicMenuHttpError(QString message, QString url);
    const QString& message() const { return m_message; }
    const QString& url() const { return m_url; }

private:
    QString m_message;
    QString m_url;
};

// A success status whose answer is not the expected shape.
class PublicMenuFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client of the server's public menu page for one business, found by its
// pairing code. Each call has a client of its own and is never retried.
class RestaurantPublicMenuApi {
public:
    struct Dependencies {
        // The configured server address, read at each call.
        std::function<QString()> serverUrl;
        Scheduler* scheduler = nullptr;
        HttpLimits limits{};
    };
    explicit RestaurantPublicMenuApi(Dependencies dependencies);
    virtual ~RestaurantPublicMenuApi() = default;

    // None when the answer has no valid "menu".
    virtual QCoro::Task<std::optional<RestaurantPublicMenuStatus>> fetchStatus(QString syncCode);
    // `menu` is the menu body as JSON text; an answer without a valid "menu"
    // fails with "Menu URL missing".
    virtual QCoro::Task<RestaurantPublicMenuStatus> publish(QByteArray menu, QString syncCode, QString theme);
    virtual QCoro::Task<void> unpublish(QString syncCode);

private:
    QCoro::Task<QJsonObject> request(QString syncCode, QByteArray method, QByteArray body);

    Dependencies m_deps;
};

} // namespace quorvane
