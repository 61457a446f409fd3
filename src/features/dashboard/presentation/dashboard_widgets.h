#pragma once

#include "core/widgets/app_icons.h"
#include "core/widgets/app_screen.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/presentation/dashboard_model.h"

#include <QAbstractButton>
#include <QLabel>
#include <QList>

class QGridLayout;

namespace quorvane {

// Starts a label at the reading edge of its page, also for Latin text (a
// business name, a code) in a right-to-left page.
void alignToPage(QLabel* label);

// One of the dashboard's figures: label and icon, the value, a caption.
class StatCard : public AppScreenHooks<QWidget> {
    Q_OBJECT
public:
    explicit StatCard(QWidget* parent = nullptr);
    void setData(const StatCardData& data);
    const StatCardData& data() const { return m_data; }
    QColor accentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void restyle() override;

private:
    StatCardData m_data;
    ElidedLabel* m_label;
    ElidedLabel* m_value;
    ElidedLabel* m_caption;
    class AccentIcon;
    AccentIcon* m_icon;
};

// The four cards: stacked below 600 wide, else a centred grid of 2 or 4
// columns whose cells keep a fixed shape.
class StatCardGrid : public QWidget {
    Q_OBJECT
public:
    explicit StatCardGrid(QWidget* parent = nullptr);
    void setCards(const QList<StatCardData>& cards);
    const QList<StatCard*>& cards() const { return m_cards; }
    StatGridShape shape() const { return statGridShapeFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();
    QList<StatCard*> m_cards;
};

// A tappable panel with a chevron at the end.
class TappablePanel : public AppScreenHooks<QAbstractButton> {
    Q_OBJECT
public:
    explicit TappablePanel(QWidget* parent = nullptr);
    bool showsFocusRing() const { return m_focusRing; }
    // Where the chevron is drawn, at the end of the line.
    QRect chevronRect() const;

protected:
    void paintPanel(QPainter& painter, const QColor& background, const QColor& border);
    void paintChevron(QPainter& painter, const QColor& color);
    // The layout's margins, with room for the chevron on the end side of the
    // reading direction.
    void reserveChevronRoom(QLayout* layout, int side, int vertical);
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    static constexpr int kChevronSpace = 32;

private:
    void applyMargins();

    bool m_focusRing = false;
    QLayout* m_layout = nullptr;
    int m_side = 0;
    int m_vertical = 0;
};

// What customers owe; a tap lists the sales behind it.
class OutstandingDebtBanner : public TappablePanel {
    Q_OBJECT
public:
    explicit OutstandingDebtBanner(QWidget* parent = nullptr);
    void setAmount(const QString& formattedAmount);
    QString amountText() const { return m_amount->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void retranslate() override;
    void restyle() override;

private:
    QLabel* m_title;
    ElidedLabel* m_amount;
    QLabel* m_caption;
};

// A section's title and subtitle beside a short bar in the primary colour.
class SectionHeading : public AppScreenHooks<QWidget> {
    Q_OBJECT
public:
    SectionHeading(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

protected:
    void restyle() override;

private:
    QWidget* m_bar;
    QLabel* m_title;
    QLabel* m_subtitle;
};

// One way into the application: icon, title, subtitle, chevron.
class ManagementTile : public TappablePanel {
    Q_OBJECT
public:
    ManagementTile(const DashboardTileData& data, QWidget* parent = nullptr);
    const DashboardTileData& data() const { return m_data; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void restyle() override;

private:
    DashboardTileData m_data;
    QLabel* m_title;
    QLabel* m_subtitle;
};

// A section's tiles, two to a row in wide windows (an odd last one alone at
// full width), else one per row.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    explicit TileGrid(const QList<DashboardTileData>& tiles, QWidget* parent = nullptr);
    const QList<ManagementTile*>& tiles() const { return m_tiles; }
    void setWindowWidth(int windowWidth);
    bool paired() const { return m_paired; }

signals:
    void tileTapped(const DashboardTileData& tile);

private:
    void arrange();
    QList<ManagementTile*> m_tiles;
    QGridLayout* m_grid;
    bool m_paired = false;
};

} // namespace quorvane
