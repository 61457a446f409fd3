#pragma once

#include "core/config/app_config.h"
#include "core/widgets/app_animation.h"
#include "core/widgets/app_button.h"
#include "core/widgets/widget_style.h"
#include "l10n/app_localizations.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace quorvane {

class AppIconButton;
class AppTextField;

namespace onboarding {

// A title with a muted line under it beside a tinted icon tile.
QWidget* makePageHeader(AppIconKind icon, const QColor& accent, const QString& title,
                        const QString& subtitle);
QWidget* makeFeatureRow(AppIconKind icon, const QColor& accent, const QString& title,
                        const QString& description);
// A rule across the column with a label in its middle.
QWidget* makeLabelledRule(const QString& label);
AppButton* makeButton(const QString& text, AppButton::Variant variant, int height, const QString& objectName);
AppTextField* makeTextField(const QString& label, const QString& hint, const QString& objectName);
// Digits only, at most eight, hidden behind bullets until its eye is pressed.
AppTextField* makePinField(const QString& label, const QString& hint, const QString& objectName,
                           int maxLength);

// An icon on a rounded tile tinted with its accent colour.
class IconTile : public QWidget {
public:
    IconTile(AppIconKind icon, QColor accent, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconKind m_icon;
    QColor m_accent;
};

// The edition's logo; without its image file the application name stands in.
class LogoView : public QWidget {
public:
    // onColour: drawn on a primary-coloured panel, so the stand-in inverts.
    LogoView(const QString& asset, QString appName, int size, bool onColour = false,
             QWidget* parent = nullptr);
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    bool m_onColour;
    QPixmap m_image;
};

// A rounded tinted box with an icon and a line of text.
class NoticeBox : public QWidget {
public:
    NoticeBox(AppIconKind icon, QColor tint, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};

// The step marks of the narrow header: the current one long, finished ones
// ticked.
class StepDots : public QWidget {
public:
    StepDots(int count, QWidget* parent = nullptr);
    void setPage(int page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    int m_page = 0;
};

// The side bar's panel: a diagonal gradient from primary to tertiary.
class SidebarPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

enum class StepState { done, current, upcoming };

// One step of the side bar: a circle with the step's icon (a tick once done)
// and its name.
class StepRow : public QWidget {
public:
    StepRow(AppIconKind icon, const QString& label, QWidget* parent = nullptr);
    StepState state() const { return m_state; }
    void setState(StepState state);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintCircle();

    AppIconKind m_icon;
    QLabel* m_label;
    QWidget* m_circle;
    StepState m_state = StepState::upcoming;
};

// The wide layout's side bar: the logo, the steps with the current one
// marked, and a back button from the second step on.
class OnboardingSidebar : public SidebarPanel {
public:
    OnboardingSidebar(const AppConfig& config, const AppLocalizations& texts, bool restaurant, int width,
                      QWidget* parent = nullptr);
    void setPage(int page);
    AppButton* backButton() const { return m_back; }

private:
    QList<StepRow*> m_steps;
    AppButton* m_back;
};

// The narrow layout's header: a back button, the step marks and the step
// counter.
class OnboardingHeader : public QWidget {
public:
    OnboardingHeader(const AppLocalizations& texts, int pageCount, QWidget* parent = nullptr);
    void setPage(int page);
    AppIconButton* backButton() const { return m_back; }

private:
    AppLocalizations m_texts;
    int m_pageCount;
    AppIconButton* m_back;
    StepDots* m_dots;
    QLabel* m_counter;
};

// Covers what it sits on with the background colour, clearing over the fade.
class FadeVeil : public QWidget {
public:
    static constexpr std::chrono::milliseconds kFade{400};

    FadeVeil(QWidget* parent, QColor color, int radius);
    void play();
    bool isPlaying() const { return m_animation->isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Inside a card's outline, so the outline stays while the page fades.
    QRect covered() const;

    QColor m_color;
    int m_radius;
    AppAnimation* m_animation;
    qreal m_cover = 0;
};

} // namespace onboarding
} // namespace quorvane
