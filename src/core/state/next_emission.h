#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <variant>

namespace quorvane {

namespace detail {

template <typename... Args>
struct EmissionValue {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <typename Arg>
struct EmissionValue<Arg> {
    using type = std::decay_t<Arg>;
};
template <>
struct EmissionValue<> {
    using type = std::monostate;
};

template <typename T, typename... Args>
class NextEmission {
public:
    using Value = typename EmissionValue<Args...>::type;

    NextEmission(T* object, void (T::*signal)(Args...))
        : m_object(object)
        , m_signal(signal) {}
    NextEmission(const NextEmission&) = delete;
    NextEmission& operator=(const NextEmission&) = delete;
    ~NextEmission() { QObject::disconnect(m_connection); }

    bool await_ready() const noexcept { return m_object.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        // Resumed from the event loop, never inside the emitter's own signal:
        // the coroutine may go on to delete the emitter.
        m_resumer = std::make_unique<QObject>();
        m_connection = QObject::connect(
            m_object.data(), m_signal, m_resumer.get(),
            [this, waiting](Args... args) {
                if (m_value) return;
                QObject::disconnect(m_connection);
                if constexpr (sizeof...(Args) == 0)
                    m_value.emplace();
                else if constexpr (sizeof...(Args) == 1)
                    m_value.emplace(args...);
                else
                    m_value.emplace(std::tuple<std::decay_t<Args>...>(args...));
                QMetaObject::invokeMethod(
                    m_resumer.get(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }

    // A signal without arguments simply goes on when its object is already
    // gone; one with a value has none to give.
    auto await_resume() {
        if constexpr (sizeof...(Args) == 0) {
            return;
        } else {
            if (!m_value) throw std::runtime_error("The object went away before its signal");
            return std::move(*m_value);
        }
    }

private:
    QPointer<T> m_object;
    void (T::*m_signal)(Args...);
    QMetaObject::Connection m_connection;
    std::unique_ptr<QObject> m_resumer;
    std::optional<Value> m_value;
};

} // namespace detail

// The next emission of a signal, for a coroutine. QCoro's signal awaiter takes
// every emission through a queued call, so a signal emitted twice before the
// loop runs (a socket's state changes, a dialog finished twice) reaches it a
// second time after its coroutine went on and freed it. This one takes the
// first emission only and then resumes the coroutine from the event loop.
// Usage:
//   co_await nextEmission(dialog, &QDialog::finished);
// A signal of one argument gives that argument, of several a tuple.
template <typename T, typename Owner, typename... Args>
requires std::is_base_of_v<Owner, T>
auto nextEmission(T* object, void (Owner::*signal)(Args...)) {
    return detail::NextEmission<Owner, Args...>(object, signal);
}

} // namespace quorvane
