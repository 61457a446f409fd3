#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace quorvane {

// What a language, palette or direction change asks of a page or dialog.
enum class ScreenChange { none, texts, look };
ScreenChange screenChangeOf(const QEvent* event);
// Posted to a screen to restyle it once the change has gone round.
QEvent::Type screenRestyleEvent();

// Routes a new language to retranslate() and a new theme or reading
// direction to restyle(). Subclasses call screenReady() at the end of their
// constructor; it applies both once, and changes before it are dropped
// because that first pass covers them. restyle() runs from the event loop,
// once per theme switch: the switch reaches the screen several times while
// the application walks its widgets, and a screen that rebuilds its widgets
// must not do so under that walk.
template <typename Base>
class AppScreenHooks : public Base {
public:
    using Base::Base;

protected:
    virtual void retranslate() {}
    virtual void restyle() {}

    void screenReady() {
        m_ready = true;
        restyle();
        retranslate();
    }
    bool isScreenReady() const { return m_ready; }

    void changeEvent(QEvent* event) override {
        Base::changeEvent(event);
        // A hook that restyles its own widgets must not start itself again.
        if (!m_ready || m_applying) return;
        switch (screenChangeOf(event)) {
        case ScreenChange::texts:
            m_applying = true;
            retranslate();
            m_applying = false;
            break;
        case ScreenChange::look:
            if (!m_restylePending) {
                m_restylePending = true;
                QCoreApplication::postEvent(this, new QEvent(screenRestyleEvent()));
            }
            break;
        case ScreenChange::none:
            break;
        }
    }

    bool event(QEvent* event) override {
        if (event->type() != screenRestyleEvent()) return Base::event(event);
        m_restylePending = false;
        m_applying = true;
        restyle();
        m_applying = false;
        return true;
    }

private:
    bool m_ready = false;
    bool m_applying = false;
    bool m_restylePending = false;
};

// The base of every page.
class AppScreen : public AppScreenHooks<QWidget> {
    Q_OBJECT
public:
    explicit AppScreen(QWidget* parent = nullptr);
};

} // namespace quorvane
