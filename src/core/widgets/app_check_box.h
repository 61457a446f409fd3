#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace quorvane {

class AppIconView;
class ElidedLabel;
enum class AppIconKind;

// A check box drawn from the theme: an 18-pixel rounded square, filled in
// the primary colour with a white tick when on. The touch area around it
// is the size of an icon button; keyboard focus shows a ring.
class AppCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 40;

    explicit AppCheckBox(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }
    bool showsFocusRing() const { return m_focusRing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_focusRing = false;
};

// One choice of a list: the check box at the start, a name cut to one line
// over a detail line with its small icon. The whole row ticks and unticks.
class AppCheckRow : public QWidget {
    Q_OBJECT
public:
    AppCheckRow(const QString& title, const QString& detail, AppIconKind detailIcon,
                QWidget* parent = nullptr);

    QString title() const;
    bool isChecked() const;
    // Without toggled(): for a row redrawn from its owner's state.
    void setCheckedQuietly(bool checked);
    AppCheckBox* checkBox() const { return m_box; }
    // A 1-pixel line under the row, between the rows of a list.
    void setDivider(bool divider);

signals:
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    bool m_divider = false;

    AppCheckBox* m_box;
    ElidedLabel* m_title;
    QLabel* m_detail;
};

} // namespace quorvane
