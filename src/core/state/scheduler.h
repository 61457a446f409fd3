#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvane {

// A started timer. Dropping the handle cancels the timer, so an owner that
// keeps its handles as members cannot be called back after it is gone.
class TimerHandle {
public:
    class Control {
    public:
        virtual ~Control() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<Control> control)
        : m_control(std::move(control)) {}
    TimerHandle(TimerHandle&&) noexcept = default;
    TimerHandle& operator=(TimerHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            m_control = std::move(other.m_control);
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle() { cancel(); }

    void cancel() {
        if (auto control = std::move(m_control)) control->cancel();
    }
    // A single-shot timer stops being active once it fired.
    bool isActive() const { return m_control && m_control->isActive(); }

private:
    std::shared_ptr<Control> m_control;
};

// Every timer of the program goes through a scheduler so tests can move time.
// Timers are started, fired and cancelled on the thread that started them.
// With a context object the callback is skipped once the context is destroyed.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual TimerHandle singleShot(std::chrono::milliseconds delay, QObject* context,
                                   std::function<void()> callback) = 0;
    virtual TimerHandle periodic(std::chrono::milliseconds interval, QObject* context,
                                 std::function<void()> callback) = 0;

    TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) {
        return singleShot(delay, nullptr, std::move(callback));
    }
    TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> callback) {
        return periodic(interval, nullptr, std::move(callback));
    }

    // Qt's timers on the event loop; lives for the whole process.
    static Scheduler& system();
};

} // namespace quorvane
