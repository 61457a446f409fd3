#pragma once

#include <QComboBox>
#include <QFont>
#include <QList>
#include <QString>

namespace quorvane {

// The drop-down of every form: drawn like a text field (or bare, inside an
// AppFieldFrame that gives the box), a chevron at the trailing end, the
// placeholder in the hint colour. Its list takes the theme and opens inside
// the window.
class AppComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    // The size hint measures the first this many items.
    static constexpr int kMeasuredItems = 200;

    explicit AppComboBox(QWidget* parent = nullptr);
    ~AppComboBox() override;

    // Without a box: only the text and the chevron.
    void setBare(bool bare);
    bool isBare() const { return m_bare; }

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void restyleList();
    // The widest of the measured texts, kept until the items, the
    // placeholder or the font change: layouts ask for the hint many times.
    int widestText() const;
    void followModel() const;

    bool m_bare = false;
    mutable int m_widest = -1;
    mutable QString m_measuredPlaceholder;
    mutable QFont m_measuredFont;
    mutable const QAbstractItemModel* m_measuredModel = nullptr;
    mutable QList<QMetaObject::Connection> m_modelWatch;
};

} // namespace quorvane
