/*
 * Folds the database bootstrap, the restore flag, the business list and the signed-in member into
 * one page for the home screen. Changes in the bootstrap, the list and the session all end in
 * reevaluate(), which works out page and error afresh and then emits changed(), so no source sets
 * the page itself. attach() wires the sources; start() attaches if that has not happened yet, then
 * restores the saved session. Until the restore has finished, the page can be nothing but loading
 * or bootstrapFailed.
 */
#include "features/auth/presentation/app_session_gate_controller.h"

#include "core/diagnostics/crash_logger.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_lifecycle.h"
#include "core/state/future_provider.h"
#include "features/auth/auth_session_notifier.h"
#include "features/staff/domain/staff_role.h"

#include <QPointer>

namespace quorvane {

AppSessionGateController::AppSessionGateController(FutureProvider<Done>& bootstrap,
                                                   AutoDisposeProvider<QList<BusinessEntity>>& businesses,
                                                   AuthSessionNotifier& session, AppLifecycle& lifecycle,
                                                   SelectedBusinessId& selection, QObject* parent)
    : QObject(parent)
    , m_bootstrap(bootstrap)
    , m_businessList(businesses)
    , m_session(session)
    , m_lifecycle(lifecycle)
    , m_selection(selection) {}

void AppSessionGateController::attach() {
    // The view and start() both call this; a second round would double the connections.
    if (m_attached) return;
    m_attached = true;
    m_bootstrapChanged = m_bootstrap.changed().connect([this] { reevaluate(); });
    // reevaluate() and businesses() read the list through this watch, so it is set up before the
    // first evaluation below.
    m_businesses = m_businessList.watch([this](const auto&) { reevaluate(); });
    connect(&m_session, &NotifierBase::changed, this, &AppSessionGateController::reevaluate);
    // The session follows the application's trips to the background for the
    // whole run; neither call is waited for.
    connect(&m_lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
        switch (state) {
        case AppLifecycleState::hidden:
        case AppLifecycleState::paused:
            m_session.onAppPaused();
            break;
        case AppLifecycleState::resumed:
            m_session.onAppResumed();
            break;
        case AppLifecycleState::inactive:
        case AppLifecycleState::detached:
            break;
        }
    });
    // Picks up whatever the sources had settled before anyone was listening.
    reevaluate();
}

AppSessionGateController::~AppSessionGateController() = default;

QCoro::Task<void> AppSessionGateController::start() {
    // The flag is set before the await, so a second call made during the restore returns at once.
    if (m_started) co_return;
    m_started = true;
    attach();
    // The controller may be destroyed while the restore is suspended. The breadcrumb after the
    // await uses no member, so the check can follow it.
    QPointer self(this);
    CrashLogger::breadcrumb(QStringLiteral("Restoring saved authentication session"));
    co_await m_session.restoreSession();
    CrashLogger::breadcrumb(QStringLiteral("Authentication session restore completed"));
    if (!self) co_return;
    // A restored member works in their own business, not in whichever is
    // first: sales must not be booked to a business they do not belong to.
    if (const auto& staff = m_session.currentStaff()) m_selection.set(staff->businessId);
    // Raised after the selection is set, so the page opened next finds the member's business
    // already chosen. Session changes during the restore still give loading, which keeps the PIN
    // page from flashing up.
    m_restoreFinished = true;
    reevaluate();
}

QList<BusinessEntity> AppSessionGateController::businesses() const {
    // Empty both when there is no business and when no list is available yet; page() tells the two
    // apart.
    const auto* list = m_businesses.value().usableValue();
    return list ? *list : QList<BusinessEntity>{};
}

void AppSessionGateController::retry() {
    if (m_page == GatePage::bootstrapFailed) {
        m_bootstrap.invalidate();
    } else if (m_page == GatePage::businessesFailed) {
        m_businessList.invalidate();
    }
}

void AppSessionGateController::reevaluate() {
    // These defaults serve the branches that set nothing, and they clear an old error once its
    // source has recovered.
    GatePage page = GatePage::loading;
    QString error;
    const AsyncValue<Done>& bootstrap = m_bootstrap.read();
    const AsyncValue<QList<BusinessEntity>>& businesses = m_businesses.value();
    if (bootstrap.isLoading()) {
        logGateText(QStringLiteral("database bootstrap loading"));
    } else if (bootstrap.kind() == AsyncValue<Done>::Kind::error) {
        page = GatePage::bootstrapFailed;
        error = bootstrap.error()->message;
        logGateText(QStringLiteral("database bootstrap failed: ") + error);
    } else if (!m_restoreFinished) {
        logGateText(QStringLiteral("waiting for authentication restore"));
    } else if (businesses.kind() == AsyncValue<QList<BusinessEntity>>::Kind::error) {
        page = GatePage::businessesFailed;
        error = businesses.error()->message;
    } else if (const QList<BusinessEntity>* list = businesses.usableValue(); !list) {
        // Still loading: the progress page, no gate text.
    } else if (list->isEmpty()) {
        page = GatePage::onboarding;
        logGateText(QStringLiteral("showing first-business onboarding"));
    } else if (const auto& staff = m_session.currentStaff(); !staff) {
        // With two businesses, the restore finished and nobody signed in, this logs
        // "businesses=2".
        page = GatePage::pinLogin;
        logGateText(QStringLiteral("showing PIN login; businesses=") + QString::number(list->size()));
    } else {
        page = GatePage::shell;
        logGateText(QStringLiteral("showing authenticated shell; role=") + staffRoleName(staff->role) +
                    QStringLiteral("; business=") + staff->businessId);
    }
    // Page and error are stored together before the signal, so a listener reads a matching pair.
    // The signal also goes out when the page is the same, for instance after the business list
    // changed.
    m_page = page;
    m_error = error;
    emit changed();
}

void AppSessionGateController::logGateText(const QString& text) {
    // Drops direct repeats: A, A, B, A is logged as A, B, A.
    if (m_lastGateText == text) return;
    m_lastGateText = text;
    CrashLogger::breadcrumb(QStringLiteral("Session gate: ") + text);
}

} // namespace quorvane

#include "moc_app_session_gate_controller.cpp"
