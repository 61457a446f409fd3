#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace quorvane {

// An on/off switch with a sliding thumb. Keyboard focus shows a ring around
// the track.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    // Room around the 52 x 32 track for the focus ring.
    static constexpr int kRingRoom = 4;

    explicit AppSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {52 + 2 * kRingRoom, 32 + 2 * kRingRoom}; }
    bool showsFocusRing() const { return m_focusRing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_focusRing = false;
};

// A settings row: title, optional subtitle, and a switch at the end. The
// whole row toggles the switch.
class AppSwitchRow : public QWidget {
    Q_OBJECT
public:
    AppSwitchRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    // For a new language; an empty subtitle hides its line.
    void setTexts(const QString& title, const QString& subtitle);
    bool isChecked() const;
    void setChecked(bool checked);
    AppSwitch* switchButton() const { return m_switch; }

signals:
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* m_title;
    QLabel* m_subtitle;
    AppSwitch* m_switch;
};

} // namespace quorvane
