#include "features/app_settings/data/device_wipe.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/providers/app_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_scope.h"
#include "core/state/future_provider.h"
#include "core/utils/local_asset_paths.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "platform/preference_store.h"

#include <QDir>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace quorvane {

namespace {

void emptyDirectory(const QString& path) {
    QDir dir(path);
    if (!dir.exists()) return;
    if (!dir.removeRecursively() || !QDir().mkpath(path))
        throw std::runtime_error(("Could not empty " + path).toStdString());
}

} // namespace

bool isDataPreferenceKey(const QString& key) {
    static const QStringList prefixes{
        QStringLiteral("quorvane_session_"),
        QStringLiteral("quorvane_auth_"),
        QStringLiteral("quorvane_numbering_device_"),
        QStringLiteral("quorvane_restored_business_"),
        QStringLiteral("quorvane_pending_business_logo_asset_ref_"),
    };
    for (const QString& prefix : prefixes) {
        if (key.startsWith(prefix)) return true;
    }
    return false;
}

void clearDataPreferences(PreferenceStore& store) {
    for (const QString& key : store.keys()) {
        if (isDataPreferenceKey(key)) store.remove(key);
    }
}

QCoro::Task<void> wipeUserDataStores(AppScope& scope) {
    std::shared_ptr<AppDatabase> db = scope[databaseProvider].read();
    QFuture<void> wiped = db->async(&SyncDao::wipeAllUserData);
    co_await wiped;
    wiped.waitForFinished(); // rethrows the worker's failure
    db.reset();
    scope[authSessionProvider].logout();
    scope[selectedBusinessIdProvider].set(std::nullopt);
    clearDataPreferences(scope.preferenceStore());
    const QDir root = LocalAssetPaths::supportRoot();
    emptyDirectory(root.filePath(LocalAssetPaths::kProductImagesDir));
    emptyDirectory(root.filePath(LocalAssetPaths::kBusinessLogosDir));
    scope[databaseProvider].invalidate();
    scope[appBootstrapProvider].invalidate();
}

QCoro::Task<void> wipeBusinessFromDevice(AppScope& scope, QString businessId) {
    std::shared_ptr<AppDatabase> db = scope[databaseProvider].read();
    QFuture<void> wiped = db->async(&SyncDao::wipeBusinessData, businessId);
    co_await wiped;
    wiped.waitForFinished(); // rethrows the worker's failure
    AuthSessionNotifier& session = scope[authSessionProvider];
    if (session.currentStaff() && session.currentStaff()->businessId == businessId) session.logout();
    SelectedBusinessId& selected = scope[selectedBusinessIdProvider];
    if (selected.state() == businessId) selected.set(std::nullopt);
    // Per-business keys end with the business's id.
    PreferenceStore& preferences = scope.preferenceStore();
    for (const QString& key : preferences.keys()) {
        if (key.startsWith(QLatin1String("quorvane_")) && key.endsWith(businessId)) preferences.remove(key);
    }
}

} // namespace quorvane
