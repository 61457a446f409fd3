#pragma once

#include "core/state/async_value.h"
#include "core/state/live_source.h"
#include "core/state/windowed_list.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_screen.h"
#include "features/restaurant/kitchen/domain/kitchen_order_item.h"
#include "features/restaurant/kitchen/presentation/kitchen_display_controller.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace quorvane {

class AppListView;
class AppScope;
class AppTabBar;
class AppTitleBar;
class KitchenDisplayController;
class ShellSession;

// One tab of the kitchen display: progress, an error with retry, the empty
// text, or one card per order. Without an advance action the rows have no
// buttons (the history).
class KitchenItemsView : public QWidget {
    Q_OBJECT
public:
    using Advance = std::function<void(const KitchenOrderItem&)>;

    KitchenItemsView(QString emptyText, std::function<void()> retry, Advance advance,
                     QWidget* parent = nullptr);

    void setItems(const AsyncValue<QList<KitchenOrderItem>>& items, const QSet<QString>& inFlight);
    void setEmptyText(const QString& text);

    // "loading", "error", "empty" or "cards".
    QString stateName() const;
    int columns() const { return m_columns; }
    int cardCount() const;
    AppListView* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    int availableWidth() const;

    // One order's card: its items and what they look like; a card with the
    // same look is kept when the list changes.
    struct KitchenCardRow {
        KitchenOrderGroup group;
        QString signature;
        bool operator==(const KitchenCardRow& other) const { return signature == other.signature; }
    };

    std::function<void()> m_retry;
    Advance m_advance;
    AsyncValue<QList<KitchenOrderItem>> m_items;
    QSet<QString> m_inFlight;
    AppListModel<KitchenCardRow> m_cards{[](const KitchenCardRow& row) { return row.group.saleId; }};
    int m_columns = 0;
    int m_lookEpoch = 0;
    bool m_compact = false;
    bool m_narrow = false;

    QStackedWidget* m_stack;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_empty;
    QLabel* m_emptyText;
    AppListView* m_scroll;
};

// What the kitchen works from: the queue of items not yet completed and the
// history of completed ones, one card per order, each item moved one step at
// a time.
class KitchenDisplayScreen : public AppScreen {
    Q_OBJECT
public:
    KitchenDisplayScreen(AppScope& scope, ShellSession& session, QWidget* parent = nullptr);
    ~KitchenDisplayScreen() override;

    KitchenDisplayController& controller() const { return *m_controller; }
    AppTabBar* tabBar() const { return m_tabs; }
    KitchenItemsView* queueView() const { return m_queue; }
    KitchenItemsView* historyView() const { return m_history; }
    bool showsNoBusiness() const;

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followBusiness(const std::optional<QString>& businessId);
    void sync();
    void loadMoreHistoryNearEnd();

    AppScope& m_scope;
    KitchenDisplayController* m_controller;
    std::optional<QString> m_businessId;
    Watch<std::optional<QString>> m_businessWatch;
    Watch<WindowedList<KitchenOrderItem>> m_queueWatch;
    Watch<WindowedList<KitchenOrderItem>> m_historyWatch;

    AppTitleBar* m_titleBar;
    AppTabBar* m_tabs;
    QStackedWidget* m_body;
    QLabel* m_noBusiness;
    QStackedWidget* m_pages;
    KitchenItemsView* m_queue;
    KitchenItemsView* m_history;
};

} // namespace quorvane
