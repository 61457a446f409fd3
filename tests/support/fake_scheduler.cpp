/*
 * Keeps fake timers as shared entries in one list and runs them in order of due time, then of
 * sequence number. Both timer kinds go through add(), which returns a handle whose control shares
 * the entry but holds the list weakly. advance() and fireNext() pick the earliest entry and pass
 * it to fire(), which moves the clock, re-arms or removes the entry, and only then runs the
 * callback. The list is searched again for each firing, so callbacks may add or cancel timers
 * freely.
 */
#include "support/fake_scheduler.h"

#include <QPointer>

#include <algorithm>

namespace quorvane::test {

struct FakeScheduler::Entry {
    quint64 sequence = 0;
    qint64 due = 0;
    std::chrono::milliseconds interval{0};
    bool periodic = false;
    // Tells a timer made without a context from one whose context has since been destroyed, as the
    // QPointer is null in both cases.
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void()> callback;
    bool active = true;
};

class FakeScheduler::Control : public TimerHandle::Control {
public:
    Control(std::shared_ptr<Entry> entry, std::weak_ptr<std::vector<std::shared_ptr<Entry>>> entries)
        : m_entry(std::move(entry))
        , m_entries(std::move(entries)) {}

    void cancel() override {
        m_entry->active = false;
        // The handle may outlive the scheduler; the list is then gone and only the flag changes.
        if (const auto entries = m_entries.lock()) std::erase(*entries, m_entry);
    }
    bool isActive() const override { return m_entry->active; }

private:
    std::shared_ptr<Entry> m_entry;
    std::weak_ptr<std::vector<std::shared_ptr<Entry>>> m_entries;
};

TimerHandle FakeScheduler::singleShot(std::chrono::milliseconds delay, QObject* context,
                                      std::function<void()> callback) {
    return add(delay, false, context, std::move(callback));
}

TimerHandle FakeScheduler::periodic(std::chrono::milliseconds interval, QObject* context,
                                    std::function<void()> callback) {
    return add(interval, true, context, std::move(callback));
}

TimerHandle FakeScheduler::add(std::chrono::milliseconds delay, bool periodic, QObject* context,
                               std::function<void()> callback) {
    auto entry = std::make_shared<Entry>();
    entry->sequence = ++m_sequence;
    // A negative delay falls due now, while the interval below keeps the value as given for
    // pendingDelays().
    entry->due = nowMs() + std::max<qint64>(0, delay.count());
    entry->interval = delay;
    entry->periodic = periodic;
    entry->hasContext = context != nullptr;
    entry->context = context;
    entry->callback = std::move(callback);
    m_entries->push_back(entry);
    return TimerHandle(std::make_shared<Control>(entry, m_entries));
}

std::shared_ptr<FakeScheduler::Entry> FakeScheduler::nextDue(qint64 until) const {
    std::shared_ptr<Entry> best;
    for (const auto& entry : *m_entries) {
        if (!entry->active || entry->due > until) continue;
        if (!best || entry->due < best->due || (entry->due == best->due && entry->sequence < best->sequence))
            best = entry;
    }
    return best;
}

void FakeScheduler::fire(const std::shared_ptr<Entry>& entry) {
    const qint64 now = nowMs();
    // An entry already overdue fires at the current time, as the clock is never moved back.
    if (entry->due > now) m_clock.advance(std::chrono::milliseconds(entry->due - now));
    if (entry->periodic) {
        // Steps from the due time by at least 1 ms, so that advance() ends even for a zero
        // interval: set at 0 and advanced by 3 ms, such a timer fires at 0, 1, 2 and 3.
        entry->due += std::max<qint64>(1, entry->interval.count());
        entry->sequence = ++m_sequence;
    } else {
        entry->active = false;
        std::erase(*m_entries, entry);
    }
    if (entry->hasContext && !entry->context) return;
    const auto callback = entry->callback;
    callback();
}

void FakeScheduler::advance(std::chrono::milliseconds by) {
    // Fixed before any callback runs, so a timer that a callback adds at or before this time fires
    // in the same call.
    const qint64 target = nowMs() + by.count();
    while (const auto entry = nextDue(target))
        fire(entry);
    const qint64 now = nowMs();
    // A callback may itself have moved the clock past the target, hence the check.
    if (target > now) m_clock.advance(std::chrono::milliseconds(target - now));
}

bool FakeScheduler::fireNext() {
    std::shared_ptr<Entry> next;
    for (const auto& entry : *m_entries) {
        if (entry->active && (!next || entry->due < next->due ||
                              (entry->due == next->due && entry->sequence < next->sequence)))
            next = entry;
    }
    if (!next) return false;
    fire(next);
    return true;
}

int FakeScheduler::pendingCount() const {
    return static_cast<int>(
        std::count_if(m_entries->begin(), m_entries->end(), [](const auto& entry) { return entry->active; }));
}

QList<std::chrono::milliseconds> FakeScheduler::pendingDelays() const {
    // Sorts a copy of the pointers, leaving the scheduler's own list as it was.
    auto entries = *m_entries;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
    });
    QList<std::chrono::milliseconds> delays;
    for (const auto& entry : entries)
        if (entry->active) delays << entry->interval;
    return delays;
}

std::chrono::milliseconds FakeScheduler::timeToNext() const {
    qint64 best = -1;
    for (const auto& entry : *m_entries) {
        if (entry->active && (best < 0 || entry->due < best)) best = entry->due;
    }
    return std::chrono::milliseconds(best < 0 ? -1 : best - nowMs());
}

} // namespace quorvane::test
