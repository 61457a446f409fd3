#pragma once

#include "core/state/scheduler.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPixmap;

namespace quorvane {

class AppAnimation;
class ToastEntrance;

enum class AppSnackKind { success, error, warning, info };

class AppIconView;

// The card of one toast, floating at the bottom centre of its window. Only
// the card takes pointer input; the rest of the window stays usable.
class AppToast : public QWidget {
    Q_OBJECT
public:
    AppToast(QWidget* window, const QString& message, AppSnackKind kind);
    ~AppToast() override;

    AppSnackKind kind() const { return m_kind; }
    QString message() const;
    QColor background() const;
    QColor foreground() const;
    // Looks at the window again for the toast's place.
    void reposition();
    bool entranceFinished() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class ToastEntrance;

    void restyle();
    void slide();
    void paintCard(QPainter& painter) const;
    // The card with its icon and text, at full opacity on a clear ground.
    QPixmap picture(qreal ratio);
    // Puts the entrance's cover over the toast's way in for this frame, or
    // takes it away once the toast is in place or cannot be covered.
    void cover();
    void uncover();

    AppSnackKind m_kind;
    AppIconView* m_icon;
    QLabel* m_text;
    AppAnimation* m_entrance;
    qreal m_offset = 12;
    qreal m_opacity = 0;
    QRect m_place; // where the toast rests, found by reposition()
    QPointer<ToastEntrance> m_cover;
};

// Short-lived messages for outcomes and failures. One toast is on screen at
// a time in the whole process: a new one replaces the old at once.
class AppSnackBar {
public:
    static void show(QWidget* context, const QString& message,
                     std::optional<std::chrono::milliseconds> duration, AppSnackKind kind);
    static void error(QWidget* context, const QString& message);
    static void warning(QWidget* context, const QString& message);
    static void success(QWidget* context, const QString& message);
    static void info(QWidget* context, const QString& message,
                     std::optional<std::chrono::milliseconds> duration = std::nullopt);

    static std::chrono::milliseconds defaultDuration(AppSnackKind kind);
    // The toast on screen, if any.
    static AppToast* current();
    // Takes that toast away at once, if it is still the one on screen.
    static void dismiss(const AppToast* toast);
    // Whether a child its window lost was a toast or a toast's entrance;
    // told by name, all that is left of a widget being destroyed.
    static bool isToast(const QObject* child);
    // Tests swap in a scheduler on a fake clock; nullptr restores the real one.
    static void setScheduler(Scheduler* scheduler);
};

} // namespace quorvane
