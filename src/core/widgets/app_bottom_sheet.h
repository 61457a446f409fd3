#pragma once

#include <QWidget>

namespace quorvane {

// A sheet that rises from the bottom of a window over a scrim. Clicking the
// scrim or pressing Escape closes it; it deletes itself when closed. While it
// is open the keys stay in it.
class AppBottomSheet : public QWidget {
    Q_OBJECT
public:
    // Opens over context's window with the given content and height.
    static AppBottomSheet* open(QWidget* context, QWidget* content, int height);

    QWidget* content() const { return m_content; }
    QRect sheetRect() const;
    void dismiss();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppBottomSheet(QWidget* window, QWidget* content, int height);
    void relayout();

    QWidget* m_content;
    int m_height;
    bool m_dismissed = false;
};

} // namespace quorvane
