#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/restaurant/restaurant_order_providers.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace quorvane {

class AppIconButton;
class AppListView;
class AppScope;
class AppTitleBar;
class ClearBalanceDialog;
class ShellSession;

// How the order cards sit in the width the grid has: 3 columns from 1200, 2
// from 720 (with 24 at the sides instead of 16), else 1.
struct OpenOrdersGridLayout {
    int columns = 1;
    int sideMargin = 16;
};
OpenOrdersGridLayout openOrdersGridLayoutFor(int width);
// The count on the title bar's bell: none for no orders, "99+" past 99.
std::optional<QString> openOrdersBadgeText(int count);

// The open orders of the business in use as cards with their lines and
// kitchen statuses; each can get more items, show its detail, or be closed
// with payment, after which its receipt shows.
class OpenOrdersScreen : public AppScreen {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> back;
        // Shows the order's detail; onClosed runs once that page is gone.
        std::function<void(const QString& saleId, std::function<void()> onClosed)> openDetail;
        // Adds items to the order; done(true) once items were added.
        std::function<void(const BusinessEntity&, const SaleEntity&, std::function<void(bool)> done)>
            addItems;
    };

    OpenOrdersScreen(AppScope& scope, ShellSession& session, Actions actions = {}, QWidget* parent = nullptr);
    ~OpenOrdersScreen() override;

    // "noBusiness", "loading", "error", "empty" or "grid".
    QString bodyName() const;
    std::optional<QString> badgeText() const;
    OpenOrdersGridLayout gridLayout() const { return m_layout; }
    // "#<number>" per card, in their order.
    QStringList cardTitles() const;
    const std::optional<OpenOrdersKey>& key() const { return m_key; }

    void openDetail(const SaleEntity& order);
    void addItems(const SaleEntity& order);
    void closeOrder(const SaleEntity& order);
    void refresh();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void sync();
    void rebuildCards();
    void invalidateOrder(const QString& saleId);
    // Keeps an open pay dialog on what its order owes now.
    void followPayment();

    AppScope& m_scope;
    ShellSession& m_session;
    Actions m_actions;
    std::optional<BusinessEntity> m_business;
    std::optional<OpenOrdersKey> m_key;
    Watch<std::optional<BusinessEntity>> m_businessWatch;
    Watch<QList<SaleEntity>> m_orders;
    OpenOrdersGridLayout m_layout;
    bool m_cardsStale = true; // every card is to be made again on the next sync
    QPointer<ClearBalanceDialog> m_paying;
    QString m_payingOrder;

    AppTitleBar* m_titleBar;
    QWidget* m_count;
    QLabel* m_countText;
    AppIconButton* m_refresh;
    QStackedWidget* m_stack;
    QLabel* m_noBusiness;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_empty;
    QLabel* m_emptyText;
    AppListModel<SaleEntity> m_rows{
        [](const SaleEntity& order) { return order.id; },
        [](const SaleEntity& order) { return QStringLiteral("#") + order.saleNumber; }};
    AppListView* m_scroll;
    QLabel* m_overviewTitle;
    QLabel* m_overviewCount;
};

} // namespace quorvane
