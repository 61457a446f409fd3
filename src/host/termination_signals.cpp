#include "termination_signals.h"

#include "core/diagnostics/crash_logger.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quorvane {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    const char number = char(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    // One set of handlers per process; a second object would steal the pipe.
    Q_ASSERT(g_pipe[0] < 0);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        CrashLogger::breadcrumb(QStringLiteral("Termination signals not handled: no pipe"));
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        // A signal ignored by whoever started the program (nohup, a
        // background job of a script) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (g_pipe[0] < 0) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

QString TerminationSignals::nameOf(int signal) {
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    }
    return QStringLiteral("signal ") + QString::number(signal);
}

void TerminationSignals::readPipe() {
    char numbers[16];
    ssize_t count = 0;
    while ((count = ::read(g_pipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit received(int(numbers[i]));
    }
}

void closeOnTerminationSignals(QObject* owner) {
    auto* watcher = new TerminationSignals(owner);
    QObject::connect(watcher, &TerminationSignals::received, owner, [](int signal) {
        CrashLogger::breadcrumb(TerminationSignals::nameOf(signal) + QStringLiteral(" received; closing"));
        QApplication::closeAllWindows();
        // A window that keeps itself open does not keep the program running.
        QCoreApplication::quit();
    });
}

} // namespace quorvane

#include "moc_termination_signals.cpp"
