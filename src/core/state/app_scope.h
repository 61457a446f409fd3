#pragma once

#include "core/config/app_config.h"
#include "core/state/provider.h"
#include "core/state/provider_def.h"

#include <QObject>

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvane {

class Clock;
class PreferenceStore;
class Scheduler;
class SyncService;
class WindowManager;

// The one provider scope of a run: the edition's configuration, the services
// every provider may use, and one instance per provider definition, built on
// its first read (`scope[productRepositoryProvider]`). Instances go in the
// reverse order of their completed builds, so whatever a provider was built
// from outlives it.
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
    const Services& services() const { return m_services; }
    Clock& clock() const;
    Scheduler& scheduler() const;
    PreferenceStore& preferenceStore() const;
    WindowManager& windowManager() const;

    // The instance of def, built on the first read. A build that reads its
    // own provider again, directly or not, throws std::logic_error.
    template <typename T>
    T& operator[](const ProviderDef<T>& def) {
        return *static_cast<T*>(instance(&def, def.name(), &createErased<T>).get());
    }

    // The instance shared: for a provider that hands out a part of another's.
    template <typename T>
    std::shared_ptr<T> shared(const ProviderDef<T>& def) {
        return std::static_pointer_cast<T>(instance(&def, def.name(), &createErased<T>));
    }

    template <typename T>
    bool isBuilt(const ProviderDef<T>& def) const {
        return m_index.contains(&def);
    }

    // Puts value in place of what def would build; before its first read,
    // else std::logic_error.
    template <typename T>
    void overrideWith(const ProviderDef<T>& def, std::type_identity_t<std::shared_ptr<T>> value) {
        setOverride(&def, def.name(), std::move(value));
    }
    // A provider of one kept value (a repository) that always gives value.
    template <typename V>
    void overrideWith(const ProviderDef<Provider<V>>& def, std::type_identity_t<V> value) {
        overrideWith(def, std::make_shared<Provider<V>>(QString::fromLatin1(def.name()),
                                                        [value](ProviderRef&) { return value; }));
    }

private:
    using Creator = std::shared_ptr<void> (*)(const void* def, AppScope& scope);

    template <typename T>
    static std::shared_ptr<void> createErased(const void* def, AppScope& scope) {
        return static_cast<const ProviderDef<T>*>(def)->create(scope);
    }

    std::shared_ptr<void> instance(const void* def, const char* name, Creator create);
    void setOverride(const void* def, const char* name, std::shared_ptr<void> value);

    AppConfig m_config;
    Services m_services;
    // In the order their builds completed.
    std::vector<std::shared_ptr<void>> m_built;
    std::unordered_map<const void*, std::shared_ptr<void>> m_index;
    std::unordered_map<const void*, std::shared_ptr<void>> m_overrides;
    // The builds under way, innermost last.
    std::vector<std::pair<const void*, const char*>> m_building;
    bool m_disposing = false;
};

} // namespace quorvane
