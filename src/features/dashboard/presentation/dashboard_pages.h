#pragma once

#include "features/dashboard/presentation/dashboard_model.h"

#include <QString>

#include <functional>

class QWidget;

namespace quorvane {

class AppScope;
class ShellSession;

// Opens the page of a target over the screen that origin belongs to.
using DashboardNavigator = std::function<void(DashboardTarget target, const QString& title, QWidget* origin)>;

// The page each target opens, with close as its way back. Targets whose
// screens do not exist yet open an empty page with their title.
QWidget* dashboardPageFor(DashboardTarget target, const QString& title, AppScope& scope,
                          ShellSession& session, std::function<void()> close);

// The catalogue with its stock actions (restock, a product's stock history)
// pushed over the shell; an empty back leaves out the back button.
QWidget* cataloguePage(AppScope& scope, ShellSession& session, std::function<void()> back = {});

// Pushes target pages over the shell that holds the dashboard.
DashboardNavigator shellDashboardNavigator(AppScope& scope, ShellSession& session);

} // namespace quorvane
