#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quorvane {

// One code read in a camera frame. Either value may be missing.
struct ScannedBarcode {
    std::optional<QString> rawValue;
    std::optional<QString> displayValue;
};

// The codes of one camera frame, in the order the reader found them.
struct BarcodeCapture {
    QList<ScannedBarcode> barcodes;
};

enum class TorchState { unavailable, off, on, automatic };

// One page's hold on the camera. The camera runs between start() and stop()
// and stops when the controller is destroyed. Everything is signalled on the
// thread that made the controller.
class CameraScannerController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual TorchState torchState() const = 0;
    virtual void toggleTorch() = 0;
    // Why the camera could not start or stopped; empty while it works.
    virtual QString errorText() const = 0;

signals:
    void detected(const quorvane::BarcodeCapture& capture);
    // Each picture for the live view.
    void frameReady(const QImage& frame);
    // Running, torch or error changed.
    void stateChanged();
};

// Hands out camera controllers, one per scanning page.
class CameraScanner {
public:
    virtual ~CameraScanner() = default;
    virtual std::unique_ptr<CameraScannerController> createController() = 0;
};

// Whether the torch icon shows as lit.
inline bool torchShowsOn(TorchState state) {
    return state == TorchState::on || state == TorchState::automatic;
}

// The text of a read code: its raw value, else its display value.
inline std::optional<QString> codeOf(const ScannedBarcode& barcode) {
    return barcode.rawValue ? barcode.rawValue : barcode.displayValue;
}

// A camera keeps seeing the code it points at: the same code counts again
// only 700 ms after it last counted; another code counts at once.
class ScanRepeatFilter {
public:
    static constexpr qint64 kRepeatMs = 700;

    // True when the code counts; it then becomes the one to compare with.
    bool accept(const QString& code, const QDateTime& now) {
        if (m_time && code == m_code && m_time->msecsTo(now) < kRepeatMs) return false;
        m_code = code;
        m_time = now;
        return true;
    }

private:
    QString m_code;
    std::optional<QDateTime> m_time;
};

} // namespace quorvane

Q_DECLARE_METATYPE(quorvane::BarcodeCapture)
