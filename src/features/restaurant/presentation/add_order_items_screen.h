#pragma once

#include "core/widgets/app_screen.h"
#include "features/restaurant/presentation/add_order_items_controller.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QSet>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppChipScroller;
class AppIconButton;
class AppScope;
class AppTitleBar;

// Cards per row for the width the grid has: 5 from 1050, 4 from 820, 3 from
// 560, else 2.
int orderProductsGridColumns(int width);

// The listed products as cards with a minus, the quantity and a plus. Only
// the cards in view are painted, so a large menu lays out at once.
class OrderProductsGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit OrderProductsGrid(AddOrderItemsController& controller, QWidget* parent = nullptr);

    void setWide(bool wide);
    void refresh();
    int columns() const { return m_columns; }
    // In viewport coordinates.
    QRect cellRect(int row) const;
    QRect minusRect(int row) const;
    QRect plusRect(int row) const;
    int currentRow() const { return m_current; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    QRectF cardRect(int row) const; // content coordinates
    int rowAt(const QPoint& point) const;
    const ProductEntity& productAt(int row) const;
    QImage imageOf(const ProductEntity& product) const;
    void ensureVisible(int row);

    AddOrderItemsController& m_controller;
    bool m_wide = true;
    int m_columns = 2;
    QSizeF m_cell;
    qreal m_margin = 20;
    int m_current = 0;
    bool m_focusRing = false;
    mutable QHash<QString, QImage> m_images;
    mutable QSet<QString> m_requested;
};

// More products for an open order: picked from the grid, by an exact
// barcode in the search field or with the camera, then sent to the kitchen
// in one step.
class AddOrderItemsScreen : public AppScreen {
    Q_OBJECT
public:
    // added: true once the items are stored; false when left without.
    using OnClosed = std::function<void(bool added)>;
    // Opens the camera for the available products and the selection; done
    // gets what it counted, or nothing.
    using ScanBarcodes =
        std::function<void(const QList<ProductEntity>& available, const QHash<QString, qint64>& selection,
                           std::function<void(std::optional<QList<std::pair<QString, qint64>>>)> done)>;

    AddOrderItemsScreen(AppScope& scope, BusinessEntity business, SaleEntity order, OnClosed onClosed,
                        ScanBarcodes scan = {}, QWidget* parent = nullptr);
    ~AddOrderItemsScreen() override;

    AddOrderItemsController& controller() const { return *m_controller; }
    QLineEdit* searchField() const { return m_search; }
    OrderProductsGrid* grid() const { return m_grid; }
    // The bottom bar's or the panel's submit button, whichever shows.
    AppButton* submitButton() const;
    bool hasSidePanel() const;
    int sidePanelWidth() const;
    // "loading", "error", "empty" (nothing matches) or "grid".
    QString bodyName() const;
    // The chips' labels, "All" first; empty without a chip row.
    QStringList chipLabels() const;

    void scanBarcodes();
    void submit();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void rebuildChips();
    void rebuildPanel();
    void close(bool added);

    AppScope& m_scope;
    OnClosed m_onClosed;
    ScanBarcodes m_scan;
    AddOrderItemsController* m_controller;
    bool m_closed = false;
    QString m_chipKey;

    AppTitleBar* m_titleBar;
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_content;
    QLineEdit* m_search;
    AppIconButton* m_clear;
    AppIconButton* m_camera;
    AppChipScroller* m_chipScroll;
    QHBoxLayout* m_chipRow;
    QStackedWidget* m_gridStack;
    OrderProductsGrid* m_grid;
    QLabel* m_noMatch;
    QWidget* m_divider;
    QWidget* m_panel;
    QLabel* m_panelTitle;
    QLabel* m_panelCount;
    QVBoxLayout* m_panelLines;
    QWidget* m_panelEmpty;
    QLabel* m_panelEmptyText;
    QLabel* m_subtotalLabel;
    QLabel* m_subtotal;
    AppButton* m_panelSubmit;
    QWidget* m_bottomBar;
    AppButton* m_barSubmit;
};

// Pushes the add-items page for the order over the shell that shows origin,
// with the camera scanner; done(added) runs when it closes.
void pushAddOrderItems(AppScope& scope, QWidget* origin, const BusinessEntity& business,
                       const SaleEntity& order, std::function<void(bool)> done);

} // namespace quorvane
