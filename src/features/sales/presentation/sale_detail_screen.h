#pragma once

#include "core/widgets/app_screen.h"
#include "features/sales/presentation/sale_detail_controller.h"

#include <functional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppScope;
class AppTitleBar;
class ShellSession;
struct ReceiptPrintServices;

// One stored sale or open order in full, with its receipt actions, the
// refund, the balance payment or closing, and the open order's item edits.
// It follows the stored sale while it is shown, changes made elsewhere too.
class SaleDetailScreen : public AppScreen {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> back;
        // Adds items to the open order; calls done(true) when it added some.
        std::function<void(const BusinessEntity&, const SaleEntity&, std::function<void(bool)> done)>
            addItems;
    };

    SaleDetailScreen(AppScope& scope, ShellSession& session, QString saleId, Actions actions = {},
                     QWidget* parent = nullptr);
    ~SaleDetailScreen() override;

    SaleDetailController& controller() const { return *m_controller; }

    void confirmRefund();
    void confirmClearBalance();
    void editItemGroup(const SaleItemGroup& group);
    void editItem(const SaleItemEntity& item);
    void addItemsToOpenOrder();
    void printSelectedPrinter();
    void printSystemDialog();
    void shareReceiptPdf();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void startWhenReady();
    void confirmRemoveItem(const SaleItemEntity& item, const QString& name);
    QWidget* heroCard();
    QWidget* itemsSection();
    QWidget* splitsSection();
    QWidget* balanceSection();
    QWidget* summarySection();
    QWidget* actionsPanel();
    QString formatDateTime(const QDateTime& time) const;

    AppScope& m_scope;
    Actions m_actions;
    SaleDetailController* m_controller;
    bool m_shown = false;
    bool m_started = false;
    bool m_wide = false;
    bool m_printRunning = false;
    bool m_dialogPrintRunning = false;
    bool m_shareRunning = false;
    AppTitleBar* m_titleBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_detail = nullptr;
};

} // namespace quorvane
