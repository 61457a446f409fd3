#pragma once

#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/sales/presentation/pos_controller.h"
#include "l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QHBoxLayout;

namespace quorvane {

class AppBottomSheet;
class AppButton;
class AppIconButton;
class AppScope;
class CartPanel;
class ShellSession;

// "99+" from 100 on, nothing at 0.
QString countBadgeText(int count);
// The floating cart button's text: "Cart", "Cart (2)" or "Cart (2)  ·  $3.98".
QString floatingCartLabel(const AppLocalizations& texts, const CartState& cart, const QString& currency);

// The products of the sale screen's grid, drawn as cards.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        PriceTextRole,
        StockTextRole,
        OutOfStockRole,
        IconRole,
        ImageRole
    };

    explicit ProductGridModel(QObject* parent = nullptr);
    void setProducts(const QList<ProductEntity>& products, const PosController& controller);
    void setTexts(const AppLocalizations& texts);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const ProductEntity& productAt(int row) const { return m_products.at(row); }

private:
    QString stockText(const ProductEntity& product) const;
    bool outOfStock(const ProductEntity& product) const;
    bool stockHidden(const ProductEntity& product) const;
    QVariant imageOf(int row) const;

    QList<ProductEntity> m_products;
    QList<int> m_icons; // AppIconKind of each product's category
    AppLocalizations m_texts{AppLanguage::en};
    QString m_currency;
    bool m_block = false;
    bool m_restaurant = false;
    mutable QHash<QString, QImage> m_images;
    mutable QSet<QString> m_requested;
};

// The selling screen: the catalogue as a searchable grid with category
// chips, and the cart beside it on wide windows or in a sheet on narrow ones.
class PosScreen : public AppScreen {
    Q_OBJECT
public:
    struct Actions {
        // The cart's main button; sale completion plugs in here.
        std::function<void(const BusinessEntity&)> checkout;
        std::function<void()> openOrders; // restaurant edition
        std::function<void()> openScanner;
    };

    PosScreen(AppScope& scope, ShellSession& session, Actions actions, QWidget* parent = nullptr);
    ~PosScreen() override;

    PosController& controller() const { return *m_controller; }
    void setActions(Actions actions);
    QLineEdit* searchField() const { return m_search; }
    QListView* grid() const { return m_grid; }
    AppBottomSheet* openCartSheet();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void syncBar();
    void syncChips();
    void syncGrid();
    void syncLayout();
    void placeFloatingButton();
    void runCheckout();

    AppScope& m_scope;
    ShellSession& m_session;
    Actions m_actions;
    PosController* m_controller;
    Watch<std::optional<BusinessEntity>> m_business;
    LiveSubscription m_openOrders;
    int m_openOrderCount = 0;
    bool m_focused = false;
    bool m_sideCart = false;
    QString m_chipsKey;

    QWidget* m_bar;
    QLabel* m_title;
    QLabel* m_subtitle;
    AppIconButton* m_openOrdersButton;
    QLabel* m_openOrdersBadge;
    AppIconButton* m_scanButton;
    AppIconButton* m_cartButton;
    QLabel* m_cartBadge;
    QStackedWidget* m_body;
    QWidget* m_emptyPage;
    QWidget* m_loadingPage;
    QWidget* m_errorHolder;
    QWidget* m_content;
    QHBoxLayout* m_contentLayout;
    QWidget* m_pane;
    QLineEdit* m_search;
    QWidget* m_chipsRow;
    QStackedWidget* m_gridStack;
    QListView* m_grid;
    ProductGridModel* m_model;
    QLabel* m_gridEmpty;
    QWidget* m_divider;
    CartPanel* m_sidePanel = nullptr;
    AppButton* m_floating;
    QLabel* m_floatingBadge;
    QPointer<AppBottomSheet> m_sheet;
};

} // namespace quorvane
