#pragma once

#include "core/widgets/widget_style.h"

#include <QWidget>

class QVariantAnimation;

namespace quorvane {

// A small turning ring that stands in for a button's text while its action
// runs. It turns only while it is shown.
class AppSpinner : public QWidget {
    Q_OBJECT
public:
    AppSpinner(int size, ThemeColor color, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_color;
    QVariantAnimation* m_turn;
    qreal m_angle = 0;
};

} // namespace quorvane
