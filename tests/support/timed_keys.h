#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

#include "support/fake_scheduler.h"

#include <chrono>

namespace quorvane::test {

// One key pressed and let go at `at` (ms, the clock of the window system's
// key events), sent to `widget` whenever the test gets to it: a key that
// carries its own time, unlike QTest's, which carry none.
inline void keyAt(QWidget* widget, int key, const QString& text, quint64 at) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(at);
        QApplication::sendEvent(widget, &event);
    }
}

// A character's key, as a keyboard wedge sends it.
inline void keyAt(QWidget* widget, QChar character, quint64 at) {
    keyAt(widget, character.toUpper().unicode(), QString(character), at);
}

inline void returnAt(QWidget* widget, quint64 at) {
    keyAt(widget, Qt::Key_Return, QStringLiteral("\r"), at);
}

// A scanner's keys pressed 6 ms apart, each handled `handledApart` after the
// one before, as on a till held up by other work; Return ends them if asked.
inline void scanHandledApart(FakeScheduler& scheduler, QWidget* widget, const QString& code,
                             std::chrono::milliseconds handledApart, bool withReturn, quint64& pressedAt) {
    for (const QChar character : code) {
        scheduler.advance(handledApart);
        keyAt(widget, character, pressedAt += 6);
    }
    if (!withReturn) return;
    scheduler.advance(handledApart);
    returnAt(widget, pressedAt += 6);
}

// The keys that must never act through a sheet on what it covers.
enum class SheetKey { returnKey, keypadEnter, scan, space };
inline constexpr SheetKey kSheetKeys[] = {SheetKey::returnKey, SheetKey::keypadEnter, SheetKey::scan,
                                          SheetKey::space};

inline const char* keyName(SheetKey key) {
    switch (key) {
    case SheetKey::returnKey:
        return "Return";
    case SheetKey::keypadEnter:
        return "keypad Enter";
    case SheetKey::scan:
        return "a scan ending in Return";
    case SheetKey::space:
        return "Space";
    }
    return "";
}

// One such key as a cashier presses it on `keys`, or a scanner's burst of
// `code` and Return, 6 ms apart.
inline void pressSheetKey(QWidget* keys, SheetKey key, const QString& code, quint64& pressedAt) {
    switch (key) {
    case SheetKey::returnKey:
        QTest::keyClick(keys, Qt::Key_Return);
        break;
    case SheetKey::keypadEnter:
        QTest::keyClick(keys, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case SheetKey::scan:
        for (const QChar character : code)
            keyAt(keys, character, pressedAt += 6);
        returnAt(keys, pressedAt += 6);
        break;
    case SheetKey::space:
        QTest::keyClick(keys, Qt::Key_Space);
        break;
    }
}

} // namespace quorvane::test
