#pragma once

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QWidget>

#include <functional>

namespace quorvane {

class AppTitleBar;
class ShellSession;

// A round badge with one or two letters.
class StaffAvatar : public QWidget {
public:
    StaffAvatar(QString letters, int size, QWidget* parent = nullptr);
    const QString& letters() const { return m_letters; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letters;
};

// A small rounded label in its own colours: a state chip or a counter.
class StaffPill : public QLabel {
public:
    StaffPill(const QString& text, QColor foreground, QColor background, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
};

// The title bar of a staff page: back, title and, unless left out, the account menu.
AppTitleBar* staffTitleBar(const QString& title, ShellSession& session, std::function<void()> onBack,
                           const QString& objectPrefix, QWidget* parent, bool withAccountMenu = true);

} // namespace quorvane
