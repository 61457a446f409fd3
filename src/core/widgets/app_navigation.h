#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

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

signals:
    void currentIndexChanged(int index);

protected:
    AppNavigationBase(QList<AppNavDestination> destinations, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    virtual QSize indicatorSize() const = 0;
    virtual bool horizontal() const = 0;

private:
    QList<AppNavDestination> m_destinations;
    int m_current = 0;
    bool m_focusRing = false;
};

// The side navigation of wide windows.
class AppNavigationRail : public AppNavigationBase {
    Q_OBJECT
public:
    explicit AppNavigationRail(QList<AppNavDestination> destinations, QWidget* parent = nullptr);
    QRect destinationRect(int index) const override;
    QSize sizeHint() const override;

protected:
    QSize indicatorSize() const override { return {56, 32}; }
    bool horizontal() const override { return false; }
};

// The bottom navigation of narrow windows, with count badges.
class AppBottomBar : public AppNavigationBase {
    Q_OBJECT
public:
    explicit AppBottomBar(QList<AppNavDestination> destinations, QWidget* parent = nullptr);
    QRect destinationRect(int index) const override;
    QSize sizeHint() const override;

protected:
    QSize indicatorSize() const override { return {64, 32}; }
    bool horizontal() const override { return true; }
};

// "99+" above 99.
QString badgeText(int count);

} // namespace quorvane
