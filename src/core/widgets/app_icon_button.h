#pragma once

#include "core/widgets/widget_style.h"

#include <QAbstractButton>

namespace quorvane {

// A round button that shows one glyph: back, close and the like. Its
// tooltip is also its name for assistive tools. Arrows follow the reading
// direction; Enter and Space press it; keyboard focus shows a ring.
class AppIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 48;

    AppIconButton(AppIconKind kind, QWidget* parent = nullptr);

    void setKind(AppIconKind kind);
    AppIconKind kind() const { return m_kind; }
    // The glyph's colour; the theme's on-surface colour unless set.
    void setColor(ThemeColor color);
    void setLabel(const QString& label);
    bool showsFocusRing() const { return m_focusRing; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    AppIconKind m_kind;
    ThemeColor m_color;
    bool m_focusRing = false;
};

} // namespace quorvane
