/*
 * Erases user data from the device, either all of it or what belongs to one business. Both
 * coroutines start the database wipe on a worker and await it first; the session, the chosen
 * business and the preferences are touched only once it has succeeded. The full wipe then
 * invalidates the database and bootstrap providers, while the single-business wipe leaves them in
 * place.
 */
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

#include <qcoro/qcorofuture.h>

namespace quorvane {

// Matched by whole key, not by prefix: a new device setting under "quorvane_" must be listed here
// or a full wipe removes it.
const QStringList kKeptDevicePreferenceKeys{
    QStringLiteral("quorvane_theme_mode_preference"),
    QStringLiteral("quorvane_locale_preference"),
    QStringLiteral("quorvane_fullscreen_enabled"),
    QStringLiteral("quorvane_printer_connection_type"),
    QStringLiteral("quorvane_printer_paper_size"),
    QStringLiteral("quorvane_printer_network_ip"),
    QStringLiteral("quorvane_printer_bluetooth_address"),
    QStringLiteral("quorvane_printer_bluetooth_name"),
    QStringLiteral("quorvane_printer_usb_device_id"),
    QStringLiteral("quorvane_printer_usb_device_name"),
    QStringLiteral("quorvane_printer_usb_driver_type"),
    QStringLiteral("quorvane_printer_usb_interface_number"),
    QStringLiteral("quorvane_receipt_template"),
    QStringLiteral("quorvane_pos_sounds_enabled"),
    QStringLiteral("quorvane_pos_haptics_enabled"),
    QStringLiteral("quorvane_anonymous_usage_enabled"),
    QStringLiteral("quorvane_anonymous_installation_id"),
    QStringLiteral("quorvane_anonymous_usage_last_sent_day"),
    QStringLiteral("quorvane_anonymous_usage_deletion_pending"),
};

void clearQuorvaneDataPreferences(PreferenceStore& store) {
    // Listed up front, since the loop removes keys from the same store.
    const QStringList keys = store.keys();
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("quorvane_")) && !kKeptDevicePreferenceKeys.contains(key))
            store.remove(key);
    }
    // This key lacks the prefix, so the loop above does not reach it.
    store.remove(QStringLiteral("sync_server_url"));
}

// scope is held by reference across the await, so it must outlive the task.
QCoro::Task<void> wipeQuorvaneUserDataStores(AppScope& scope) {
    std::shared_ptr<AppDatabase> db = scope[databaseProvider].read();
    QFuture<void> wiped = db->async(&SyncDao::wipeAllUserData);
    co_await wiped;
    wiped.waitForFinished(); // rethrows the worker's failure
    // Gives up this coroutine's share of the old database before the provider is invalidated
    // below, so it does not keep it alive.
    db.reset();
    scope[authSessionProvider].logout();
    scope[selectedBusinessIdProvider].set(std::nullopt);
    clearQuorvaneDataPreferences(scope.preferenceStore());
    LocalAssetPaths::clearCachedAssetDirectories();
    scope[databaseProvider].invalidate();
    scope[appBootstrapProvider].invalidate();
}

// businessId is taken by value, so it stays valid while the coroutine is suspended.
QCoro::Task<void> wipeBusinessFromDevice(AppScope& scope, QString businessId) {
    std::shared_ptr<AppDatabase> db = scope[databaseProvider].read();
    QFuture<void> wiped = db->async(&SyncDao::wipeBusinessData, businessId);
    co_await wiped;
    wiped.waitForFinished(); // rethrows the worker's failure
    AuthSessionNotifier& session = scope[authSessionProvider];
    // A session of another business stays signed in.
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
