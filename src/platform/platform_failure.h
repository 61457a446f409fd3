#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace quorvane {

// A facility this system does not offer (no plug-in behind the interface).
class PlatformMissingError : public std::runtime_error {
public:
    explicit PlatformMissingError(const QString& facility)
        : std::runtime_error(("No implementation for " + facility).toStdString()) {}
};

// A facility that answered with an error of its own: a code and maybe a message.
class PlatformCallError : public std::runtime_error {
public:
    PlatformCallError(QString code, std::optional<QString> message)
        : std::runtime_error((code + ": " + message.value_or(QString())).toStdString())
        , m_code(std::move(code))
        , m_message(std::move(message)) {}
    const QString& code() const { return m_code; }
    const std::optional<QString>& message() const { return m_message; }

private:
    QString m_code;
    std::optional<QString> m_message;
};

} // namespace quorvane
