#pragma once

#include <QWidget>

namespace quorvane {

// A sheet that rises from the bottom of a window over a scrim. Clicking the
// scrim or pressing Escape closes it; it deletes itself when closed. While it
// is open the keys stay in it: nothing it covers acts on one, and nothing it
// covers animates.
class AppBottomSheet : public QWidget {
    Q_OBJECT
public:
    // Opens over context's window with the given content and height.
    static AppBottomSheet* open(QWidget* context, QWidget* content, int height);

    QWidget* content() const { return m_content; }
    QRect sheetRect() const;
    void dismiss();
    // True while an open sheet lies over the widget: one in its window that
    // neither holds it nor lies under a sheet that does.
    static bool covers(const QWidget* widget);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppBottomSheet(QWidget* window, QWidget* content, int height);
    void relayout();
    bool isOver(const QWidget* widget) const;

    QWidget* m_content;
    int m_height;
    bool m_dismissed = false;
};

} // namespace quorvane
