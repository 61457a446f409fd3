#include "core/state/app_scope.h"

#include "core/analytics/anonymous_usage_service.h"
#include "core/database/app_database.h"
#include "core/database/seed.h"
#include "core/providers/anonymous_usage_preference_notifier.h"
#include "core/providers/app_bootstrap.h"
#include "core/providers/app_locale_preference_notifier.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/providers/auth_session_notifier.h"
#include "core/providers/business_selection.h"
#include "core/providers/fullscreen_preference_notifier.h"
#include "core/providers/live_list_providers.h"
#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/providers/restaurant_order_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/sync/inactive_sync_service.h"
#include "core/utils/asset_path_migration.h"
#include "core/utils/printer_settings_notifier.h"
#include "features/business/data/business_repository_impl.h"
#include "features/categories/data/category_repository_impl.h"
#include "features/customers/data/customer_repository_impl.h"
#include "features/dashboard/data/dashboard_repository_impl.h"
#include "features/expenses/data/expense_repository_impl.h"
#include "features/inventory/data/stock_adjustment_repository_impl.h"
#include "features/payments/data/payment_method_repository_impl.h"
#include "features/products/data/product_repository_impl.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/restaurant/tables/data/restaurant_table_repository_impl.h"
#include "features/sales/data/sales_repository_impl.h"
#include "features/sales/presentation/pos_cart.h"
#include "features/staff/data/staff_repository_impl.h"
#include "platform/platform_registry.h"

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// A repository over the current database. It holds the database object
// itself, so a screen still holding the repository after a rebuild works on
// the old object until it lets go, instead of on a freed one.
template <typename Repository, typename Make>
Provider<std::shared_ptr<Repository>>&
repositoryProvider(std::unique_ptr<Provider<std::shared_ptr<Repository>>>& slot, const char* name,
                   Provider<std::shared_ptr<AppDatabase>>& database, Make make) {
    if (!slot) {
        slot = std::make_unique<Provider<std::shared_ptr<Repository>>>(
            QString::fromLatin1(name), [&database, make](ProviderRef& ref) {
                std::shared_ptr<AppDatabase> db = ref.watch(database);
                Repository* repository = make(*db);
                return std::shared_ptr<Repository>(repository, [db](Repository* dead) { delete dead; });
            });
    }
    return *slot;
}

} // namespace

AppScope::AppScope(AppConfig config, QObject* parent)
    : AppScope(std::move(config), Services{}, parent) {}

AppScope::AppScope(AppConfig config, Services services, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_services(services)
    , m_database(std::make_unique<Provider<std::shared_ptr<AppDatabase>>>(
          QStringLiteral("databaseProvider"), [this](ProviderRef& ref) {
              auto database = std::make_shared<AppDatabase>(m_config, clock());
              // The numbering device lives in the scope's preference store.
              if (m_services.preferences) database->setPreferenceStore(m_services.preferences);
              // Closing is started, not awaited: queued work still finishes first.
              ref.onDispose([database] { database->close(); });
              return database;
          })) {}

// Members go in reverse order: notifiers before the service they use.
AppScope::~AppScope() = default;

Clock& AppScope::clock() const {
    return m_services.clock ? *m_services.clock : Clock::system();
}

Scheduler& AppScope::scheduler() const {
    return m_services.scheduler ? *m_services.scheduler : Scheduler::system();
}

PreferenceStore& AppScope::preferenceStore() const {
    return m_services.preferences ? *m_services.preferences : PlatformRegistry::instance().preferences();
}

WindowManager& AppScope::windowManager() const {
    return m_services.windowManager ? *m_services.windowManager
                                    : PlatformRegistry::instance().windowManager();
}

FutureProvider<Done>& AppScope::appBootstrapProvider() {
    if (!m_bootstrap) {
        m_bootstrap = std::make_unique<FutureProvider<Done>>(
            QStringLiteral("appBootstrapProvider"),
            [this](ProviderRef& ref) {
                return runAppBootstrap([this, &ref] {
                    std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider());
                    return AppBootstrapSteps{
                        [db]() -> QCoro::Task<void> { co_await migrateAssetPathsToRelative(*db); },
                        [db]() -> QCoro::Task<void> { co_await seedDatabaseIfEmpty(*db); }};
                });
            },
            scheduler());
    }
    return *m_bootstrap;
}

