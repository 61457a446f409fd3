#pragma once

#include "core/state/live_source.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvane::test {

// The live queries of an in-memory repository. A watcher gets the current
// result when it starts and after every notify(), through the event loop
// like a database's results, and nothing once its subscription ends.
class FakeWatchers {
public:
    // deliver reads the repository's current state and calls the watcher's callbacks.
    LiveSubscription add(QObject* context, std::function<void()> deliver) {
        const int id = m_nextId++;
        m_watchers->emplace(id, Watcher{context, std::move(deliver)});
        post(id);
        return LiveSubscription::onStop([watchers = std::weak_ptr(m_watchers), id] {
            if (const auto list = watchers.lock()) list->erase(id);
        });
    }

    void notify() {
        for (const auto& [id, watcher] : *m_watchers)
            post(id);
    }

    std::size_t count() const { return m_watchers->size(); }

private:
    struct Watcher {
        QPointer<QObject> context;
        std::function<void()> deliver;
    };
    using Watchers = std::map<int, Watcher>;

    void post(int id) {
        const Watcher& watcher = m_watchers->at(id);
        auto run = [watchers = std::weak_ptr(m_watchers), id] {
            const auto list = watchers.lock();
            if (!list) return;
            const auto it = list->find(id);
            if (it == list->end()) return;
            // A delivery may end this very watch.
            const std::function<void()> deliver = it->second.deliver;
            deliver();
        };
        if (watcher.context)
            QMetaObject::invokeMethod(watcher.context, run, Qt::QueuedConnection);
        else
            run();
    }

    std::shared_ptr<Watchers> m_watchers = std::make_shared<Watchers>();
    int m_nextId = 0;
};

// Calls that wait while active, as on a slow disk, and complete in order on
// release(); a call made after release() runs at once.
class FakeHold {
public:
    bool active = false;

    template <typename T>
    QFuture<T> later(std::function<QFuture<T>()> call) {
        if (!active) return call();
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_pending.push_back([promise, call] {
            try {
                if constexpr (std::is_void_v<T>) {
                    call().waitForFinished();
                } else {
                    promise->addResult(call().result());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    }

    void release() {
        const bool wasActive = std::exchange(active, false);
        for (const auto& complete : std::exchange(m_pending, {}))
            complete();
        active = wasActive;
    }

    std::size_t pendingCount() const { return m_pending.size(); }

private:
    std::vector<std::function<void()>> m_pending;
};

} // namespace quorvane::test
