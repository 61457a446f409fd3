#pragma once

#include <QValidator>

namespace quorvane {

// Keeps only the allowed characters of every edit, typed or pasted, then
// cuts the text to its maximum length. Unlike a plain validator it never
// rejects a paste: "12a34" becomes "1234".
class FilteredInputValidator : public QValidator {
    Q_OBJECT
public:
    enum class Allowed { digits, asciiLettersAndDigits };

    FilteredInputValidator(Allowed allowed, int maxLength, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    static QString filtered(const QString& text, Allowed allowed, int maxLength);

private:
    Allowed m_allowed;
    int m_maxLength;
};

} // namespace quorvane
