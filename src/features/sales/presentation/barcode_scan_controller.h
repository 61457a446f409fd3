#pragma once

#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/state/clock.h"
#include "core/state/live_source.h"
#include "core/state/scheduler.h"
#include "features/business/domain/business_entity.h"
#include "features/products/domain/product_entity.h"
#include "features/sales/presentation/barcode_feedback_sounds.h"
#include "features/sales/presentation/pos_cart.h"
#include "l10n/app_localizations.h"
#include "platform/camera_scanner.h"

#include <QObject>

#include <memory>
#include <optional>

namespace quorvane {

class Audio;
class Haptics;

// What the camera sale page knows and does, without widgets: each code the
// camera reads rings up one unit of its product in the shared cart.
class BarcodeScanController : public QObject {
    Q_OBJECT
public:
    struct Sources {
        Family<QString, ProductList>& products;
        PosCartProvider& cart;
        PosFeedbackPreferencesNotifier& feedback;
        Clock& clock;
        Scheduler& scheduler;
        Audio* audio = nullptr;
        Haptics* haptics = nullptr;
    };

    enum class Body { loading, error, data };

    BarcodeScanController(Sources sources, BusinessEntity business, AppLocalizations texts,
                          QObject* parent = nullptr);
    ~BarcodeScanController() override;

    void setTexts(AppLocalizations texts) { m_texts = texts; }
    const BusinessEntity& business() const { return m_business; }

    Body body() const;
    QString errorText() const;
    void retry();

    // The business's available products, in the list's order.
    const QList<ProductEntity>& availableProducts() const { return m_available; }
    PosCart& cart() const { return *m_cart; }

    // Each detection of the camera.
    void onDetect(const BarcodeCapture& capture);
    // The first available product whose barcode, else SKU, is the code
    // (blanks around either ignored, any letter case).
    std::optional<ProductEntity> findProduct(const QString& code) const;

    // The line buttons.
    bool plusEnabled(const CartLine& line) const;
    void increment(const QString& productId);
    void decrement(const QString& productId);
    void removeLine(const QString& productId);

signals:
    void changed();
    void cartChanged();
    void errorMessage(const QString& message);
    void warningMessage(const QString& message);

private:
    struct LineStock {
        qint64 stock = 0;
        bool limited = true; // a line whose product is gone counts as limited, with none
    };
    LineStock stockOf(const QString& productId) const;
    void feedbackSuccess();
    void feedbackError();

    Sources m_sources;
    BusinessEntity m_business;
    AppLocalizations m_texts;
    std::shared_ptr<PosCart> m_cart;
    Watch<ProductList> m_products;
    QList<ProductEntity> m_available;
    BarcodeFeedbackSounds m_sounds;
    TimerHandle m_errorPulse;
    ScanRepeatFilter m_repeat;
};

} // namespace quorvane
