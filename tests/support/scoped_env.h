#pragma once

#include <QByteArray>

#include <optional>

namespace quorvane::test {

// Sets an environment variable for as long as it lives, then puts back what
// was there before (or unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name) {
        if (qEnvironmentVariableIsSet(name)) m_previous = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_previous)
            qputenv(m_name, *m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_previous;
};

} // namespace quorvane::test
