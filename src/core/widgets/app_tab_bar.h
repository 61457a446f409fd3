#pragma once

#include "core/widgets/app_icons.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace quorvane {

// Tabs across the top of a page: an icon and a label each, the current one
// underlined in the primary colour. Arrow keys move between tabs.
class AppTabBar : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        AppIconKind icon;
        QString label;
    };

    explicit AppTabBar(QList<Tab> tabs, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    int count() const { return int(m_tabs.size()); }
    // New labels for the same tabs (a new language).
    void setLabels(const QStringList& labels);
    QString label(int index) const { return m_tabs.value(index).label; }
    // The tab's rectangle as drawn (mirrored in right-to-left).
    QRect tabRect(int index) const;
    QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QList<Tab> m_tabs;
    int m_current = 0;
    bool m_focusRing = false;
};

} // namespace quorvane
