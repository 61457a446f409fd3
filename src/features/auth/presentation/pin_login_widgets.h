#pragma once

#include "core/widgets/elided_label.h"
#include "features/auth/presentation/pin_login_controller.h"

#include <QAbstractButton>
#include <QLabel>

#include <functional>

class QGridLayout;

namespace quorvane::pin_login {

class InitialsBadge : public QWidget {
public:
    InitialsBadge(int size, QWidget* parent);
    QString text() const { return m_text; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// One staff member to pick: initials, name, role and an arrow. Enter and
// Space pick it; keyboard focus shows a ring.
class StaffTile : public QAbstractButton {
public:
    StaffTile(const StaffEntity& staff, QWidget* parent);
    const StaffEntity& staff() const { return m_staff; }
    bool showsFocusRing() const { return m_focusRing; }
    QSize sizeHint() const override { return QSize(180, 64); }
    QSize minimumSizeHint() const override { return QSize(120, 64); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    StaffEntity m_staff;
    bool m_focusRing = false;
};

// The tiles in two columns when there is room, else one.
class StaffGrid : public QWidget {
public:
    static constexpr int kTwoColumnWidth = 340;

    explicit StaffGrid(QWidget* parent);

    std::function<void(const QString&)> onChoose;
    int columns() const { return m_columns; }
    QWidget* firstTile() const { return m_tiles.value(0); }
    void setStaff(const QList<StaffEntity>& staff);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool sameStaff(const QList<StaffEntity>& staff) const;
    void place();

    QGridLayout* m_grid;
    QList<StaffTile*> m_tiles;
    int m_columns = 1;
};

// The eight PIN dots; while focused it takes the keyboard's digits.
class PinDotsRow : public QWidget {
public:
    explicit PinDotsRow(QWidget* parent);

    // Returns whether the key was one of the PIN keys.
    std::function<bool(QKeyEvent*)> onKey;
    int count() const { return m_count; }
    void setState(int count, bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_count = 0;
    bool m_busy = false;
};

// A key of the on-screen keypad: a digit or backspace. It never takes the
// focus, so the PIN row keeps the keyboard.
class PinKey : public QAbstractButton {
public:
    static constexpr int kBackspace = -1;

    PinKey(int digit, QWidget* parent);
    bool isBackspace() const { return m_digit == kBackspace; }
    int digit() const { return m_digit; }
    QSize sizeHint() const override { return QSize(72, 56); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_digit;
};

// The one business, read-only: shop icon, caption and name.
class BusinessChip : public QWidget {
public:
    explicit BusinessChip(QWidget* parent);
    void setTexts(const QString& caption, const QString& name);
    void restyle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_caption;
    QLabel* m_name;
};

// The panel beside the card on a wide window.
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane::pin_login
