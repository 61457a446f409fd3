#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quorvane {

// The locale's short date, " · " and its time of day (hours and minutes) of a
// moment in local time. Digits are Latin in every language, as amounts,
// counts and sale numbers are: an Arabic card never mixes two digit systems.
QString shortDateTimeText(const QDateTime& moment, const QLocale& locale);

// The language's medium date, month abbreviated (Mar 5, 2025; 5. März 2025;
// 5 mars 2025; 5 de mar. de 2025), a space and the 24-hour time, of a moment
// in local time, with Latin digits.
QString mediumDateTimeText(const QDateTime& moment, const QLocale& locale);

// Arabic-Indic and Eastern Arabic-Indic digits replaced by 0-9.
QString withLatinDigits(QString text);

} // namespace quorvane
