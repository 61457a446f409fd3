#pragma once

#include "features/inventory/presentation/stock_history_screen.h"

namespace quorvane {

// The stock movements of one product, as it was when the page opened.
class ProductStockHistoryScreen : public StockHistoryScreen {
    Q_OBJECT
public:
    ProductStockHistoryScreen(AppScope& scope, ShellSession& session, ProductEntity product,
                              std::function<void()> back, QWidget* parent = nullptr)
        : StockHistoryScreen(scope, session, std::move(product), std::move(back), parent) {}
};

} // namespace quorvane
