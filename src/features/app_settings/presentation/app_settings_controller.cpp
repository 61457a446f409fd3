/*
 * Carries out the choices of the settings page: writes each one to its notifier, reports failures
 * as toasts and runs the device wipe. The setters go through save, which raises a busy flag,
 * writes and lowers it again, emitting changed both times so that listeners can redraw. The wipe
 * is a coroutine that may outlive the controller, so it works on local copies and looks at its
 * members again only after checking that the object still exists. The status methods turn the
 * notifiers' current state into text.
 */
#include "features/app_settings/presentation/app_settings_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/anonymous_usage_preference_notifier.h"
#include "core/providers/fullscreen_preference_notifier.h"
#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/sync/sync_service.h"

#include <QPointer>

#include <exception>

namespace quorvane {

AppSettingsController::AppSettingsController(Dependencies deps, AppLocalizations texts, Notify notify,
                                             QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_texts(std::move(texts))
    , m_notify(std::move(notify)) {}

// busy refers to one of the member flags. Whatever write throws ends in the toast, so the flag is
// lowered and changed emitted after a failed write as after a good one; failure turns the error
// text into the message to show.
void AppSettingsController::save(bool& busy, const std::function<void()>& write,
                                 const std::function<QString(const QString&)>& failure) {
    busy = true;
    emit changed();
    try {
        write();
    } catch (...) {
        m_notify(AppSnackKind::error, failure(errorText(std::current_exception())));
    }
    busy = false;
    emit changed();
}

void AppSettingsController::setTheme(AppThemeModePreference mode) {
    save(
        m_themeSaving, [&] { m_deps.theme.setPreference(mode); },
        [this](const QString& e) { return m_texts.couldNotUpdateTheme(e); });
}

void AppSettingsController::setLocale(AppLocalePreference locale) {
    save(
        m_localeSaving, [&] { m_deps.locale.setPreference(locale); },
        [this](const QString& e) { return m_texts.couldNotUpdateLanguage(e); });
}

// Sounds and haptics share one flag, so saving either marks both as busy.
void AppSettingsController::setSoundsEnabled(bool enabled) {
    save(
        m_feedbackSaving, [&] { m_deps.feedback.setSoundsEnabled(enabled); },
        [this](const QString& e) { return m_texts.couldNotUpdatePosFeedback(e); });
}

void AppSettingsController::setHapticsEnabled(bool enabled) {
    save(
        m_feedbackSaving, [&] { m_deps.feedback.setHapticsEnabled(enabled); },
        [this](const QString& e) { return m_texts.couldNotUpdatePosFeedback(e); });
}

void AppSettingsController::setFullscreen(bool enabled) {
    save(
        m_fullscreenSaving, [&] { m_deps.fullscreen.setEnabled(enabled); },
        [this](const QString& e) { return m_texts.couldNotUpdateFullscreen(e); });
}

// The error's own text is dropped; the toast is a fixed message.
void AppSettingsController::setAnonymousUsage(bool enabled) {
    save(
        m_anonymousUsageSaving, [&] { m_deps.anonymousUsage.setEnabled(enabled, m_deps.config); },
        [this](const QString&) { return m_texts.couldNotUpdateAnonymousUsage(); });
}

QCoro::Task<void> AppSettingsController::wipe() {
    // A second call during a wipe returns without doing anything.
    if (m_wiping) co_return;
    QPointer self(this);
    // Copied: the wipe may end with this page gone (the session gate moves on).
    const Notify notify = m_notify;
    const AppLocalizations texts = m_texts;
    // A reference, not a copy: the sync service must outlive the wipe, even if this controller
    // does not.
    SyncService& sync = m_deps.sync;
    const auto run = m_deps.wipe;
    m_wiping = true;
    emit changed();
    std::exception_ptr failure;
    try {
        sync.stop();
        co_await run();
    } catch (...) {
        failure = std::current_exception();
    }
    // Uses only the locals above, as this may already be destroyed.
    if (failure) {
        sync.start();
        notify(AppSnackKind::error, texts.wipeDeviceFailed(errorText(failure)));
    } else {
        notify(AppSnackKind::success, texts.wipeDeviceDone());
    }
    if (!self) co_return;
    m_wiping = false;
    emit changed();
}

// While the preference is still loading, its current value is not shown.
QString AppSettingsController::themeStatus() {
    if (m_deps.theme.state().isLoading()) return m_texts.loadingThemeSetting();
    switch (m_deps.theme.current()) {
    case AppThemeModePreference::system:
        return m_deps.config.brandText(m_texts.followsDeviceTheme());
    case AppThemeModePreference::dark:
        return m_deps.config.brandText(m_texts.willUseDarkMode());
    case AppThemeModePreference::light:
        break;
    }
    // Light is handled after the switch, so that each path returns a text.
    return m_deps.config.brandText(m_texts.willUseLightMode());
}

QString AppSettingsController::localeStatus() {
    if (m_deps.locale.state().isLoading()) return m_texts.loadingLanguageSetting();
    // Stays empty for a value that none of the cases names.
    QString text;
    switch (m_deps.locale.current()) {
    case AppLocalePreference::system:
        text = m_texts.followsDeviceLanguage();
        break;
    case AppLocalePreference::english:
        text = m_texts.languageEnglishSelected();
        break;
    case AppLocalePreference::french:
        text = m_texts.languageFrenchSelected();
        break;
    case AppLocalePreference::portuguese:
        text = m_texts.languagePortugueseSelected();
        break;
    case AppLocalePreference::spanish:
        text = m_texts.languageSpanishSelected();
        break;
    case AppLocalePreference::arabic:
        text = m_texts.languageArabicSelected();
        break;
    case AppLocalePreference::german:
        text = m_texts.languageGermanSelected();
        break;
    }
    return m_deps.config.brandText(text);
}

} // namespace quorvane

#include "moc_app_settings_controller.cpp"
