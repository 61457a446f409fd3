#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_screen.h"
#include "features/customers/domain/customer_entity.h"

#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quorvane {

class AppBottomSheet;
class AppButton;
class AppListView;
class AppScope;
class CustomerEditor;
class CustomerFormSheet;
class ShellSession;

// The customer list of the business in use: the walk-in customer first and
// fixed, the others added, edited in a sheet and deleted after a question.
class CustomersListScreen : public AppScreen {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 720;

    CustomersListScreen(AppScope& scope, ShellSession& session, std::function<void()> onBack,
                        QWidget* parent = nullptr);
    ~CustomersListScreen() override;

    // The add sheet (none) or the edit sheet; nothing for the walk-in customer.
    CustomerFormSheet* openSheet(const std::optional<CustomerEntity>& customer);
    // Asks before deleting; nothing for the walk-in customer.
    void confirmDelete(const CustomerEntity& customer);

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindBusiness();
    void refreshRows();
    void rebuild();
    void placeAddButton();
    QWidget* buildBody(const QString& businessId);

    AppScope& m_scope;
    ShellSession& m_session;
    std::function<void()> m_onBack;
    Watch<std::optional<QString>> m_businessId;
    Watch<QList<CustomerEntity>> m_customers;
    QString m_boundId;
    CustomerEditor* m_editor = nullptr;
    QVBoxLayout* m_root = nullptr;
    AppListModel<CustomerEntity> m_rows{[](const CustomerEntity& c) { return c.id; },
                                        [](const CustomerEntity& c) { return c.name; }};
    AppListView* m_list = nullptr;
    AppButton* m_add = nullptr;
    QPointer<AppBottomSheet> m_sheet;
};

} // namespace quorvane
