#pragma once

#include "core/config/app_config.h"
#include "core/state/async_value.h"
#include "core/state/future_provider.h"
#include "core/state/live_source.h"
#include "core/state/provider.h"
#include "features/business/domain/business_entity.h"

#include <QObject>

#include <memory>

namespace quorvane {

class AnonymousUsagePreferenceNotifier;
class AppDatabase;
class AnonymousUsageService;
class AppLifecycle;
class AuthSessionNotifier;
class BusinessRepository;
class BusinessSelection;
class CategoryRepository;
class CustomerRepository;
class DashboardRepository;
class ExpenseRepository;
class KitchenRepository;
class LiveListProviders;
class PaymentMethodRepository;
class ProductRepository;
class RestaurantOrderProviders;
class RestaurantTableRepository;
class SalesRepository;
class StaffRepository;
class StockAdjustmentRepository;
class AppLocalePreferenceNotifier;
class AppThemeModePreferenceNotifier;
class Clock;
class FullscreenPreferenceNotifier;
class PosCartProvider;
class PosFeedbackPreferencesNotifier;
class PrinterSettingsNotifier;
class PreferenceStore;
class Scheduler;
class SyncService;
class SelectedBusinessId;
class WindowManager;

// The one provider scope of a run. It is built with the edition's
// configuration, which overrides the retail default, and owns the providers
// that live for the whole run; each is created on its first read and
// disposed with the scope.
class AppScope : public QObject {
    Q_OBJECT
public:
    // Where the scope's providers find time and the platform. Unset members
    // take the real clock and scheduler and the registered platform plug-ins.
    struct Services {
        Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        PreferenceStore* preferences = nullptr;
        WindowManager* windowManager = nullptr;
        // Unset: the scope makes its own sync engine.
        SyncService* syncService = nullptr;
    };

    explicit AppScope(AppConfig config = AppConfig::retail(), QObject* parent = nullptr);
    AppScope(AppConfig config, Services services, QObject* parent = nullptr);
    ~AppScope() override;

    const AppConfig& appConfigProvider() const { return m_config; }
    Clock& clock() const;
    Scheduler& scheduler() const;
    PreferenceStore& preferenceStore() const;
    WindowManager& windowManager() const;

    // The one database of the run, created on the first read; the file opens
    // at the first statement. Invalidating it closes it at once; the next read
    // makes a new database object over the same file.
    Provider<std::shared_ptr<AppDatabase>>& databaseProvider() { return *m_database; }

    // The start-up work on the database (stored image paths made relative,
    // missing staff accounts created); runs once per database object.
    FutureProvider<Done>& appBootstrapProvider();

    // Repositories over the current database; rebuilt when it is.
    Provider<std::shared_ptr<BusinessRepository>>& businessRepositoryProvider();
    Provider<std::shared_ptr<ProductRepository>>& productRepositoryProvider();
    Provider<std::shared_ptr<CategoryRepository>>& categoryRepositoryProvider();
    Provider<std::shared_ptr<SalesRepository>>& salesRepositoryProvider();
    Provider<std::shared_ptr<DashboardRepository>>& dashboardRepositoryProvider();
    Provider<std::shared_ptr<StockAdjustmentRepository>>& stockAdjustmentRepositoryProvider();
    Provider<std::shared_ptr<StaffRepository>>& staffRepositoryProvider();
    Provider<std::shared_ptr<PaymentMethodRepository>>& paymentMethodRepositoryProvider();
    Provider<std::shared_ptr<CustomerRepository>>& customerRepositoryProvider();
    Provider<std::shared_ptr<ExpenseRepository>>& expenseRepositoryProvider();
    Provider<std::shared_ptr<RestaurantTableRepository>>& restaurantTableRepositoryProvider();
    Provider<std::shared_ptr<KitchenRepository>>& kitchenRepositoryProvider();

