#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvane {

// One entry of a change-set: absent (the column is left alone) or present with
// a value. For a nullable column T is std::optional<U>, and a present
// std::nullopt means SQL NULL.
template <typename T>
class Value {
public:
    using value_type = T;

    Value() = default;
    template <typename U>
    requires(!std::same_as<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U&&>)
        Value(U&& value) // NOLINT(google-explicit-constructor): entries read like plain assignments
        : m_present(true)
        , m_value(std::forward<U>(value)) {}

    static Value absent() { return Value(); }

    bool present() const { return m_present; }
    // The carried value; only meaningful when present().
    const T& value() const { return m_value; }

    bool operator==(const Value& other) const {
        return m_present == other.m_present && (!m_present || m_value == other.m_value);
    }

private:
    bool m_present = false;
    T m_value{};
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct OptionalBase {
    using type = T;
};
template <typename T>
struct OptionalBase<std::optional<T>> {
    using type = T;
};

} // namespace quorvane
