#pragma once

#include "core/state/change_signal.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// What a provider's build step uses to declare what it was built from and
// what to do when its value is thrown away.
class ProviderRef {
public:
    explicit ProviderRef(std::function<void()> onDependencyChanged)
        : m_onDependencyChanged(std::move(onDependencyChanged)) {}
    ProviderRef(const ProviderRef&) = delete;
    ProviderRef& operator=(const ProviderRef&) = delete;
    ~ProviderRef() { dispose(); }

    // Runs when the value built with this ref is disposed (invalidation, a
    // rebuilt dependency, the end of the scope), the latest first.
    void onDispose(std::function<void()> callback) { m_disposers.push_back(std::move(callback)); }

    // The value built with this ref is rebuilt after signal fires.
    void dependsOn(ChangeSignal& signal) {
        if (m_disposed) return;
        m_dependencies.push_back(signal.connect([this] {
            // The callback usually disposes this ref; run it off a copy.
            if (auto callback = m_onDependencyChanged) callback();
        }));
    }

    // Reads another keep-alive provider and follows its invalidation.
    template <typename P>
    decltype(auto) watch(P& provider) {
        dependsOn(provider.invalidated());
        return provider.read();
    }

    // A late build step (one that kept the ref across a wait) can no longer
    // reach the provider through it.
    void dispose() {
        m_disposed = true;
        m_onDependencyChanged = nullptr;
        m_dependencies.clear();
        auto disposers = std::move(m_disposers);
        m_disposers.clear();
        for (auto it = disposers.rbegin(); it != disposers.rend(); ++it)
            (*it)();
    }

private:
    std::function<void()> m_onDependencyChanged;
    std::vector<SignalConnection> m_dependencies;
    std::vector<std::function<void()>> m_disposers;
    bool m_disposed = false;
};

// A value built on its first read and kept for the whole scope, until it is
// invalidated (or a provider it watches is): then it is disposed at once and
// built again on the next read.
template <typename T>
class Provider {
public:
    using Build = std::function<T(ProviderRef&)>;

    Provider(QString name, Build build)
        : m_name(std::move(name))
        , m_build(std::move(build)) {}
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    ~Provider() { dispose(); }

    const QString& name() const { return m_name; }
    bool isBuilt() const { return m_value.has_value(); }

    // Build failures reach the reader; the next read tries again.
    const T& read() {
        if (!m_value) {
            auto ref = std::make_unique<ProviderRef>([this] { invalidate(); });
            T value = m_build(*ref);
            m_ref = std::move(ref);
            m_value.emplace(std::move(value));
        }
        return *m_value;
    }

    void invalidate() {
        if (!m_value) return;
        dispose();
        m_invalidated.emitChange();
    }

    // Fires after the value was disposed by an invalidation.
    ChangeSignal& invalidated() { return m_invalidated; }

private:
    void dispose() {
        if (!m_value) return;
        auto ref = std::move(m_ref);
        if (ref) ref->dispose();
        m_value.reset();
    }

    QString m_name;
    Build m_build;
    std::unique_ptr<ProviderRef> m_ref;
    std::optional<T> m_value;
    ChangeSignal m_invalidated;
};

} // namespace quorvane
