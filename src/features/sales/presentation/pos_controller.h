#pragma once

#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/state/key_burst.h"
#include "core/state/live_source.h"
#include "core/state/scheduler.h"
#include "features/business/domain/business_entity.h"
#include "features/categories/domain/category_entity.h"
#include "features/products/domain/barcode_index.h"
#include "features/products/domain/product_search.h"
#include "features/sales/presentation/barcode_feedback_sounds.h"
#include "features/sales/presentation/pos_cart.h"
#include "l10n/app_localizations.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvane {

class Audio;
class Haptics;

// What the sale screen knows and does, without widgets: the business's
// catalogue narrowed by the search text and the category chips, the
// keyboard-wedge scanner reading the search text, and adding to the cart
// with a tone and a pulse.
class PosController : public QObject {
    Q_OBJECT
public:
    // A full code waits this long for more keys before it counts as scanned:
    // an unknown code may begin with a stocked one, so only Enter or the
    // scanner falling silent ends a code.
    static constexpr std::chrono::milliseconds kWedgeIdle{300};
    // Keys closer than this come from a scanner: the grid follows the text
    // once they pause instead of searching the catalogue at every digit.
    static constexpr std::chrono::milliseconds kScannerKeyGap = KeyBurst::kGap;

    struct Sources {
        Family<QString, std::shared_ptr<const ProductSearch>>& search;
        Family<QString, ProductList>& products; // retried on error
        Family<QString, QList<CategoryEntity>>& categories;
        PosCartProvider& cart;
        PosFeedbackPreferencesNotifier& feedback;
        Scheduler& scheduler;
        Audio* audio = nullptr;
        Haptics* haptics = nullptr;
    };

    enum class Body { noBusiness, loading, error, data };

    PosController(Sources sources, AppLocalizations texts, QObject* parent = nullptr);
    ~PosController() override;

    void setTexts(AppLocalizations texts) { m_texts = texts; }
    const AppLocalizations& texts() const { return m_texts; }

    // The business shown, none without one.
    void setBusiness(const std::optional<BusinessEntity>& business);
    const std::optional<BusinessEntity>& business() const { return m_business; }

    Body body() const;
    QString errorText() const; // the failure's own text
    void retry();

    PosCart& cart() const { return *m_cart; }
    const std::shared_ptr<PosCart>& cartHandle() const { return m_cart; }

    // Every change of the search text; a scanned code goes to the cart.
    // `pressedAt` is the timestamp of the key that changed it, 0 when unknown.
    void setSearchText(const QString& text, quint64 pressedAt = 0);
    const QString& searchText() const { return m_searchText; }
    // Enter in the search field.
    void submitSearch();

    // Categories with at least one available product, by name.
    const QList<CategoryEntity>& listedCategories() const { return m_listed; }
    std::optional<QString> effectiveCategoryId() const;
    void selectCategory(const std::optional<QString>& categoryId);

    // The available products the search and the chips let through, in list order.
    QList<ProductEntity> visibleProducts() const;
    // The same as positions in the held catalogue, without copies.
    const std::shared_ptr<const ProductSearch>& catalogue() const { return m_indexed; }
    const QList<qsizetype>& visibleRows() const;
    // Keys came at scanner speed and the rows have yet to follow them;
    // changed() comes once the keys pause.
    bool rowsPending() const { return m_refilterDue; }
    bool hasAvailableProducts() const { return m_availableCount > 0; }
    // The icon key of a product's category, none when it has none listed.
    std::optional<QString> categoryIconNameOf(const ProductEntity& product) const;
    // Icon keys by category id, of every category of the business.
    const QHash<QString, QString>& categoryIconNames() const { return m_iconNames; }

    // The add handler of a card tap, a scan and Enter.
    void add(const ProductEntity& product);

    bool isRestaurant() const;
    void setRestaurant(bool restaurant);

signals:
    void changed();
    // The search field is to be emptied (after a scan or an Enter that added).
    void searchConsumed();
    void refused(const QString& message);
    // Enter on a text that matches no product.
    void notFound(const QString& message);
    void productAdded();

private:
    void follow();
    void rebuild();
    void refilter() const;
    void indexBarcodes();
    void addScanned(const ProductEntity& product);
    bool addWaitingCode(); // false when its product is gone
    void feedbackSuccess();
    void feedbackError();
    const ProductSearch* search() const;

    Sources m_sources;
    AppLocalizations m_texts;
    std::optional<BusinessEntity> m_business;
    std::shared_ptr<PosCart> m_cart;
    Watch<std::shared_ptr<const ProductSearch>> m_search;
    Watch<QList<CategoryEntity>> m_categories;
    BarcodeFeedbackSounds m_sounds;
    TimerHandle m_errorPulse;
    TimerHandle m_wedgeTimer;
    KeyBurst m_keys;            // the search text's keys, typed or scanned
    bool m_refilterDue = false; // keys came faster than the grid follows
    QString m_wedgeCode;        // the full code waiting for its idle time
    QString m_wedgeProduct;     // its product id
    qsizetype m_wedgeRow = 0;   // and its row in m_indexed
    // The text just used (added or told as unknown), until the field is
    // emptied: Enter on it must not use it again.
    QString m_consumedText;

    QString m_searchText;
    std::optional<QString> m_selectedCategory;
    QList<CategoryEntity> m_listed;
    QHash<QString, QString> m_iconNames; // category id -> icon key
    // Worked out when asked while keys come at scanner speed.
    mutable QList<qsizetype> m_visibleRows;
    // What m_visibleRows answers.
    struct Filtered {
        quint64 offer = 0;
        QString text;
        std::optional<QString> categoryId;
        bool operator==(const Filtered&) const = default;
    };
    mutable std::optional<Filtered> m_filtered;
    mutable std::optional<Filtered> m_unfiltered; // what m_unfilteredRows answers
    mutable QList<qsizetype> m_unfilteredRows;
    qsizetype m_availableCount = 0;
    bool m_summaryStale = true; // the chips follow the catalogue and categories, not each key
    quint64 m_summaryOffer = 0; // the catalogue's offer the summary counted
    bool m_restaurant = false;

    // Trimmed barcodes of available products, for exact lookups.
    std::shared_ptr<const ProductSearch> m_indexed;
    BarcodeIndex m_barcodes;
};

} // namespace quorvane
