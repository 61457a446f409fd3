/*
 * Draws a three-quarter ring that turns while the widget is shown: showing starts an endless
 * animation whose steps store an angle and ask for a repaint, and hiding stops it.
 */
#include "core/widgets/app_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quorvane {

namespace {
constexpr int kTurnMs = 900;
} // namespace

AppSpinner::AppSpinner(int size, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(std::move(color))
    , m_turn(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(kTurnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

void AppSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_turn->start();
}

void AppSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_turn->stop();
}

void AppSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color(appTheme()), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the minus sign turns the
    // ring clockwise: at 90 degrees the arc starts at -1440 and spans 4320.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), int(-m_angle * 16), 270 * 16);
}

} // namespace quorvane
