/*
 * Lays a frameless camera dialog over its owner's window and answers with the first usable code it
 * reads. A detection passes from m_scanner through onDetect() to accept(), a cancel through
 * reject(), and both end in done(), which stops the camera and emits answered(). m_answered is the
 * guard they share: once it is set, later detections are ignored and closing again sends no second
 * answer. The openBarcodeScanner() functions create the screen, have it deleted after the answer
 * and pass the code on, to a callback or to an awaiting coroutine.
 */
#include "features/products/presentation/barcode_scanner_screen.h"

#include "core/state/next_emission.h"
#include "core/theme/app_camera_colors.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"
#include "platform/platform_registry.h"
#include "shared/widgets/camera_scanner_view.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvane {

BarcodeScannerScreen::BarcodeScannerScreen(QWidget* parent)
    : AppScreenHooks<QDialog>(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_scanner(PlatformRegistry::instance().cameraScanner().createController()) {
    // restyle() selects the screen and its bar by object name, so these names and the selectors
    // there must change together.
    setObjectName(QStringLiteral("barcodeScannerScreen"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("barcodeScannerBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(AppSpacing::sm, 0, AppSpacing::lg, 0);
    m_close = new AppIconButton(AppIconKind::close, m_bar);
    m_close->setObjectName(QStringLiteral("barcodeScannerClose"));
    // The theme is ignored on purpose here: the cross lies on the camera colours, which restyle()
    // also uses whatever the theme is.
    m_close->setColor([](const AppThemeData&) { return AppCameraColors::onCamera; });
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    m_title = new QLabel(m_bar);
    m_title->setObjectName(QStringLiteral("barcodeScannerTitle"));
    m_title->setTextFormat(Qt::PlainText);
    row->addWidget(m_title, 1);
    column->addWidget(m_bar);

    auto* body = new QWidget(this);
    auto* stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    m_view = new CameraScannerView(m_scanner.get(), body);
    stack->addWidget(m_view, 0, 0);
    // The hint shares grid cell 0,0 with the camera view and is created after it, so it is drawn
    // on top of the picture.
    m_hint = new QLabel(body);
    m_hint->setObjectName(QStringLiteral("barcodeScannerHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(24, 24, 24, 24);
    auto* shadow = new QGraphicsDropShadowEffect(m_hint);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(AppCameraColors::textShadow);
    m_hint->setGraphicsEffect(shadow);
    stack->addWidget(m_hint, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    column->addWidget(body, 1);

    connect(m_scanner.get(), &CameraScannerController::detected, this, &BarcodeScannerScreen::onDetect);
    // A separate top-level window does not follow its owner by itself; the filter reports the
    // owner's moves and resizes to fitWindow().
    if (parent) parent->window()->installEventFilter(this);
    fitWindow();
    screenReady();
}

BarcodeScannerScreen::~BarcodeScannerScreen() = default;

// Takes the first barcode whose code is present and not blank. A capture holding no code, then "
// ", then " 4711 ", then "4712" closes with "4711"; a capture with nothing usable leaves the
// camera running for the next one.
void BarcodeScannerScreen::onDetect(const BarcodeCapture& capture) {
    if (m_answered) return;
    for (const ScannedBarcode& barcode : capture.barcodes) {
        const std::optional<QString> code = codeOf(barcode);
        if (!code) continue;
        const QString trimmed = code->trimmed();
        if (trimmed.isEmpty()) continue;
        m_result = trimmed;
        accept();
        return;
    }
}

// m_answered is set before the signal, so a receiver that closes the screen again cannot cause a
// second answer. Any result other than Accepted drops a stored text, and the base call comes last,
// so answered() is emitted before the dialog hides.
void BarcodeScannerScreen::done(int result) {
    if (!m_answered) {
        m_answered = true;
        if (result != QDialog::Accepted) m_result.reset();
        // The camera is free again as soon as the page answers.
        m_scanner->stop();
        emit answered(m_result);
    }
    QDialog::done(result);
}

// This and restyle() use the child widgets without a null check, so neither may run before the
// constructor has created them.
void BarcodeScannerScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(texts.scanBarcode());
    m_hint->setText(texts.pointCameraAtBarcodeOrQr());
    m_close->setLabel(texts.close());
}

void BarcodeScannerScreen::restyle() {
    const AppThemeData& theme = appTheme();
    setStyleSheet(
        QStringLiteral("#barcodeScannerScreen { background: %1; } #barcodeScannerBar { background: %2; }")
            .arg(cssColor(AppCameraColors::background), cssColor(AppCameraColors::titleBar)));
    styleLabel(m_title, theme.text(AppTextStyle::titleLarge), AppCameraColors::onCamera);
    styleLabel(m_hint, theme.text(AppTextStyle::bodyLarge), AppCameraColors::onCamera);
}

bool BarcodeScannerScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) fitWindow();
    return AppScreenHooks<QDialog>::eventFilter(watched, event);
}

// Covers the owner's client area in global coordinates, without its title bar or frame. Without a
// parent there is nothing to cover, and a plain 800 by 600 window is used.
void BarcodeScannerScreen::fitWindow() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) {
        resize(800, 600);
        return;
    }
    setGeometry(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()));
}

BarcodeScannerScreen* openBarcodeScanner(QWidget* context,
                                         std::function<void(std::optional<QString>)> onClosed) {
    auto* screen = new BarcodeScannerScreen(context ? context->window() : nullptr);
    QPointer<QWidget> caller = context;
    QObject::connect(screen, &BarcodeScannerScreen::answered, screen,
                     [screen, caller, onClosed = std::move(onClosed)](std::optional<QString> code) {
                         // The signal is emitted from inside done(), which still has work to do on
                         // the screen, so deletion has to wait for the event loop. A null context
                         // counts as a caller that is gone: the callback is then not called.
                         screen->deleteLater();
                         if (caller && onClosed) onClosed(std::move(code));
                     });
    screen->open();
    return screen;
}

QCoro::Task<std::optional<QString>> openBarcodeScanner(QWidget* context) {
    // The empty callback is tested before it is called, so that connection only deletes the
    // screen; the code itself arrives through the awaited signal.
    BarcodeScannerScreen* screen = openBarcodeScanner(context, {});
    co_return co_await nextEmission(screen, &BarcodeScannerScreen::answered);
}

} // namespace quorvane

#include "moc_barcode_scanner_screen.cpp"
