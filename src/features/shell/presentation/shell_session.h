#pragma once

#include "core/state/live_source.h"
#include "features/staff/domain/staff_entity.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvane {

// What the shell reads of the session: the signed-in member and the business
// in use, with a way to end the session. changed() fires when either moves.
class ShellSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<StaffEntity> currentStaff() const = 0;
    virtual std::optional<QString> effectiveBusinessId() const = 0;
    // Ends the session; whoever shows the shell then shows the sign-in.
    virtual void signOut() = 0;

signals:
    void changed();
};

// Live counts behind the badges. Each call starts a feed that reports the
// current count at once or later and again after every change, until the
// returned subscription ends. A feed that is loading or failed reports 0.
struct ShellCountFeeds {
    using OnCount = std::function<void(int)>;
    // The open orders of a business, only those the user took when one is given.
    std::function<LiveSubscription(const QString& businessId, const std::optional<QString>& userId, OnCount)>
        openOrders;
    // The orders that still have items waiting in the kitchen.
    std::function<LiveSubscription(const QString& businessId, OnCount)> kitchenOrders;
};

} // namespace quorvane
