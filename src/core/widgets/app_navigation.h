#pragma once

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>

class QFontMetrics;
class QPainter;

namespace quorvane {

struct AppNavDestination {
    QIcon icon;
    QString label;
    int badge = 0; // 0: no badge
};

// Shared behaviour of the rail and the bottom bar: a list of destinations,
// one of them current, chosen by click or arrow keys.
class AppNavigationBase : public QWidget {
    Q_OBJECT
public:
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    int count() const { return int(m_destinations.size()); }
    const AppNavDestination& destination(int index) const { return m_destinations[index]; }
    void setBadge(int index, int count);
    virtual QRect destinationRect(int index) const = 0;
    // The label of a destination as drawn, one entry per line.
    QStringList labelLines(int index) const;
    // Where a destination's label lines are drawn: its width less the label
    // padding on each side, below the indicator.
    QRect labelArea(int index) const;
    // Keyboard focus outlines the current destination.
    bool showsFocusRing() const { return m_focusRing; }

signals:
    void currentIndexChanged(int index);

protected:
    AppNavigationBase(QList<AppNavDestination> destinations, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual QSize indicatorSize() const = 0;
    virtual bool horizontal() const = 0;
    // Space above the indicator within a destination.
    virtual int indicatorTop() const = 0;
    virtual qreal indicatorRadius() const { return indicatorSize().height() / 2.0; }
    // Labels measured in the selected (bold) weight, so selecting one never
    // rewraps it.
    static QFont labelFont(bool selected);
    static int labelLineStep();
    // Space kept free on each side of a label.
    virtual int labelPadding() const = 0;
    // Text width of a destination's label area, and its height for `lines`.
    int labelWidthIn(int itemWidth) const;
    int itemHeightFor(int lines) const;
    // Sizes changed with the fonts or the style.
    virtual void updateMetrics() {}

private:
    QList<AppNavDestination> m_destinations;
    int m_current = 0;
    bool m_focusRing = false;
};

// The side navigation of wide windows: as wide as its longest label on one
// line with its padding, between 80 and 104 pixels; labels longer than that
// wrap, and elide what still does not fit.
class AppNavigationRail : public AppNavigationBase {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 80;
    static constexpr int kMaxWidth = 104;
    static constexpr int kLabelPadding = 8;

    explicit AppNavigationRail(QList<AppNavDestination> destinations, QWidget* parent = nullptr);
    QRect destinationRect(int index) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QSize indicatorSize() const override { return {56, 32}; }
    bool horizontal() const override { return false; }
    int indicatorTop() const override { return 6; }
    qreal indicatorRadius() const override { return 12; }
    int labelPadding() const override { return kLabelPadding; }
    void updateMetrics() override;

private:
    QList<int> m_itemTops; // one more than destinations: the last is the bottom
};

// The bottom navigation of narrow windows, with count badges.
class AppBottomBar : public AppNavigationBase {
    Q_OBJECT
public:
    explicit AppBottomBar(QList<AppNavDestination> destinations, QWidget* parent = nullptr);
    QRect destinationRect(int index) const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // Taller when a label needs a second line at this width.
    int heightForWidth(int width) const override;

protected:
    QSize indicatorSize() const override { return {64, 32}; }
    bool horizontal() const override { return true; }
    int indicatorTop() const override { return 12; }
    int labelPadding() const override { return 2; }
};

// "99+" above 99.
QString badgeText(int count);
// A count badge over the top end corner of an icon; none for 0.
void paintNavBadge(QPainter& painter, const QRect& icon, int count, Qt::LayoutDirection direction);

// A navigation label in `width`: one line when it fits, else two lines broken
// at a space (the break that leaves the shorter long line), eliding only what
// still does not fit. A line fits when its ink does as well as its advance.
QStringList navLabelLines(const QString& label, const QFontMetrics& metrics, int width);

} // namespace quorvane
