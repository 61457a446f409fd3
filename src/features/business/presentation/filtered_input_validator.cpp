/*
 * Filters an edit down to ASCII digits, or to ASCII digits and letters, and shortens it to a
 * maximum length, correcting the text in place instead of refusing it.
 */
#include "features/business/presentation/filtered_input_validator.h"

namespace quorvane {

namespace {

bool isAllowed(QChar c, FilteredInputValidator::Allowed allowed) {
    const char16_t u = c.unicode();
    // Plain ASCII only: Arabic-Indic digits or accented letters are dropped.
    const bool digit = u >= u'0' && u <= u'9';
    if (allowed == FilteredInputValidator::Allowed::digits) return digit;
    return digit || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

} // namespace

FilteredInputValidator::FilteredInputValidator(Allowed allowed, int maxLength, QObject* parent)
    : QValidator(parent)
    , m_allowed(allowed)
    , m_maxLength(maxLength) {}

QString FilteredInputValidator::filtered(const QString& text, Allowed allowed, int maxLength) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (isAllowed(c, allowed)) kept.append(c);
    }
    return kept.left(maxLength);
}

// Counts the kept characters before the cursor while the old text is still there, then moves the
// cursor to match. For digits, "12a34" with the cursor at 3 becomes "1234" with the cursor at 2;
// the final bound covers text that was cut short.
QValidator::State FilteredInputValidator::validate(QString& input, int& pos) const {
    int keptBeforeCursor = 0;
    for (int i = 0; i < pos && i < input.size(); ++i) {
        if (isAllowed(input[i], m_allowed)) ++keptBeforeCursor;
    }
    input = filtered(input, m_allowed, m_maxLength);
    pos = std::min(keptBeforeCursor, int(input.size()));
    return Acceptable;
}

} // namespace quorvane

#include "moc_filtered_input_validator.cpp"
