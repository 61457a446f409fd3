#pragma once

#include "core/config/app_config.h"
#include "core/providers/app_locale_preference_notifier.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/widgets/app_snack_bar.h"
#include "l10n/app_localizations.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quorvane {

class AnonymousUsagePreferenceNotifier;
class FullscreenPreferenceNotifier;
class PosFeedbackPreferencesNotifier;
class SyncService;

// The device's own settings and the wipe of everything on it. Each setting
// has its own busy flag, so a slow save disables only its own control.
class AppSettingsController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        AppThemeModePreferenceNotifier& theme;
        AppLocalePreferenceNotifier& locale;
        PosFeedbackPreferencesNotifier& feedback;
        FullscreenPreferenceNotifier& fullscreen;
        AnonymousUsagePreferenceNotifier& anonymousUsage;
        SyncService& sync;
        std::function<QCoro::Task<void>()> wipe;
        AppConfig config;
    };
    // Toasts go to `notify`; it may outlive the controller (the window does).
    using Notify = std::function<void(AppSnackKind, const QString&)>;

    AppSettingsController(Dependencies deps, AppLocalizations texts, Notify notify,
                          QObject* parent = nullptr);

    void setTexts(AppLocalizations texts) { m_texts = std::move(texts); }
    void setNotify(Notify notify) { m_notify = std::move(notify); }

    bool themeSaving() const { return m_themeSaving; }
    bool localeSaving() const { return m_localeSaving; }
    bool feedbackSaving() const { return m_feedbackSaving; }
    bool fullscreenSaving() const { return m_fullscreenSaving; }
    bool anonymousUsageSaving() const { return m_anonymousUsageSaving; }
    bool wiping() const { return m_wiping; }

    void setTheme(AppThemeModePreference mode);
    void setLocale(AppLocalePreference locale);
    void setSoundsEnabled(bool enabled);
    void setHapticsEnabled(bool enabled);
    void setFullscreen(bool enabled);
    void setAnonymousUsage(bool enabled);

    // Stops sync and erases all local data. On failure the engine starts
    // again, so sync does not stay off for the rest of the run.
    QCoro::Task<void> wipe();

    // The status line under the theme and language choices.
    QString themeStatus();
    QString localeStatus();

signals:
    void changed();

private:
    void save(bool& busy, const std::function<void()>& write,
              const std::function<QString(const QString&)>& failure);

    Dependencies m_deps;
    AppLocalizations m_texts;
    Notify m_notify;
    bool m_themeSaving = false;
    bool m_localeSaving = false;
    bool m_feedbackSaving = false;
    bool m_fullscreenSaving = false;
    bool m_anonymousUsageSaving = false;
    bool m_wiping = false;
};

} // namespace quorvane
