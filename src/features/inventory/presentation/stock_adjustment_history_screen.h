#pragma once

#include "features/inventory/presentation/stock_history_screen.h"

namespace quorvane {

// Every stock movement of the business in use, newest first, narrowed by
// product, reason, direction and date range.
class StockAdjustmentHistoryScreen : public StockHistoryScreen {
    Q_OBJECT
public:
    StockAdjustmentHistoryScreen(AppScope& scope, ShellSession& session, std::function<void()> back,
                                 QWidget* parent = nullptr)
        : StockHistoryScreen(scope, session, std::nullopt, std::move(back), parent) {}
};

} // namespace quorvane
