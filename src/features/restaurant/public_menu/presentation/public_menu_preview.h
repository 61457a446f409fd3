#pragma once

#include "core/widgets/app_list_model.h"
#include "features/categories/domain/category_entity.h"
#include "features/products/domain/product_entity.h"
#include "features/restaurant/public_menu/presentation/restaurant_public_menu_controller.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace quorvane {

class AppListView;

// The colours of one public menu design. Any id other than "bistro" and
// "midnight" (an older server's, say) is drawn as "harvest".
struct PreviewPalette {
    QColor background, card, ink, muted, accent, imageBackground, border;
    static PreviewPalette forTheme(const QString& theme);
};

// The designs offered, in the order shown.
QStringList publicMenuThemes();

// The products of one heading of the preview. A product whose category is
// missing or unknown goes under "More items" (title none).
struct PreviewGroup {
    std::optional<QString> title;
    QList<ProductEntity> products;
};
// Grouped by category id, the groups in the order of their first product,
// the products in the order given. No category and each unknown id make
// groups of their own.
QList<PreviewGroup> previewGroups(const QList<CategoryEntity>& categories,
                                  const QList<ProductEntity>& products);

// One line of the preview: a group's heading, or one product of the group.
// Products are named by their place in the list given, so a catalogue of
// any size is not copied.
struct PreviewRow {
    bool heading = false;
    // The product, or a heading's first product.
    qsizetype product = 0;
    // A heading's category name; none for "More items".
    std::optional<QString> title;
};
// The groups of previewGroups laid out as lines: each heading, then its products.
QList<PreviewRow> previewRows(const QList<CategoryEntity>& categories, const QList<ProductEntity>& products);

// One design to choose: a miniature of the page in its colours, its name and
// what it suits.
class PublicMenuThemeCard : public QAbstractButton {
    Q_OBJECT
public:
    PublicMenuThemeCard(QString theme, QWidget* parent = nullptr);
    const QString& theme() const { return m_theme; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setTexts(const QString& title, const QString& description);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_theme;
    bool m_selected = false;
    bool m_focusRing = false;
    QWidget* m_check;
    QLabel* m_title;
    QLabel* m_description;
};

// The menu laid out in a design from the local catalogue, as customers would
// see the page. Closed with its close button or Escape. Only the headings
// and cards on screen exist, whatever the size of the menu.
class PublicMenuPreviewSheet : public QWidget {
    Q_OBJECT
public:
    explicit PublicMenuPreviewSheet(PublicMenuPreview preview, QWidget* parent = nullptr);
    const PreviewPalette& palette() const { return m_palette; }
    // The headings as shown, in order.
    QStringList headings() const;
    // Every line of the menu, a card's as its name, price and description.
    const AppListModelBase& rows() const { return m_rows; }
    AppListView* list() const { return m_list; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString rowText(const PreviewRow& row) const;

    PublicMenuPreview m_preview;
    PreviewPalette m_palette;
    QString m_moreItems;
    AppListModel<PreviewRow> m_rows;
    AppListView* m_list;
};

} // namespace quorvane
