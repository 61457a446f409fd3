#pragma once

#include <QScrollArea>

namespace quorvane {

// One row of chips that may run wider than its place: it scrolls sideways,
// by a sideways swipe and by the ordinary wheel too, which would otherwise
// pass over it to the page. While its scroll bar shows, the row grows by the
// bar's height, so the bar never covers the lower part of the chips.
class AppChipScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit AppChipScroller(QWidget* parent = nullptr);

    // The height of the row without its scroll bar; it still grows to the chips' own height.
    void setRowHeight(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void fitHeight();

    int m_rowHeight = 0;
};

} // namespace quorvane
