/*
 * Keeps one watch each on the effective business id, its record, the business list and the
 * figures, and turns their changes into three signals. The figures depend on the id, so
 * followBusinessId() swaps their watch whenever the id differs from m_statsFor. The getters read
 * the current watches, so a receiver asks again after each signal.
 */
#include "features/dashboard/presentation/dashboard_controller.h"

#include "core/providers/app_providers.h"
#include "core/state/app_scope.h"
#include "features/business/business_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/shell/presentation/shell_session.h"

namespace quorvane {

DashboardSources DashboardSources::of(AppScope& scope) {
    return {scope[effectiveBusinessIdProvider], scope[effectiveBusinessProvider],
            scope[businessesStreamProvider], scope[dashboardStatsProvider],
            scope[selectedBusinessIdProvider]};
}

DashboardController::DashboardController(DashboardSources sources, ShellSession& session, AppConfig config,
                                         QObject* parent)
    : QObject(parent)
    , m_sources(sources)
    , m_session(session)
    , m_config(std::move(config)) {
    m_businessId = m_sources.effectiveBusinessId.watch([this](const auto&) { followBusinessId(); });
    m_business = m_sources.effectiveBusiness.watch([this](const auto&) { emit businessChanged(); });
    m_businesses = m_sources.businesses.watch([this](const auto&) { emit businessesChanged(); });
    connect(&m_session, &ShellSession::changed, this, &DashboardController::businessChanged);
    // Needs m_businessId to be set already, since businessId() reads it. Starts the first figures
    // watch if there is a business.
    followBusinessId();
}

// An id that is not usable yet and a usable value that names no business both come out as nullopt.
std::optional<QString> DashboardController::businessId() const {
    const auto* id = m_businessId.value().usableValue();
    return id ? *id : std::nullopt;
}

std::optional<BusinessEntity> DashboardController::business() const {
    const auto* business = m_business.value().usableValue();
    return business ? *business : std::nullopt;
}

std::optional<StaffRole> DashboardController::role() const {
    const std::optional<StaffEntity> staff = m_session.currentStaff();
    if (!staff) return std::nullopt;
    return staff->role;
}

const AsyncValue<DashboardStats>* DashboardController::stats() const {
    return m_stats ? &m_stats.value() : nullptr;
}

// Only writes the selection. The figures move once the watch on the effective id reports a change.
void DashboardController::selectBusiness(const QString& businessId) {
    m_sources.selectedBusiness.set(businessId);
}

void DashboardController::retryStats() {
    if (m_statsFor) m_sources.stats.invalidate(*m_statsFor);
}

void DashboardController::followBusinessId() {
    const std::optional<QString> id = businessId();
    // An update that leaves the id as it was keeps the running figures watch; only
    // businessChanged() goes out then.
    if (id != m_statsFor) {
        m_statsFor = id;
        // Holding the new business's figures before letting the old go.
        Watch<DashboardStats> next;
        if (id) next = m_sources.stats.watch(*id, [this](const auto&) { emit statsChanged(); });
        m_stats = std::move(next);
        emit statsChanged();
    }
    emit businessChanged();
}

} // namespace quorvane

#include "moc_dashboard_controller.cpp"
