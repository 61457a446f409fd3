#pragma once

#include "core/state/async_value.h"
#include "core/state/live_source.h"
#include "features/business/domain/business_entity.h"
#include "features/staff/domain/staff_entity.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvane {

class AppLifecycle;
class AuthSessionNotifier;
class SelectedBusinessId;
template <typename T>
class FutureProvider;

// What the home screen shows, decided in this order: the start-up work on the
// database, the restore of the saved session, the business list, then
// onboarding when there is no business, PIN sign-in when nobody is signed in,
// else the signed-in member's navigation.
enum class GatePage { loading, bootstrapFailed, businessesFailed, onboarding, pinLogin, shell };

class AppSessionGateController : public QObject {
    Q_OBJECT
public:
    // bootstrap is the start-up work on the database; a restored member's
    // business goes to selection; lifecycle's trips to the background reach
    // the session.
    AppSessionGateController(FutureProvider<Done>& bootstrap,
                             AutoDisposeProvider<QList<BusinessEntity>>& businesses,
                             AuthSessionNotifier& session, AppLifecycle& lifecycle,
                             SelectedBusinessId& selection, QObject* parent = nullptr);
    ~AppSessionGateController() override;

    // Starts following the bootstrap, the business list, the session and the
    // application's lifecycle; the view calls it when it is first shown.
    void attach();
    // After the first frame: restores the saved session, once per run.
    QCoro::Task<void> start();

    GatePage page() const { return m_page; }
    // The failure shown by the two error pages.
    const QString& errorMessage() const { return m_error; }
    // The business list as the sign-in screen gets it.
    QList<BusinessEntity> businesses() const;
    bool restoreFinished() const { return m_restoreFinished; }

    // The error page's retry: runs the failed step again.
    void retry();

signals:
    void changed();

private:
    void reevaluate();
    void logGateText(const QString& text);

    FutureProvider<Done>& m_bootstrap;
    AutoDisposeProvider<QList<BusinessEntity>>& m_businessList;
    AuthSessionNotifier& m_session;
    AppLifecycle& m_lifecycle;
    SelectedBusinessId& m_selection;
    SignalConnection m_bootstrapChanged;
    Watch<QList<BusinessEntity>> m_businesses;
    GatePage m_page = GatePage::loading;
    QString m_error;
    std::optional<QString> m_lastGateText;
    bool m_restoreFinished = false;
    bool m_started = false;
    bool m_attached = false;
};

} // namespace quorvane
