/*
 * Keeps the newest camera frame and paints it cropped to a rounded rectangle, with the
 * controller's error text on top. Frames arrive by signal and only request a repaint, so several
 * frames between two paints cost one paint. The controller is held through a QPointer, which turns
 * null when it is deleted, so later uses test it first.
 */
#include "shared/widgets/camera_scanner_view.h"

#include "core/theme/app_camera_colors.h"
#include "core/widgets/widget_style.h"
#include "platform/camera_scanner.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

CameraScannerView::CameraScannerView(CameraScannerController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("cameraScannerView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (!controller) return;
    connect(controller, &CameraScannerController::frameReady, this, [this](const QImage& frame) {
        m_frame = frame;
        update();
    });
    connect(controller, &CameraScannerController::stateChanged, this, qOverload<>(&QWidget::update));
}

void CameraScannerView::setCornerRadius(int radius) {
    m_radius = radius;
    update();
}

void CameraScannerView::setAspectRatio(double ratio) {
    m_ratio = ratio;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(ratio > 0);
    if (ratio > 0) policy.setVerticalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
    // setSizePolicy() does nothing when the policy is unchanged, as when going from ratio 1.5 to
    // 2, so the layout hears of the new ratio through this call.
    updateGeometry();
}

QString CameraScannerView::errorText() const {
    return m_controller ? m_controller->errorText() : QString();
}

int CameraScannerView::heightForWidth(int width) const {
    // At ratio 1.5 a width of 480 gives 320.
    return m_ratio > 0 ? int(std::lround(width / m_ratio)) : QWidget::heightForWidth(width);
}

QSize CameraScannerView::sizeHint() const {
    const int width = 480;
    return {width, m_ratio > 0 ? heightForWidth(width) : 360};
}

void CameraScannerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again each time the view reappears; a camera already running is left alone.
    if (m_controller && !m_controller->isRunning()) m_controller->start();
}

void CameraScannerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    p.fillRect(rect(), AppCameraColors::background);
    if (!m_frame.isNull()) {
        // Cover: the picture fills the view and its overflow is cut off.
        const QSize scaled = m_frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 640x480 frame in a 300x300 view scales to 400x300 and starts at x = -50, which cuts 50
        // pixels from each side.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, m_frame);
    }
    const QString error = errorText();
    if (!error.isEmpty()) {
        const AppThemeData& theme = appTheme();
        p.setFont(theme.text(AppTextStyle::bodyMedium).font());
        p.setPen(AppCameraColors::error);
        p.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, error);
    }
}

} // namespace quorvane

#include "moc_camera_scanner_view.cpp"
