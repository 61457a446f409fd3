#pragma once

#include <QPushButton>

namespace quorvane {

// The shared push button. Its look comes from the theme's style sheet
// through the appVariant property.
class AppButton : public QPushButton {
    Q_OBJECT
public:
    enum class Variant { filled, tonal, outlined, text };

    explicit AppButton(const QString& text, Variant variant = Variant::filled, QWidget* parent = nullptr);
    Variant variant() const { return m_variant; }

private:
    Variant m_variant;
};

} // namespace quorvane
