#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quorvane {

// The value of a computation that completes without a result (the bootstrap).
// Its own type: coroutine tasks reserve std::monostate for themselves.
struct Done {
    bool operator==(const Done&) const = default;
};

// A failure as a provider keeps it: the exception itself, so a reader can
// rethrow it with its type, plus its text and the stack where it was caught.
struct AsyncError {
    std::exception_ptr exception;
    QString message;
    QString stackTrace;

    static AsyncError capture(std::exception_ptr exception, QString stackTrace = {});
    [[noreturn]] void rethrow() const { std::rethrow_exception(exception); }
};

inline AsyncError AsyncError::capture(std::exception_ptr exception, QString stackTrace) {
    QString message;
    try {
        if (exception) std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    return AsyncError{std::move(exception), std::move(message), std::move(stackTrace)};
}

// Loading, data or error. A reload keeps what was there before: the previous
// value stays readable while new data is on its way, and a retry keeps the
// error that caused it.
//
// Two kinds of reload differ for readers: a refresh (the provider itself was
// invalidated or is retrying) still shows its previous state, while a reload
// caused by a changed dependency does not count as data yet.
template <typename T>
class AsyncValue {
public:
    enum class Kind { loading, data, error };

    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.m_kind = Kind::data;
        v.m_value.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(AsyncError error) {
        AsyncValue v;
        v.m_kind = Kind::error;
        v.m_error.emplace(std::move(error));
        return v;
    }

    // The provider was invalidated or retries: loading, previous state kept.
    AsyncValue refreshing() const {
        AsyncValue v = *this;
        v.m_kind = Kind::loading;
        v.m_reloading = false;
        return v;
    }
    // A dependency changed: loading, previous value kept for display only.
    AsyncValue reloading() const {
        AsyncValue v = *this;
        v.m_kind = Kind::loading;
        v.m_reloading = true;
        return v;
    }
    // A failure that keeps the previous value readable.
    AsyncValue withError(AsyncError error) const {
        AsyncValue v = *this;
        v.m_kind = Kind::error;
        v.m_reloading = false;
        v.m_error.emplace(std::move(error));
        return v;
    }

    Kind kind() const { return m_kind; }
    bool isLoading() const { return m_kind == Kind::loading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error.has_value(); }
    bool isRefreshing() const { return isLoading() && !m_reloading && (hasValue() || hasError()); }
    bool isReloading() const { return isLoading() && m_reloading; }

    // The value to act on: the latest data, or the previous data during a
    // refresh. None while loading for the first time, while reloading for a
    // changed dependency, and after a failure.
    const T* usableValue() const {
        if (!hasValue() || hasError() || isReloading()) return nullptr;
        return &*m_value;
    }

    // The latest or previous value, whatever the state; throws when there is none.
    const T& value() const {
        if (!m_value) throw std::logic_error("AsyncValue holds no value");
        return *m_value;
    }
    const T* valueOrNull() const { return m_value ? &*m_value : nullptr; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const AsyncError* error() const { return m_error ? &*m_error : nullptr; }

private:
    Kind m_kind = Kind::loading;
    bool m_reloading = false;
    std::optional<T> m_value;
    std::optional<AsyncError> m_error;
};

} // namespace quorvane
