#pragma once

#include <QString>
#include <QVariant>

#include <concepts>

namespace quorvane {

// An argument that a text shows as its ordinary text form: names, identifiers,
// sale numbers, errors. Integers are written in plain decimal digits.
class TextArg {
public:
    TextArg(const QString& text)
        : m_text(text) {}
    TextArg(const char* utf8)
        : m_text(QString::fromUtf8(utf8)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextArg(T number)
        : m_text(QString::number(number)) {}
    TextArg(const QVariant& value)
        : m_text(value.toString()) {}

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace quorvane
