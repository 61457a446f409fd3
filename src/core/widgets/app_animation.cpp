/*
 * Drives eased values from a periodic timer. start() resets the progress, follow() decides whether
 * the timer may run, and tick() adds one frame and emits the value. Time is counted in ticks, not
 * read from a clock, so a held animation resumes where it was. Tied animations share one list,
 * which coverChanged() walks.
 */
#include "core/widgets/app_animation.h"

#include "core/widgets/app_bottom_sheet.h"

#include <QEvent>
#include <QList>
#include <QWidget>

#include <algorithm>

namespace quorvane {

namespace {
Scheduler*& swappedScheduler() {
    static Scheduler* scheduler = nullptr;
    return scheduler;
}

// The animations tied to a widget.
QList<AppAnimation*>& viewed() {
    static QList<AppAnimation*> animations;
    return animations;
}
} // namespace

Scheduler& widgetScheduler() {
    Scheduler* swapped = swappedScheduler();
    return swapped ? *swapped : Scheduler::system();
}

void setWidgetScheduler(Scheduler* scheduler) {
    swappedScheduler() = scheduler;
}

// At least one frame long, so tick() never divides by zero.
AppAnimation::AppAnimation(std::chrono::milliseconds duration, QObject* parent)
    : QObject(parent)
    , m_duration(std::max(duration, kFrame)) {}

AppAnimation::~AppAnimation() {
    // Without this, coverChanged() would call into a destroyed animation.
    viewed().removeOne(this);
}

void AppAnimation::setView(QWidget* view) {
    if (m_view) m_view->removeEventFilter(this);
    m_view = view;
    // Removed before it is added again, so an animation is listed once at most; a null view just
    // unties it.
    viewed().removeOne(this);
    if (view) {
        view->installEventFilter(this);
        viewed().append(this);
    }
    follow();
}

void AppAnimation::coverChanged() {
    for (AppAnimation* animation : std::as_const(viewed()))
        animation->follow();
}

void AppAnimation::follow() {
    // A frame nobody sees is work for nothing, every 16 ms for as long as it lasts.
    const bool seen = !m_view || (m_view->isVisible() && !AppBottomSheet::covers(m_view));
    if (!m_started || !seen)
        m_timer.cancel();
    else if (!m_timer.isActive())
        m_timer = widgetScheduler().periodic(kFrame, this, [this] { tick(); });
}

bool AppAnimation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) follow();
    return QObject::eventFilter(watched, event);
}

void AppAnimation::start() {
    m_elapsed = std::chrono::milliseconds(0);
    m_value = m_easing.valueForProgress(0);
    emit valueChanged(m_value);
    m_started = true;
    m_timer.cancel();
    follow();
}

void AppAnimation::stop() {
    m_started = false;
    m_timer.cancel();
}

void AppAnimation::tick() {
    m_elapsed += kFrame;
    if (m_elapsed >= m_duration) {
        if (m_looping) {
            // The overshoot is kept: with 100 ms, the seventh tick reaches 112 and goes on from
            // 12.
            m_elapsed %= m_duration;
        } else {
            // Cleared before the signals, so a finished() handler can call start() again.
            m_started = false;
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
