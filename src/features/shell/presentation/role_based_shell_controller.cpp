/*
 * Turns session changes into a page kind, an identity key and a list of destinations with live
 * badges. reload() reads the session again, replaces the count feeds whose key changed and ends in
 * rebuildDestinations(), the one place that emits changed(). Count callbacks and setTexts() enter
 * at that last step, without reading the session.
 */
#include "features/shell/presentation/role_based_shell_controller.h"

namespace quorvane {

RoleBasedShellController::RoleBasedShellController(AppConfig config, ShellSession& session,
                                                   ShellCountFeeds feeds, AppLocalizations texts,
                                                   QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_session(session)
    , m_feeds(std::move(feeds))
    , m_texts(texts) {
    connect(&m_session, &ShellSession::changed, this, &RoleBasedShellController::reload);
    reload();
}

void RoleBasedShellController::setTexts(AppLocalizations texts) {
    m_texts = texts;
    rebuildDestinations();
}

void RoleBasedShellController::reload() {
    m_staff = m_session.currentStaff();
    m_businessId = m_session.effectiveBusinessId();
    if (m_businessId && m_businessId->isEmpty()) m_businessId.reset();
    m_page = shellPageFor(m_staff, m_config.flavor);

    const bool restaurant = m_config.flavor == AppFlavor::restaurant;
    // Staff s1 at business b2 gives "s1:b2", for example. Without a member or business, or outside
    // the restaurant edition, the key is empty, and a change of page kind is then what makes the
    // view rebuild.
    m_identityKey =
        restaurant && m_staff && m_businessId ? m_staff->id + QLatin1Char(':') + *m_businessId : QString();

    // Badges only count in the restaurant edition, for a business in use.
    const bool counting = restaurant && m_businessId && m_page == ShellPageKind::shell;
    std::optional<OpenOrdersKey> openKey;
    std::optional<QString> kitchenKey;
    if (counting) {
        // m_staff is set here, since shellPageFor() gives the shell page only when a member is
        // present.
        openKey = OpenOrdersKey{*m_businessId, openOrdersUserIdFor(*m_staff)};
        if (countsKitchenOrders(m_staff->role)) kitchenKey = *m_businessId;
    }

    // An unchanged key keeps the running feed and its count across session changes.
    if (openKey != m_openOrdersKey) {
        m_openOrdersFeed.reset();
        m_openOrdersKey = openKey;
        m_openOrderCount = 0;
        if (openKey && m_feeds.openOrders) {
            // The feed may report during this call, so rebuildDestinations() can run in the middle
            // of reload(); page, staff and identity key have to be set before this point. A first
            // count of 0 matches the reset value and emits nothing.
            m_openOrdersFeed = m_feeds.openOrders(openKey->first, openKey->second, [this](int count) {
                if (count == m_openOrderCount) return;
                m_openOrderCount = count;
                rebuildDestinations();
            });
        }
    }
    if (kitchenKey != m_kitchenKey) {
        m_kitchenFeed.reset();
        m_kitchenKey = kitchenKey;
        m_kitchenOrderCount = 0;
        if (kitchenKey && m_feeds.kitchenOrders) {
            m_kitchenFeed = m_feeds.kitchenOrders(*kitchenKey, [this](int count) {
                if (count == m_kitchenOrderCount) return;
                m_kitchenOrderCount = count;
                rebuildDestinations();
            });
        }
    }
    rebuildDestinations();
}

void RoleBasedShellController::rebuildDestinations() {
    if (m_page == ShellPageKind::shell && m_staff) {
        m_destinations = destinationsFor(m_staff->role, m_texts, m_config, m_openOrderCount,
                                         countsKitchenOrders(m_staff->role) ? m_kitchenOrderCount : 0);
    } else {
        m_destinations.clear();
    }
    emit changed();
}

} // namespace quorvane

#include "moc_role_based_shell_controller.cpp"