Provider<std::shared_ptr<BusinessRepository>>& AppScope::businessRepositoryProvider() {
    return repositoryProvider(m_businessRepository, "businessRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new BusinessRepositoryImpl(db); });
}

Provider<std::shared_ptr<ProductRepository>>& AppScope::productRepositoryProvider() {
    return repositoryProvider(m_productRepository, "productRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new ProductRepositoryImpl(db); });
}

Provider<std::shared_ptr<CategoryRepository>>& AppScope::categoryRepositoryProvider() {
    return repositoryProvider(m_categoryRepository, "categoryRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new CategoryRepositoryImpl(db); });
}

Provider<std::shared_ptr<SalesRepository>>& AppScope::salesRepositoryProvider() {
    const bool isRestaurant = m_config.flavor == AppFlavor::restaurant;
    return repositoryProvider(
        m_salesRepository, "salesRepositoryProvider", databaseProvider(),
        [isRestaurant](AppDatabase& db) { return new SalesRepositoryImpl(db, isRestaurant); });
}

Provider<std::shared_ptr<DashboardRepository>>& AppScope::dashboardRepositoryProvider() {
    return repositoryProvider(m_dashboardRepository, "dashboardRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new DashboardRepositoryImpl(db); });
}

Provider<std::shared_ptr<StockAdjustmentRepository>>& AppScope::stockAdjustmentRepositoryProvider() {
    return repositoryProvider(m_stockAdjustmentRepository, "stockAdjustmentRepositoryProvider",
                              databaseProvider(),
                              [](AppDatabase& db) { return new StockAdjustmentRepositoryImpl(db); });
}

Provider<std::shared_ptr<StaffRepository>>& AppScope::staffRepositoryProvider() {
    return repositoryProvider(m_staffRepository, "staffRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new StaffRepositoryImpl(db); });
}

Provider<std::shared_ptr<PaymentMethodRepository>>& AppScope::paymentMethodRepositoryProvider() {
    return repositoryProvider(m_paymentMethodRepository, "paymentMethodRepositoryProvider",
                              databaseProvider(),
                              [](AppDatabase& db) { return new PaymentMethodRepositoryImpl(db); });
}

Provider<std::shared_ptr<CustomerRepository>>& AppScope::customerRepositoryProvider() {
    return repositoryProvider(m_customerRepository, "customerRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new CustomerRepositoryImpl(db); });
}

Provider<std::shared_ptr<ExpenseRepository>>& AppScope::expenseRepositoryProvider() {
    return repositoryProvider(m_expenseRepository, "expenseRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new ExpenseRepositoryImpl(db); });
}

Provider<std::shared_ptr<RestaurantTableRepository>>& AppScope::restaurantTableRepositoryProvider() {
    return repositoryProvider(m_restaurantTableRepository, "restaurantTableRepositoryProvider",
                              databaseProvider(),
                              [](AppDatabase& db) { return new RestaurantTableRepositoryImpl(db); });
}

Provider<std::shared_ptr<KitchenRepository>>& AppScope::kitchenRepositoryProvider() {
    return repositoryProvider(m_kitchenRepository, "kitchenRepositoryProvider", databaseProvider(),
                              [](AppDatabase& db) { return new KitchenRepositoryImpl(db); });
}

BusinessSelection& AppScope::businessSelection() {
    if (!m_businessSelection) {
        m_businessSelection = std::make_unique<BusinessSelection>(
            selectedBusinessIdProvider(),
            [this](LiveSink<BusinessList> sink) -> LiveSubscription {
                auto& provider = businessRepositoryProvider();
                sink.dependsOn(provider.invalidated());
                std::shared_ptr<BusinessRepository> repository = provider.read();
                auto watch = repository->watchAll(sink.context(), sink.dataCallback(), sink.errorCallback());
                // The watch ends before the repository (and its database) goes.
                return LiveSubscription(std::make_pair(std::move(repository), std::move(watch)));
            },
            scheduler());
    }
    return *m_businessSelection;
}

AutoDisposeProvider<BusinessList>& AppScope::businessesStreamProvider() {
    return businessSelection().businessesStreamProvider;
}

AutoDisposeProvider<std::optional<QString>>& AppScope::effectiveBusinessIdProvider() {
    return businessSelection().effectiveBusinessIdProvider;
}

AutoDisposeProvider<std::optional<BusinessEntity>>& AppScope::effectiveBusinessProvider() {
    return businessSelection().effectiveBusinessProvider;
}

LiveListProviders& AppScope::liveLists() {
    if (!m_liveLists) m_liveLists = std::make_unique<LiveListProviders>(*this);
    return *m_liveLists;
}

RestaurantOrderProviders& AppScope::restaurantOrderProviders() {
    if (!m_restaurantOrders) {
        m_restaurantOrders = std::make_unique<RestaurantOrderProviders>(
            RestaurantOrderProviders::Repositories{
                [this] { return kitchenRepositoryProvider().read(); },
                [this]() -> std::shared_ptr<SalesReadRepository> { return salesRepositoryProvider().read(); },
                &databaseProvider().invalidated()},
            scheduler());
    }
    return *m_restaurantOrders;
}

AuthSessionNotifier& AppScope::authSessionProvider() {
    if (!m_authSession) {
        m_authSession = std::make_unique<AuthSessionNotifier>(
            preferenceStore(), clock(), [this] { return staffRepositoryProvider().read(); });
    }
    return *m_authSession;
}

AppLifecycle& AppScope::appLifecycle() {
    if (!m_lifecycle) m_lifecycle = std::make_unique<AppLifecycle>();
    return *m_lifecycle;
}

SelectedBusinessId& AppScope::selectedBusinessIdProvider() {
    if (!m_selectedBusinessId) m_selectedBusinessId = std::make_unique<SelectedBusinessId>();
    return *m_selectedBusinessId;
}

AppLocalePreferenceNotifier& AppScope::appLocalePreferenceProvider() {
    if (!m_localePreference)
        m_localePreference = std::make_unique<AppLocalePreferenceNotifier>(preferenceStore());
    return *m_localePreference;
}

AppThemeModePreferenceNotifier& AppScope::appThemeModePreferenceProvider() {
    if (!m_themeModePreference)
        m_themeModePreference = std::make_unique<AppThemeModePreferenceNotifier>(preferenceStore());
    return *m_themeModePreference;
}

FullscreenPreferenceNotifier& AppScope::fullscreenPreferenceProvider() {
    if (!m_fullscreenPreference)
        m_fullscreenPreference =
            std::make_unique<FullscreenPreferenceNotifier>(preferenceStore(), windowManager());
    return *m_fullscreenPreference;
}

PosFeedbackPreferencesNotifier& AppScope::posFeedbackPreferencesProvider() {
    if (!m_posFeedbackPreferences)
        m_posFeedbackPreferences = std::make_unique<PosFeedbackPreferencesNotifier>(preferenceStore());
    return *m_posFeedbackPreferences;
}

PrinterSettingsNotifier& AppScope::printerSettingsProvider() {
    if (!m_printerSettings) m_printerSettings = std::make_unique<PrinterSettingsNotifier>(&preferenceStore());
    return *m_printerSettings;
}

PosCartProvider& AppScope::posCartProvider() {
    if (!m_posCart) m_posCart = std::make_unique<PosCartProvider>();
    return *m_posCart;
}

SyncService& AppScope::syncServiceProvider() {
    if (m_services.syncService) return *m_services.syncService;
    if (!m_syncService) m_syncService = std::make_unique<InactiveSyncService>();
    return *m_syncService;
}

AnonymousUsageService& AppScope::anonymousUsageService() {
    if (!m_anonymousUsageService)
        m_anonymousUsageService = std::make_unique<AnonymousUsageService>(preferenceStore());
    return *m_anonymousUsageService;
}

AnonymousUsagePreferenceNotifier& AppScope::anonymousUsagePreferenceProvider() {
    if (!m_anonymousUsagePreference)
        m_anonymousUsagePreference =
            std::make_unique<AnonymousUsagePreferenceNotifier>(anonymousUsageService());
    return *m_anonymousUsagePreference;
}

} // namespace quorvane
