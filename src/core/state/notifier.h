#pragma once

#include "core/state/async_value.h"

#include <QObject>

#include <utility>

namespace quorvane {

// The change signal every notifier shares, so views connect to one name.
class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// A notifier over a plain value that is always there (the selected business).
template <typename T>
class StateNotifier : public NotifierBase {
public:
    explicit StateNotifier(T initial = T(), QObject* parent = nullptr)
        : NotifierBase(parent)
        , m_state(std::move(initial)) {}

    const T& state() const { return m_state; }

protected:
    void setState(T state) {
        if (state == m_state) return;
        m_state = std::move(state);
        emit changed();
    }

private:
    T m_state;
};

// A notifier whose value is loaded when first read: loading, data or error.
// Setters write their store first and publish only after the write succeeded.
template <typename T>
class AsyncNotifier : public NotifierBase {
public:
    using NotifierBase::NotifierBase;

    // The first read loads the value.
    const AsyncValue<T>& state() {
        if (!m_built) {
            m_built = true;
            try {
                m_state = AsyncValue<T>::data(build());
            } catch (...) {
                m_state = AsyncValue<T>::error(AsyncError::capture(std::current_exception()));
            }
        }
        return m_state;
    }

    // The value, or fallback while there is none (loading or failed).
    T valueOr(T fallback) {
        return state().hasError() ? std::move(fallback) : state().valueOr(std::move(fallback));
    }

protected:
    virtual T build() = 0;

    void publish(T value) {
        m_built = true;
        m_state = AsyncValue<T>::data(std::move(value));
        emit changed();
    }

private:
    AsyncValue<T> m_state;
    bool m_built = false;
};

} // namespace quorvane
