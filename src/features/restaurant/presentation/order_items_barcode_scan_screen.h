/*
 * Declares the screen that joins a camera scanner to a controller keeping the scan tally. The
 * result goes out through the callback given to the constructor, not through a return value. Its
 * widgets are held as plain pointers.
 */
#pragma once

#include "core/widgets/app_screen.h"
#include "features/restaurant/presentation/order_items_barcode_scan_controller.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quorvane {

class AppButton;
class AppIconButton;
class AppIconView;
class AppTitleBar;
class CameraScannerView;
class Clock;

// The camera of the add-items screen: counts scanned products and hands the
// tally back with its add button; back hands back nothing.
class OrderItemsBarcodeScanScreen : public AppScreen {
    Q_OBJECT
public:
    using OnClosed = std::function<void(std::optional<ScanTally>)>;

    // The business, products and selection come in by value, so later changes to the caller's own
    // lists do not reach this screen.
    OrderItemsBarcodeScanScreen(BusinessEntity business, QList<ProductEntity> products,
                                QHash<QString, qint64> selection, Clock& clock, OnClosed onClosed,
                                QWidget* parent = nullptr);
    ~OrderItemsBarcodeScanScreen() override;

    OrderItemsBarcodeScanController& controller() const { return *m_controller; }
    // The screen owns the scanner through a unique_ptr, so this reference must not be kept longer
    // than the screen.
    CameraScannerController& scanner() const { return *m_scanner; }

protected:
    void retranslate() override;
    void restyle() override;

private:
    void sync();
    void syncTorch();
    void close(std::optional<ScanTally> result);

    OnClosed m_onClosed;
    std::unique_ptr<CameraScannerController> m_scanner;
    OrderItemsBarcodeScanController* m_controller;
    bool m_closed = false;

    AppTitleBar* m_titleBar;
    AppIconButton* m_torch;
    CameraScannerView* m_camera;
    AppIconView* m_icon;
    QLabel* m_name;
    QLabel* m_count;
    AppButton* m_add;
};

} // namespace quorvane
