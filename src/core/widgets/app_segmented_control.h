#pragma once

#include <QStringList>
#include <QWidget>

namespace quorvane {

// A row of mutually exclusive choices (period filters, modes).
class AppSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit AppSegmentedControl(const QStringList& segments, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    // New labels for the same choices (a new language).
    void setSegments(const QStringList& segments);
    void setCurrentIndex(int index);
    int count() const { return int(m_segments.size()); }
    // The segment's rectangle as drawn (mirrored in right-to-left).
    QRect segmentRect(int index) const;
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
    QStringList m_segments;
    int m_current = 0;
    bool m_focusRing = false;
};

} // namespace quorvane
