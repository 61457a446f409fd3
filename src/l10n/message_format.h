#pragma once

#include "l10n/app_language.h"

#include <QString>
#include <QStringView>

#include <span>

namespace quorvane {

// One argument of a catalogue text: its name in the pattern, its text form and,
// for int arguments, the number that chooses a plural form.
struct MessageArg {
    QStringView name;
    QString text;
    qint64 number = 0;
};

// Fills a checked catalogue pattern: {name} takes the argument's text form,
// {name, plural, one{...} other{...}} the branch that the argument's number takes
// in the language. Every other character is literal.
QString formatMessage(QStringView pattern, std::span<const MessageArg> args, AppLanguage language);

} // namespace quorvane
