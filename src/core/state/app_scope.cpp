/*
 * Creates, caches and releases the provider instances of one scope, and picks the services they
 * use. A read goes through instance(), which returns the cached object, takes an override or runs
 * the creator, which may read further providers in turn. m_building tracks those nested builds to
 * detect cycles, and m_built records completion order for the destructor to undo.
 */
#include "core/state/app_scope.h"

#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "platform/platform_registry.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane {

AppScope::AppScope(AppConfig config, QObject* parent)
    : AppScope(std::move(config), Services{}, parent) {}

AppScope::AppScope(AppConfig config, Services services, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_services(services) {}

AppScope::~AppScope() {
    m_disposing = true;
    // The index and the overrides share ownership, so they are dropped first; the loop below then
    // decides when the scope lets go of each built instance.
    m_index.clear();
    m_overrides.clear();
    // One at a time, so that a disposal that still reads an earlier build finds it.
    while (!m_built.empty()) {
        std::shared_ptr<void> last = std::move(m_built.back());
        m_built.pop_back();
        last.reset();
    }
}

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

std::shared_ptr<void> AppScope::instance(const void* def, const char* name, Creator create) {
    if (const auto it = m_index.find(def); it != m_index.end()) return it->second;
    if (m_disposing)
        throw std::logic_error(std::string("provider read while its scope is disposed: ") + name);
    // If A reads B and B reads A, m_building holds A and B, and the error text ends in "A -> B ->
    // A".
    if (std::any_of(m_building.begin(), m_building.end(),
                    [def](const auto& step) { return step.first == def; })) {
        std::string chain;
        for (const auto& step : m_building)
            chain += std::string(step.second) + " -> ";
        throw std::logic_error("provider cycle: " + chain + name);
    }

    std::shared_ptr<void> value;
    if (const auto overridden = m_overrides.find(def); overridden != m_overrides.end()) {
        value = overridden->second;
    } else {
        m_building.emplace_back(def, name);
        try {
            value = create(def, *this);
        } catch (...) {
            // Without this a later retry would be reported as a cycle.
            m_building.pop_back();
            throw;
        }
        m_building.pop_back();
        if (!value) throw std::logic_error(std::string("provider built nothing: ") + name);
    }
    // Reached after nested builds have added theirs: if A reads B, B is stored first and released
    // last.
    m_built.push_back(value);
    m_index.emplace(def, value);
    return value;
}

void AppScope::setOverride(const void* def, const char* name, std::shared_ptr<void> value) {
    // Once read, the built instance may already be in use elsewhere, so it can't be swapped.
    if (m_index.contains(def))
        throw std::logic_error(std::string("provider overridden after its first read: ") + name);
    m_overrides[def] = std::move(value);
}

} // namespace quorvane

#include "moc_app_scope.cpp"