    SelectedBusinessId& selectedBusinessIdProvider();
    // The live list of every business and the effective business drawn from
    // it; disposed when nothing holds them.
    AutoDisposeProvider<QList<BusinessEntity>>& businessesStreamProvider();
    AutoDisposeProvider<std::optional<QString>>& effectiveBusinessIdProvider();
    AutoDisposeProvider<std::optional<BusinessEntity>>& effectiveBusinessProvider();
    // The live per-business (and per-product) lists: staffForBusinessProvider …
    LiveListProviders& liveLists();
    BusinessSelection& businessSelection();
    // kitchenQueueProvider and openOrdersProvider.
    RestaurantOrderProviders& restaurantOrderProviders();

    // Who is signed in on this terminal.
    AuthSessionNotifier& authSessionProvider();

    // Foreground and background changes of the application.
    AppLifecycle& appLifecycle();

    AppLocalePreferenceNotifier& appLocalePreferenceProvider();
    AppThemeModePreferenceNotifier& appThemeModePreferenceProvider();
    FullscreenPreferenceNotifier& fullscreenPreferenceProvider();
    PosFeedbackPreferencesNotifier& posFeedbackPreferencesProvider();
    AnonymousUsagePreferenceNotifier& anonymousUsagePreferenceProvider();
    AnonymousUsageService& anonymousUsageService();
    PrinterSettingsNotifier& printerSettingsProvider();
    PosCartProvider& posCartProvider();

    // The one sync engine of the run, created on the first read. Until the
    // engine exists it is a stand-in that does nothing.
    SyncService& syncServiceProvider();

private:
    AppConfig m_config;
    Services m_services;
    // Declared first so that it goes last: everything below may use it.
    std::unique_ptr<Provider<std::shared_ptr<AppDatabase>>> m_database;
    std::unique_ptr<FutureProvider<Done>> m_bootstrap;
    std::unique_ptr<Provider<std::shared_ptr<BusinessRepository>>> m_businessRepository;
    std::unique_ptr<Provider<std::shared_ptr<ProductRepository>>> m_productRepository;
    std::unique_ptr<Provider<std::shared_ptr<CategoryRepository>>> m_categoryRepository;
    std::unique_ptr<Provider<std::shared_ptr<SalesRepository>>> m_salesRepository;
    std::unique_ptr<Provider<std::shared_ptr<DashboardRepository>>> m_dashboardRepository;
    std::unique_ptr<Provider<std::shared_ptr<StockAdjustmentRepository>>> m_stockAdjustmentRepository;
    std::unique_ptr<Provider<std::shared_ptr<StaffRepository>>> m_staffRepository;
    std::unique_ptr<Provider<std::shared_ptr<PaymentMethodRepository>>> m_paymentMethodRepository;
    std::unique_ptr<Provider<std::shared_ptr<CustomerRepository>>> m_customerRepository;
    std::unique_ptr<Provider<std::shared_ptr<ExpenseRepository>>> m_expenseRepository;
    std::unique_ptr<Provider<std::shared_ptr<RestaurantTableRepository>>> m_restaurantTableRepository;
    std::unique_ptr<Provider<std::shared_ptr<KitchenRepository>>> m_kitchenRepository;
    std::unique_ptr<SelectedBusinessId> m_selectedBusinessId;
    std::unique_ptr<BusinessSelection> m_businessSelection;
    std::unique_ptr<LiveListProviders> m_liveLists;
    std::unique_ptr<RestaurantOrderProviders> m_restaurantOrders;
    std::unique_ptr<AuthSessionNotifier> m_authSession;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<AppLocalePreferenceNotifier> m_localePreference;
    std::unique_ptr<AppThemeModePreferenceNotifier> m_themeModePreference;
    std::unique_ptr<FullscreenPreferenceNotifier> m_fullscreenPreference;
    std::unique_ptr<PosFeedbackPreferencesNotifier> m_posFeedbackPreferences;
    std::unique_ptr<AnonymousUsageService> m_anonymousUsageService;
    std::unique_ptr<AnonymousUsagePreferenceNotifier> m_anonymousUsagePreference;
    std::unique_ptr<PrinterSettingsNotifier> m_printerSettings;
    std::unique_ptr<PosCartProvider> m_posCart;
    std::unique_ptr<SyncService> m_syncService;
};

} // namespace quorvane
