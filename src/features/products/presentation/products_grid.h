#pragma once

#include "features/products/presentation/products_list_model.h"
#include "l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QSet>

#include <functional>

namespace quorvane {

// The shown products of a ProductsListModel as list rows. Texts are worked
// out when a row is drawn, so a reset costs nothing per product.
class ProductsListItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PriceTextRole = Qt::UserRole + 1,
        CategoryNameRole,
        CategoryIconRole,
        BadgeKindRole, // int, -1 without a badge
        BadgeTextRole,
        AvailableRole,
        PillTextRole,
        InFlightRole,
        ImageRole,
    };

    struct Look {
        QString currency;
        bool restaurant = false;
    };

    explicit ProductsListItemModel(QObject* parent = nullptr);
    // Resets the rows; the list must outlive the next reset.
    void setSource(const ProductsListModel* list, Look look);
    void setTexts(const AppLocalizations& texts);
    void setInFlight(std::function<bool(const QString&)> inFlight) { m_inFlight = std::move(inFlight); }
    void refreshProduct(const QString& productId);

    const ProductEntity& productAt(int row) const { return m_list->shown(row); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QVariant imageOf(const ProductEntity& product) const;

    const ProductsListModel* m_list = nullptr;
    Look m_look;
    AppLocalizations m_texts{AppLanguage::en};
    std::function<bool(const QString&)> m_inFlight;
    mutable QHash<QString, QImage> m_images;
    mutable QSet<QString> m_requested;
};

// Product cards in as many columns as the width allows; each card has an
// availability pill and a menu button of its own. Keyboard: Enter opens the
// product, Space switches its availability, the menu key opens its menu.
class ProductsGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 148;
    static constexpr int kSpacing = 14;

    explicit ProductsGridView(QWidget* parent = nullptr);
    int columns() const { return m_columns; }
    // Space around the cards; the bottom is scroll room under the last row.
    void setPadding(const QMargins& padding);
    // Where the pill and the menu button of a card drawn in rect sit.
    static QRect pillRect(const QRect& card, Qt::LayoutDirection direction);
    static QRect menuRect(const QRect& card, Qt::LayoutDirection direction);

signals:
    void openRequested(int row);
    void toggleRequested(int row);
    void menuRequested(int row, const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    void updateCells();
    int m_columns = 1;
    int m_bottomRoom = 0;
};

} // namespace quorvane
