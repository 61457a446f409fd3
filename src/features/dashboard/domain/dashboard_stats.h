#pragma once

#include <QtGlobal>

namespace quorvane {

// Today's figures of one business for the dashboard cards.
struct DashboardStats {
    double todayRevenue = 0;       // final amounts of today's closed, unrefunded sales
    qint64 todaySaleCount = 0;     // today's closed, unrefunded sales
    qint64 productCount = 0;       // goods and services, available or not
    qint64 lowStockCount = 0;      // stock-tracked goods with 5 or fewer left
    double outstandingBalance = 0; // balances of closed, unrefunded part-paid or unpaid sales
};

} // namespace quorvane
