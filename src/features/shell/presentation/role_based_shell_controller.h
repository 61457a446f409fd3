#pragma once

#include "core/config/app_config.h"
#include "features/shell/presentation/shell_destinations.h"
#include "features/shell/presentation/shell_session.h"
#include "l10n/app_localizations.h"

#include <QObject>

#include <optional>
#include <utility>

namespace quorvane {

// Decides what the signed-in member sees: a message page, the kitchen display
// alone, or the navigation shell with its destinations and live badges.
class RoleBasedShellController : public QObject {
    Q_OBJECT
public:
    RoleBasedShellController(AppConfig config, ShellSession& session, ShellCountFeeds feeds,
                             AppLocalizations texts, QObject* parent = nullptr);

    ShellPageKind pageKind() const { return m_page; }
    const QList<AppDestination>& destinations() const { return m_destinations; }
    const std::optional<StaffEntity>& staff() const { return m_staff; }
    const std::optional<QString>& businessId() const { return m_businessId; }
    const AppConfig& config() const { return m_config; }
    const AppLocalizations& texts() const { return m_texts; }
    ShellSession& session() const { return m_session; }
    // Changes when another member signs in or the business changes in the
    // restaurant edition: the view then starts the shell afresh.
    const QString& identityKey() const { return m_identityKey; }

    void setTexts(AppLocalizations texts);

signals:
    void changed();

private:
    void reload();
    void rebuildDestinations();

    using OpenOrdersKey = std::pair<QString, std::optional<QString>>;

    AppConfig m_config;
    ShellSession& m_session;
    ShellCountFeeds m_feeds;
    AppLocalizations m_texts;

    ShellPageKind m_page = ShellPageKind::sessionError;
    std::optional<StaffEntity> m_staff;
    std::optional<QString> m_businessId;
    QString m_identityKey;
    QList<AppDestination> m_destinations;

    std::optional<OpenOrdersKey> m_openOrdersKey;
    std::optional<QString> m_kitchenKey;
    LiveSubscription m_openOrdersFeed;
    LiveSubscription m_kitchenFeed;
    int m_openOrderCount = 0;
    int m_kitchenOrderCount = 0;
};

} // namespace quorvane
