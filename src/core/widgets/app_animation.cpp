#include "core/widgets/app_animation.h"

#include <algorithm>

namespace quorvane {

namespace {
Scheduler*& swappedScheduler() {
    static Scheduler* scheduler = nullptr;
    return scheduler;
}
} // namespace

Scheduler& widgetScheduler() {
    Scheduler* swapped = swappedScheduler();
    return swapped ? *swapped : Scheduler::system();
}

void setWidgetScheduler(Scheduler* scheduler) {
    swappedScheduler() = scheduler;
}

AppAnimation::AppAnimation(std::chrono::milliseconds duration, QObject* parent)
    : QObject(parent)
    , m_duration(std::max(duration, kFrame)) {}

void AppAnimation::start() {
    m_elapsed = std::chrono::milliseconds(0);
    m_value = m_easing.valueForProgress(0);
    emit valueChanged(m_value);
    m_timer = widgetScheduler().periodic(kFrame, this, [this] { tick(); });
}

void AppAnimation::stop() {
    m_timer.cancel();
}

void AppAnimation::tick() {
    m_elapsed += kFrame;
    if (m_elapsed >= m_duration) {
        if (m_looping) {
            m_elapsed %= m_duration;
        } else {
            m_timer.cancel();
            m_value = m_easing.valueForProgress(1);
            emit valueChanged(m_value);
            emit finished();
            return;
        }
    }
    m_value = m_easing.valueForProgress(qreal(m_elapsed.count()) / qreal(m_duration.count()));
    emit valueChanged(m_value);
}

} // namespace quorvane

#include "moc_app_animation.cpp"
