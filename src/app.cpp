/*
 * Builds the application's root widget and ties theme, language, sync bootstrap, session gate and
 * offline banner to the shared scope. The constructor creates these parts and connects them to
 * preference and lifecycle changes, but calls start on neither the sync controller nor the gate.
 * The first show event posts that step, so both start once control is back in the event loop.
 * After that, signals switch the theme, language and banner. The closures given to the sync
 * controller hold the scope by reference, so it must outlive them.
 */
#include "app.h"

#include "core/analytics/anonymous_usage_service.h"
#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/providers/app_locale_preference_notifier.h"
#include "core/providers/app_providers.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/providers/database_providers.h"
#include "core/providers/preference_providers.h"
#include "core/state/app_lifecycle.h"
#include "core/state/app_scope.h"
#include "core/state/watched_future.h"
#include "core/sync/server_reachability.h"
#include "core/sync/sync_bootstrap_controller.h"
#include "core/sync/sync_server_url.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_theme_controller.h"
#include "core/widgets/widget_style.h"
#include "features/app_settings/data/device_wipe.h"
#include "features/auth/presentation/app_session_gate.h"
#include "features/business/business_providers.h"
#include "l10n/app_language.h"
#include "l10n/widget_texts.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// A pairing code rotated elsewhere removes its business from this terminal.
SyncSessionHooks syncSessionHooks(AppScope& scope) {
    return {
        .wipeBusiness =
            [&scope](QString businessId) { return wipeBusinessFromDevice(scope, std::move(businessId)); },
    };
}

// The root's wiring of the sync bootstrap to the scope.
SyncBootstrapController::Dependencies syncBootstrapDependencies(AppScope& scope) {
    SyncBootstrapController::Dependencies deps;
    // The session hooks are set on each request for the service, so whoever obtains it through
    // this closure gets it with the wipe hook already in place.
    deps.syncService = [&scope]() -> SyncService& {
        SyncService& service = scope[syncServiceProvider];
        service.setSessionHooks(syncSessionHooks(scope));
        return service;
    };
    deps.sendHeartbeat = [&scope] {
        scope[anonymousUsageServiceProvider].sendHeartbeat(scope.appConfigProvider());
    };
    // The server address is read again for each probe, not captured once here.
    deps.serverReachable = [] { return serverReachable(readSyncServerUrl()); };
    // An interface torn down during start-up cancels the bootstrap: the
    // waiting run then ends with an error instead of reading a missing result.
    deps.bootstrapDone = [&scope]() -> QCoro::Task<void> {
        auto bootstrap = watched(scope[appBootstrapProvider].future());
        co_await std::move(bootstrap);
    };
    deps.anyBusinessSyncEnabled = [&scope]() -> QCoro::Task<bool> {
        // The shared pointer sits in the coroutine's frame and keeps the database alive while the
        // read is awaited. The scope is used only before the suspension; afterwards the loop needs
        // nothing but its own rows.
        const std::shared_ptr<AppDatabase> db = scope[databaseProvider].read();
        auto reading = watched(db->async(&BusinessDao::all));
        const QList<BusinessesData> rows = co_await std::move(reading);
        // One enabled business is enough to answer true; an empty list falls through to false.
        for (const BusinessesData& row : rows)
            if (row.syncEnabled) co_return true;
        co_return false;
    };
    deps.refreshBusinesses = [&scope] { scope[businessesStreamProvider].invalidate(); };
    return deps;
}

// A small rounded note at the top centre; it lets clicks through to the
// screen below.
class OfflineBanner : public QWidget {
public:
    explicit OfflineBanner(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("cloudSyncOfflineBanner"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 8, 16, 8);
        layout->setSpacing(8);
        layout->addWidget(new AppIconView(AppIconKind::cloudOutline, 18, [](const AppThemeData& theme) {
            return theme.colors.onInverseSurface;
        }));
        m_text = new QLabel;
        m_text->setObjectName(QStringLiteral("cloudSyncOfflineText"));
        layout->addWidget(m_text);
        restyle();
    }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The text depends on the locale and the colours on the theme, so either change rebuilds
        // both.
        if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange) restyle();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(appTheme().colors.inverseSurface);
        // Half the height as radius makes the ends full semicircles: a banner 36 pixels high gets
        // a radius of 18.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    void restyle() {
        styleLabel(m_text, appTheme().text(AppTextStyle::labelLarge), appTheme().colors.onInverseSurface);
        m_text->setText(textsFor(this).cloudSyncBackendUnavailable());
        // No parent layout manages the banner, so it must take its new size itself when a
        // translation is longer or shorter.
        adjustSize();
    }

    QLabel* m_text;
};

} // namespace

