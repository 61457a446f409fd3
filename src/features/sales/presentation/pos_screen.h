#pragma once

#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/sales/presentation/pos_controller.h"
#include "l10n/app_localizations.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QHBoxLayout;

namespace quorvane {

class AppBottomSheet;
class AppButton;
class AppIconButton;
class AppScope;
class CartPanel;
class ShellSession;
class ProductCardDelegate;

// The product cards in rows: as many columns as the window's width allows,
// each card a little taller than wide. Positions are worked out from the row
// number, so a catalogue of any size lays out at once.
class ProductGridView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ProductGridView(QWidget* parent = nullptr);
    void updateCells();
    // Cards are kept as painted pictures; a new theme paints them again.
    void forgetPaintedCards();
    QSize cellSize() const { return m_cell; }
    int columns() const { return m_columns; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    QRect cellRect(int row) const; // in content coordinates

    ProductCardDelegate* m_delegate;
    QSize m_cell{160, 180};
    int m_columns = 2;
};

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

    // How the cards of one business look.
    struct Look {
        QString currency;
        bool blockSaleWhenOutOfStock = false;
        bool restaurant = false;
        QHash<QString, QString> iconNames; // category id -> icon key
        bool operator==(const Look&) const = default;
    };

    explicit ProductGridModel(QObject* parent = nullptr);
    // The rows of catalogue to show, in order. The same rows of a newer
    // catalogue (a sale changed stock) are the same cards with new data, not
    // a new list: the view keeps its place and repaints only what changed.
    void setProducts(std::shared_ptr<const ProductSearch> catalogue, QList<qsizetype> rows, Look look);
    void setTexts(const AppLocalizations& texts);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const ProductEntity& productAt(int row) const { return m_catalogue->products().at(m_rows.at(row)); }

private:
    QString stockText(const ProductEntity& product) const;
    bool outOfStock(const ProductEntity& product) const;
    bool stockHidden(const ProductEntity& product) const;
    QVariant imageOf(int row) const;

    std::shared_ptr<const ProductSearch> m_catalogue;
    QList<qsizetype> m_rows;
    Look m_look;
    AppLocalizations m_texts{AppLanguage::en};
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
    ProductGridView* grid() const;
    AppBottomSheet* openCartSheet();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void syncBar();
    void syncChips();
    void syncGrid();
    void syncLayout();
    void placeFloatingButton();
    void runCheckout();
    void focusSearch();
    // After the frame, unless something over the page still holds the keys.
    // After a click, unless the click left them in a text field.
    void searchTakesKeysBack(bool afterClick = false);

    AppScope& m_scope;
    ShellSession& m_session;
    Actions m_actions;
    PosController* m_controller;
    Watch<std::optional<BusinessEntity>> m_business;
    LiveSubscription m_openOrders;
    int m_openOrderCount = 0;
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
    ProductGridView* m_grid;
    ProductGridModel* m_model;
    QLabel* m_gridEmpty;
    QWidget* m_divider;
    CartPanel* m_sidePanel = nullptr;
    AppButton* m_floating;
    QLabel* m_floatingBadge;
    QPointer<AppBottomSheet> m_sheet;
    QPointer<QWidget> m_keysWindow;
    quint64 m_searchKeyAt = 0; // when the key the search field is handling was pressed
};

} // namespace quorvane
