#pragma once

#include <QPushButton>

class QStylePainter;

namespace quorvane {

class AppAnimation;

// The shared push button. Its look comes from the theme's style sheet
// through the appVariant property. An icon sits before or after the text
// in reading order; while busy a turning ring takes the icon's place (or
// the text's, when there is none). Enter presses it like Space, and
// keyboard focus shows a ring.
class AppButton : public QPushButton {
    Q_OBJECT
public:
    enum class Variant { filled, tonal, outlined, text };
    // A filled button that does something that takes away (stock out) reads in the error colour.
    enum class Tone { primary, error };

    explicit AppButton(const QString& text, Variant variant = Variant::filled, QWidget* parent = nullptr);
    Variant variant() const { return m_variant; }

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setIconAfterText(bool after);
    bool showsFocusRing() const { return m_focusRing; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintContent(QStylePainter& painter);
    void paintFocusRing(QPainter& painter);

    Variant m_variant;
    Tone m_tone = Tone::primary;
    bool m_busy = false;
    bool m_iconAfterText = false;
    bool m_focusRing = false;
    AppAnimation* m_spin = nullptr;
};

} // namespace quorvane
