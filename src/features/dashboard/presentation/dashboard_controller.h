#pragma once

#include "core/config/app_config.h"
#include "core/providers/selected_business_id.h"
#include "core/state/live_source.h"
#include "features/business/effective_business.h"
#include "features/dashboard/domain/dashboard_stats.h"
#include "features/staff/domain/staff_role.h"

#include <QObject>

#include <optional>

namespace quorvane {

class AppScope;
class ShellSession;

// The live values the dashboard shows.
struct DashboardSources {
    AutoDisposeProvider<std::optional<QString>>& effectiveBusinessId;
    AutoDisposeProvider<std::optional<BusinessEntity>>& effectiveBusiness;
    AutoDisposeProvider<BusinessList>& businesses;
    Family<QString, DashboardStats>& stats;
    SelectedBusinessId& selectedBusiness;

    static DashboardSources of(AppScope& scope);
};

// Follows the effective business, its figures, the business list and the
// signed-in member's role, and tells the view which of them moved.
class DashboardController : public QObject {
    Q_OBJECT
public:
    DashboardController(DashboardSources sources, ShellSession& session, AppConfig config,
                        QObject* parent = nullptr);

    const AppConfig& config() const { return m_config; }
    std::optional<QString> businessId() const;
    std::optional<BusinessEntity> business() const;
    // No role while nobody is signed in.
    std::optional<StaffRole> role() const;
    // The figures of the effective business; none without one.
    const AsyncValue<DashboardStats>* stats() const;
    const AsyncValue<BusinessList>& businesses() const { return m_businesses.value(); }

    bool canSwitchBusiness() const { return role() == StaffRole::admin; }
    bool canAddBusiness() const { return role() == StaffRole::admin; }

    void selectBusiness(const QString& businessId);
    // Computes the figures afresh.
    void retryStats();

signals:
    // The effective business, its record or the role changed.
    void businessChanged();
    void statsChanged();
    void businessesChanged();

private:
    void followBusinessId();

    DashboardSources m_sources;
    ShellSession& m_session;
    AppConfig m_config;
    Watch<std::optional<QString>> m_businessId;
    Watch<std::optional<BusinessEntity>> m_business;
    Watch<BusinessList> m_businesses;
    Watch<DashboardStats> m_stats;
    std::optional<QString> m_statsFor;
};

} // namespace quorvane
