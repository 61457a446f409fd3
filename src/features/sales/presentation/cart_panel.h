#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/products/domain/product_entity.h"
#include "features/sales/presentation/cart_state.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppIconButton;
class CartLineTile;
class PosCart;

// What the stock allows one cart line, from the live product list (nullptr
// while it loads or after it failed).
struct CartLineStock {
    bool hasProduct = false;
    qint64 available = 0;
    bool stockFree = true; // no product, not tracked, or a service
};
CartLineStock cartLineStock(const CartLine& line, const ProductList* products);
bool cartPlusEnabled(const CartLine& line, const CartLineStock& stock, bool blockSaleWhenOutOfStock);
// The sale's main button: any line will do unless sales beyond stock are
// blocked; then every line's product must be known and have the stock.
bool cartMainActionEnabled(const CartState& cart, bool blockSaleWhenOutOfStock, const ProductList* products);
// "10%", "7.5%", "12.3%".
QString formatPctLabel(double percent);

// The amount field of the cart discount dialog: digits with at most one
// point; the first character that does not fit ends the text.
QString filterAmountText(const QString& text);
// The text read as an amount; empty or a lone point is 0.
double parseAmountText(const QString& text);
// The field's first text: the amount with a decimal point, empty for 0.
QString initialAmountText(double amount);

// Asks for an amount; on OK hands it to save, if context still exists.
void editCartAmountDialog(QWidget* context, std::function<void(double)> save, const QString& title,
                          double initialAmount);

// The cart of the sale screen for one business: lines with their quantity
// buttons, the totals and the main button, whose action is handed in.
class CartPanel : public AppScreen {
    Q_OBJECT
public:
    CartPanel(BusinessEntity business, std::shared_ptr<PosCart> cart,
              std::shared_ptr<LiveSource<ProductList>> products, bool restaurant,
              std::function<void()> mainAction, QWidget* parent = nullptr);

    void setBusiness(const BusinessEntity& business);
    // For a sheet of limited height: the totals scroll under the lines
    // instead of taking room from them.
    void setTotalsScrollWithLines(bool scroll);
    AppButton* mainButton() const { return m_main; }

signals:
    // The cashier changed the cart here (quantity, line, clear, discount).
    void edited();

protected:
    void retranslate() override;
    void restyle() override;

private:
    // One caption and its amount in the totals card.
    struct TotalsRow {
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
    };

    // Follows the cart, the business and the stock; widgets are kept and
    // only their texts, visibility and state change.
    void refresh();
    void refreshLines(const ProductList* products);
    CartLineStock lineStock(const CartLine& line, const ProductList* products);
    void refreshTotals();
    CartLineTile* makeTile(const QString& productId);
    void increment(const QString& productId, const CartLineStock& stock);
    TotalsRow addTotalsRow(const QString& name, QWidget* trailing = nullptr);
    void scrollToEnd();
    void placeTotals();

    BusinessEntity m_business;
    std::shared_ptr<PosCart> m_cart;
    Watch<ProductList> m_products;
    bool m_restaurant;
    std::function<void()> m_mainAction;
    qsizetype m_seenLines = 0;

    QLabel* m_title;
    QLabel* m_subtitle;
    AppIconButton* m_clear;
    QScrollArea* m_scroll;
    QWidget* m_emptyHint;
    QWidget* m_lines;
    QVBoxLayout* m_column;
    QVBoxLayout* m_linesBody;
    QVBoxLayout* m_linesLayout;
    QHash<QString, CartLineTile*> m_tiles; // by product id
    // Where the lines' products sit in the business's list, so a year's
    // catalogue is searched once for each new line, not at every change.
    QHash<QString, qsizetype> m_productRows;
    bool m_totalsScroll = false;
    QWidget* m_totals;
    QVBoxLayout* m_totalsLayout;
    TotalsRow m_subtotal;
    TotalsRow m_discount;
    AppButton* m_discountEdit;
    TotalsRow m_service;
    TotalsRow m_tax;
    QFrame* m_divider;
    TotalsRow m_total;
    AppButton* m_main;
};

} // namespace quorvane
