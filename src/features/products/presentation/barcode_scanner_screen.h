#pragma once

#include "core/widgets/app_screen.h"
#include "platform/camera_scanner.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quorvane {

class AppIconButton;
class CameraScannerView;

// A camera page over the whole window that reads one barcode or QR code and
// closes with its text; the cross or Escape closes it with none.
class BarcodeScannerScreen : public AppScreenHooks<QDialog> {
    Q_OBJECT
public:
    explicit BarcodeScannerScreen(QWidget* parent = nullptr);
    ~BarcodeScannerScreen() override;

    CameraScannerController& scanner() const { return *m_scanner; }
    // The text it closed with, none when cancelled or still open.
    const std::optional<QString>& result() const { return m_result; }

    // Each detection of the camera.
    void onDetect(const BarcodeCapture& capture);
    // Every way of closing ends here: it answers once and frees the camera.
    void done(int result) override;

signals:
    // Once, when it closes: the text, or none.
    void answered(std::optional<QString> code);

protected:
    void retranslate() override;
    void restyle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitWindow();

    std::unique_ptr<CameraScannerController> m_scanner;
    bool m_answered = false;
    std::optional<QString> m_result;
    QWidget* m_bar;
    AppIconButton* m_close;
    QLabel* m_title;
    CameraScannerView* m_view;
    QLabel* m_hint;
};

// Opens the scanner over the window of `context`; `onClosed` gets the text,
// or none, unless `context` went away meanwhile.
BarcodeScannerScreen* openBarcodeScanner(QWidget* context,
                                         std::function<void(std::optional<QString>)> onClosed);
// The same, awaited.
QCoro::Task<std::optional<QString>> openBarcodeScanner(QWidget* context);

} // namespace quorvane
