#pragma once

#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/sales/presentation/barcode_scan_controller.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppIconButton;
class AppScope;
class AppTitleBar;
class CameraScannerView;

// Rings up a sale with the camera: each code read adds one unit to the
// shared cart, listed beside the picture (wide) or under it (narrow) with
// its totals and Checkout.
class BarcodeScanScreen : public AppScreen {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 700;

    struct Actions {
        std::function<void()> back;
        // The sale completion; awaited, so a second press meanwhile is ignored.
        std::function<QCoro::Task<void>(QWidget* context, BusinessEntity business)> checkout;
    };

    BarcodeScanScreen(BarcodeScanController::Sources sources, BusinessEntity business, Actions actions,
                      QWidget* parent = nullptr);
    // The page over the scope's providers and sale completion.
    static BarcodeScanScreen* create(AppScope& scope, BusinessEntity business, std::function<void()> back);
    ~BarcodeScanScreen() override;

    BarcodeScanController& controller() const { return *m_controller; }
    CameraScannerController& scanner() const { return *m_scanner; }
    bool isWide() const { return m_wide; }
    QScrollArea* cartList() const { return m_scroll; }

    // The Checkout button's action.
    QCoro::Task<void> openCheckout();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncBody();
    void syncLayout();
    void syncTorch();
    void rebuildCart();
    void rebuildLines();
    void rebuildTotals();
    void scrollCartToBottom();

    BusinessEntity m_business;
    Actions m_actions;
    std::unique_ptr<CameraScannerController> m_scanner;
    BarcodeScanController* m_controller;
    bool m_wide = true;
    bool m_checkoutRunning = false;
    qsizetype m_seenLines = 0;
    // New lines asked for the end of the list while it could not be seen.
    bool m_scrollPending = false;

    AppTitleBar* m_titleBar;
    AppIconButton* m_torch;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_errorHost;
    QWidget* m_content;
    QBoxLayout* m_columns;
    CameraScannerView* m_camera;
    QWidget* m_hintCard;
    QLabel* m_hintText;
    QWidget* m_cartCard;
    QWidget* m_cartHeader;
    QLabel* m_cartCaption;
    QLabel* m_cartBadge;
    QScrollArea* m_scroll;
    QVBoxLayout* m_linesLayout;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyText;
    QWidget* m_totals;
    QVBoxLayout* m_totalsLayout;
    AppButton* m_checkout;
};

} // namespace quorvane
