/*
 * Joins two watched values, an optional business id and a list of payment methods, to a page of
 * widgets that can be laid out wide or narrow. The caller supplies the back action as a function.
 * The editor, the layout and the add button are plain pointers that start out null.
 */
#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/payments/domain/payment_method_entity.h"

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppScope;
class PaymentMethodEditor;
class ShellSession;

// The administrator's list of the payment methods checkout offers: numbered
// in their order, added, renamed and removed.
class PaymentMethodsScreen : public AppScreen {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 980;

    PaymentMethodsScreen(AppScope& scope, ShellSession& session, std::function<void()> onBack,
                         QWidget* parent = nullptr);

    void addMethod();
    void editMethod(const PaymentMethodEntity& method);
    void confirmDelete(const PaymentMethodEntity& method);
    // Reports the stored flag and measures nothing itself.
    bool isWide() const { return m_wide; }

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindBusiness();
    void rebuild();
    void placeAddButton();
    QWidget* buildList(const QList<PaymentMethodEntity>& methods);
    QWidget* buildBody();

    // Held by reference like the session below, so both must outlive the screen.
    AppScope& m_scope;
    ShellSession& m_session;
    std::function<void()> m_onBack;
    Watch<std::optional<QString>> m_businessId;
    Watch<QList<PaymentMethodEntity>> m_methods;
    QString m_boundId;
    PaymentMethodEditor* m_editor = nullptr;
    QVBoxLayout* m_root = nullptr;
    AppButton* m_add = nullptr;
    bool m_wide = false;
};

} // namespace quorvane
