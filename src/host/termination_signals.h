#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvane {

// SIGTERM (a session's logout, a shutdown, kill) and SIGINT (Ctrl+C) become
// an ordinary signal on the event loop. The handler itself only writes the
// signal's number to a pipe, the one thing it may safely do; each handler
// runs once, so a second signal ends a program that hangs while closing.
// The previous handlers come back when the object goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    static QString nameOf(int signal);

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

// Makes both signals end the program as closing its window does: the
// windows close and the event loop returns, so everything is torn down in
// order (the database closed, its journal folded back into the file) and the
// log says why. Not crashes: nothing of the crash log's handlers runs.
void closeOnTerminationSignals(QObject* owner);

} // namespace quorvane
