/*
 * Shows the camera above the last scanned product, the running count and a button that hands the
 * tally over. Detections go from the scanner straight to the controller, whose change signal makes
 * the screen read its totals again; its error and warning signals become snack bars. The scanner's
 * own state changes only touch the torch button. Both ways out, back and add, end in the same
 * close step, which reports to the callback once.
 */
#include "features/restaurant/presentation/order_items_barcode_scan_screen.h"

#include "core/state/clock.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"
#include "platform/platform_registry.h"
#include "shared/widgets/camera_scanner_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Holds the camera at 1.6 : 1, as wide as the page allows and as tall as the
// space left over the tally and the add button.
class CameraFrame : public QWidget {
public:
    CameraFrame(CameraScannerView* view, QWidget* parent)
        : QWidget(parent)
        , m_view(view) {
        // The view moves into this frame and sits in no layout, so resizeEvent alone places it.
        view->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Both hints keep the 1.6 shape: 480 / 300 and 160 / 100.
    QSize sizeHint() const override { return {480, 300}; }
    QSize minimumSizeHint() const override { return {160, 100}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const double ratio = m_view->aspectRatio();
        // The tighter side decides. At 400 x 200 the height allows 320, so the view is 320 x 200
        // with 40 free on each side. At 320 x 400 the width decides, giving 320 x 200 at the top
        // with the rest left empty below.
        const int across = std::min(width(), int(height() * ratio));
        m_view->setGeometry((width() - across) / 2, 0, across, int(std::lround(across / ratio)));
    }

private:
    CameraScannerView* m_view;
};

QLabel* scanLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Product names are data, so a name holding markup characters has to show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

// The business, products and selection go on to the controller and are not kept here, so the
// selection counted against stock stays as it was on opening. The controller is a child of the
// screen and goes with it.
OrderItemsBarcodeScanScreen::OrderItemsBarcodeScanScreen(BusinessEntity business,
                                                         QList<ProductEntity> products,
                                                         QHash<QString, qint64> selection, Clock& clock,
                                                         OnClosed onClosed, QWidget* parent)
    : AppScreen(parent)
    , m_onClosed(std::move(onClosed))
    , m_scanner(PlatformRegistry::instance().cameraScanner().createController())
    , m_controller(new OrderItemsBarcodeScanController(
          std::move(business), std::move(products), std::move(selection), clock,
          PlatformRegistry::instance().haptics(), textsFor(parent), this)) {
    setObjectName(QStringLiteral("orderItemsBarcodeScanScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleBar = new AppTitleBar(QStringLiteral("orderScan"), AppTitleBar::Back::shown, this);
    // An empty result tells the callback that the user left without adding, whatever was scanned
    // so far.
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] { close(std::nullopt); });
    m_torch = new AppIconButton(AppIconKind::flashOff);
    m_torch->setObjectName(QStringLiteral("orderScanTorch"));
    connect(m_torch, &QAbstractButton::clicked, this, [this] { m_scanner->toggleTorch(); });
    m_titleBar->addAction(m_torch);
    column->addWidget(m_titleBar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
    body->setSpacing(AppSpacing::md);
    m_camera = new CameraScannerView(m_scanner.get(), this);
    m_camera->setCornerRadius(16);
    m_camera->setAspectRatio(1.6);
    // Spare height is shared 3 to 1 between the camera and the stretch above the add button.
    body->addWidget(new CameraFrame(m_camera, this), 3);
    m_icon = new AppIconView(
        AppIconKind::barcodeScanner, 56,
        [this](const AppThemeData& t) {
            // Asks the controller at each call instead of capturing a colour, so the icon can
            // follow both the theme and the first accepted scan.
            return m_controller->lastAdded() ? t.colors.primary : t.colors.onSurfaceVariant;
        },
        this);
    body->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_name = scanLabel(QStringLiteral("orderScanLastProduct"), this);
    body->addWidget(m_name);
    m_count = scanLabel(QStringLiteral("orderScanCount"), this);
    body->addWidget(m_count);
    body->addStretch(1);
    m_add = new AppButton(QString(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("orderScanAdd"));
    m_add->setMinimumHeight(52);
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // Mirrors the enabled state set in sync, so an empty tally is never handed over as a
        // result.
        if (m_controller->total() > 0) close(m_controller->tally());
    });
    body->addWidget(m_add);
    column->addLayout(body, 1);

    connect(m_scanner.get(), &CameraScannerController::detected, m_controller,
            &OrderItemsBarcodeScanController::onDetect);
    connect(m_scanner.get(), &CameraScannerController::stateChanged, this,
            &OrderItemsBarcodeScanScreen::syncTorch);
    connect(m_controller, &OrderItemsBarcodeScanController::changed, this,
            &OrderItemsBarcodeScanScreen::sync);
    connect(m_controller, &OrderItemsBarcodeScanController::errorMessage, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });
    connect(m_controller, &OrderItemsBarcodeScanController::warningMessage, this,
            [this](const QString& message) { AppSnackBar::warning(this, message); });
    screenReady();
}

OrderItemsBarcodeScanScreen::~OrderItemsBarcodeScanScreen() = default;

void OrderItemsBarcodeScanScreen::close(std::optional<ScanTally> result) {
    // The callback may run only once, so a second back or add press after the first does nothing.
    if (m_closed) return;
    m_closed = true;
    // The scanner stops before the callback gets the result. The screen neither hides nor deletes
    // itself here; that is left to the callback.
    m_scanner->stop();
    if (m_onClosed) m_onClosed(std::move(result));
}

void OrderItemsBarcodeScanScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // The controller builds its own messages, so it needs the new texts too, or later scan errors
    // would stay in the old language.
    m_controller->setTexts(texts);
    m_titleBar->setTitle(texts.scanBarcode());
    m_torch->setLabel(texts.torch());
    sync();
}

void OrderItemsBarcodeScanScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_name, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_count, theme.text(AppTextStyle::titleMedium), theme.colors.primary);
    // The icon is made with a theme colour, so it has to be made anew when the theme changes.
    m_add->setIcon(appIcon(AppIconKind::check, theme.filledButton.foreground));
    syncTorch();
}

// Rebuilds everything that depends on the tally from the controller's current state, so it can run
// at any time and in any order with other updates. Before the first accepted scan it shows the
// prompt, hides the count and disables the add button.
void OrderItemsBarcodeScanScreen::sync() {
    const AppLocalizations texts = textsFor(this);
    const qint64 total = m_controller->total();
    const auto& last = m_controller->lastAdded();
    m_icon->setKind(last ? AppIconKind::checkCircle : AppIconKind::barcodeScanner);
    m_name->setText(last ? last->name : texts.scanABarcode());
    // The total counts units, not products: two scans of one product and one of another show 3.
    m_count->setText(texts.itemCountLabel(int(total)));
    m_count->setVisible(total > 0);
    m_add->setText(texts.addSelectedItems(int(total)));
    m_add->setEnabled(total > 0);
}

void OrderItemsBarcodeScanScreen::syncTorch() {
    const TorchState state = m_scanner->torchState();
    m_torch->setKind(torchShowsOn(state) ? AppIconKind::flashOn : AppIconKind::flashOff);
    // Without a usable torch the button stays in the title bar but cannot be pressed.
    m_torch->setEnabled(state != TorchState::unavailable);
}

} // namespace quorvane

#include "moc_order_items_barcode_scan_screen.cpp"
