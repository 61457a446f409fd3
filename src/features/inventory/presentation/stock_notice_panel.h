#pragma once

#include "core/widgets/app_icons.h"
#include "core/widgets/app_screen.h"

class QLabel;

namespace quorvane {

class AppIconTile;

// The centred panel both stock pages show instead of their body: no
// business, or no permission (drawn in the error colours).
class StockNoticePanel : public AppScreenHooks<QWidget> {
    Q_OBJECT
public:
    enum class Tone { plain, error };

    explicit StockNoticePanel(QWidget* parent = nullptr);
    void set(AppIconKind icon, Tone tone, const QString& title, const QString& text);
    QString title() const;
    Tone tone() const { return m_tone; }

protected:
    void restyle() override;

private:
    Tone m_tone = Tone::plain;
    AppIconTile* m_icon;
    QLabel* m_title;
    QLabel* m_text;
};

} // namespace quorvane
