#pragma once

#include <QScrollArea>

class QBoxLayout;

namespace quorvane {

// A page's content as one column, centred and at most maxWidth wide,
// scrolling vertically when it is taller than the view. It shows whatever
// it sits on (a card or the window).
class AppScrollingPage : public QScrollArea {
    Q_OBJECT
public:
    AppScrollingPage(QWidget* column, int maxWidth, QWidget* parent = nullptr);

    QWidget* column() const { return m_column; }
    void setPadding(const QMargins& padding);
    // Short content sits in the middle of the height instead of at the top.
    void setCentredVertically(bool centred);

private:
    QWidget* m_column;
    QBoxLayout* m_outer;
};

} // namespace quorvane
