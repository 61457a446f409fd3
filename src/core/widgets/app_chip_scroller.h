#pragma once

#include <QScrollArea>

namespace quorvane {

// One row of chips that may run wider than its place: it scrolls sideways,
// by a sideways swipe and by the ordinary wheel too, which would otherwise
// pass over it to the page.
class AppChipScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit AppChipScroller(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace quorvane