QuorvaneApp::QuorvaneApp(AppScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("quorvaneApp"));

    auto& themePreference = m_scope[appThemeModePreferenceProvider];
    m_theme = new AppThemeController(m_scope.appConfigProvider().flavor, themePreference.current(), this);
    connect(&themePreference, &NotifierBase::changed, this, [this, &themePreference] {
        const auto mode = themePreference.current();
        // A notification that leaves the mode as it was must not start a fade.
        if (mode == m_theme->mode()) return;
        // This has to come before setMode, because it takes a picture of the widget as it looks
        // now; afterwards it would capture the new theme and fade between equal images.
        crossFadeFromCurrentLook();
        m_theme->setMode(mode);
    });
    connect(&m_scope[appLocalePreferenceProvider], &NotifierBase::changed, this, &QuorvaneApp::applyLanguage);
    // The connection reports only later changes, so the current preference is applied once by
    // hand, before the gate and banner are built, and they start with the right locale and
    // direction.
    applyLanguage();

    m_sync = new SyncBootstrapController(syncBootstrapDependencies(m_scope), m_scope.scheduler(), this);
    // Created with the wrapper, so the engine starts its own schedule now and
    // lives for the whole run.
    m_scope[syncServiceProvider];
    connect(&m_scope[appLifecycleProvider], &AppLifecycle::stateChanged, this,
            [this](AppLifecycleState state) {
                // A resume is ignored until the first show event has set the flag.
                if (state == AppLifecycleState::resumed && m_firstFrameSeen) m_sync->onResumed();
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gate = new AppSessionGate(m_scope, this);
    layout->addWidget(m_gate);

    // Left out of the layout on purpose: it floats over the gate instead of taking space from it,
    // and placeBanner positions it.
    auto* banner = new OfflineBanner(this);
    m_banner = banner;
    m_banner->hide();
    connect(m_sync, &SyncBootstrapController::warningShownChanged, this, [this](bool shown) {
        m_banner->setVisible(shown);
        if (shown) {
            placeBanner();
            m_banner->raise();
        }
    });
}

QuorvaneApp::~QuorvaneApp() = default;

void QuorvaneApp::applyLanguage() {
    const AppLocalePreference preference = m_scope[appLocalePreferenceProvider].current();
    const std::optional<QString> code = languageCodeOf(preference);
    // "system" lets the device's preferred languages decide; none supported gives Arabic.
    const QString language =
        code ? *code : languageCode(resolveDeviceLanguage(QLocale::system().uiLanguages()));
    const QLocale locale(language);
    QLocale::setDefault(locale);
    // Setting the widget's locale sends a LocaleChange event to it and to children that inherit
    // the locale, which is how the banner gets its new text.
    setLocale(locale);
    // The toolkit's own texts (standard buttons, context menus) follow too.
    if (!m_qtTexts) m_qtTexts = new QTranslator(this);
    // The one translator object is reused, so it is taken out before loading. If no file is found
    // it stays out and Qt's built-in texts show; on the first call there is nothing to remove,
    // which is harmless.
    QCoreApplication::removeTranslator(m_qtTexts);
    if (m_qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTexts);
    const Qt::LayoutDirection direction = lookupAppLocalizations(locale).textDirection();
    QApplication::setLayoutDirection(direction);
    setLayoutDirection(direction);
}

// The old look lies over the new one and fades out, so a theme change does
// not flash.
void QuorvaneApp::crossFadeFromCurrentLook() {
    if (!isVisible()) return;
    auto* overlay = new QLabel(this);
    overlay->setObjectName(QStringLiteral("themeCrossFade"));
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay is still hidden here, so it is not in its own picture. A change during a running
    // fade captures the half-faded look and continues from that.
    overlay->setPixmap(grab());
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
    auto* effect = new QGraphicsOpacityEffect(overlay);
    overlay->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(kThemeChangeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The effect and the animation belong to the overlay, so deleting it frees all three.
    connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    fade->start();
}

void QuorvaneApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    window()->setWindowTitle(m_scope.appConfigProvider().appName);
    if (m_firstFrameSeen) return;
    // Hiding and showing again refreshes the title only; the window watch and the start below
    // happen once.
    m_firstFrameSeen = true;
    m_scope[appLifecycleProvider].watchWindow(window());
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, &QuorvaneApp::afterFirstFrame);
}

void QuorvaneApp::afterFirstFrame() {
    m_sync->start();
    m_gate->start();
}

void QuorvaneApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBanner();
}

void QuorvaneApp::placeBanner() {
    m_banner->adjustSize();
    // Centred by width: an 800 pixel window and a 300 pixel banner give x = 250. In a window
    // narrower than the banner x turns negative and it overhangs both sides equally.
    m_banner->move((width() - m_banner->width()) / 2, 12);
}

} // namespace quorvane

#include "moc_app.cpp"
