#pragma once

#include "core/state/live_source.h"
#include "features/dashboard/domain/dashboard_stats.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace quorvane {

class DashboardRepository {
public:
    virtual ~DashboardRepository() = default;

    // Delivered now and again after every change to the business's products
    // or sales; "today" is taken anew at each delivery.
    virtual LiveSubscription watchStats(const QString& businessId, QObject* context,
                                        DataCallback<DashboardStats> onData, ErrorCallback onError = {}) = 0;
};

} // namespace quorvane
