// The floor of a first frame here: a Qt Widgets program that links nothing
// but Qt and shows one empty window of the program's size, or with --text
// one line of text in it (the fonts found and loaded, as any program that
// shows a word pays). Started by screens_bench as the program is, it prints
// the same STEP line when the window's first frame has been painted.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double residentMb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            // Runs once the repaint that sent this paint event is flushed.
            QTimer::singleShot(0, [] {
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                const long long spawned = qEnvironmentVariable("QUORVANE_BENCH_SPAWN_NS").toLongLong();
                std::printf("STEP firstFrame cpu_ms=%.2f wall_ms=%.2f rss_mb=%.1f settled=1\n",
                            double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6,
                            double(nowNs() - spawned) / 1e6, residentMb());
                std::fflush(stdout);
                _exit(0);
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    QWidget window;
    window.resize(1280, 800);
    if (argc > 1 && qstrcmp(argv[1], "--text") == 0)
        (new QVBoxLayout(&window))
            ->addWidget(new QLabel(QStringLiteral("Welcome"), &window), 0, Qt::AlignCenter);
    window.show();
    return QApplication::exec();
}
