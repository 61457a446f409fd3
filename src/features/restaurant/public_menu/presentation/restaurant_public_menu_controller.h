#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/business/domain/business_entity.h"
#include "features/categories/domain/category_entity.h"
#include "features/products/domain/product_entity.h"
#include "features/restaurant/public_menu/domain/restaurant_public_menu_status.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class CategoryRepository;
class PreferenceStore;
class ProductRepository;
class RestaurantPublicMenuApi;
class SyncService;

// What the local preview lays out: nothing of it goes to the server.
struct PublicMenuPreview {
    QString businessName;
    QString currency;
    QString theme;
    QList<CategoryEntity> categories;
    QList<ProductEntity> products; // the available ones, in the order read
};

// The preference that remembers the privacy notice was shown for a business.
QString publicMenuNoticeKey(const QString& businessId);

// The public menu page of the effective business: its state on the server,
// the design to publish, and publishing, taking offline and previewing it.
// Publish, unpublish and preview never overlap; the theme stays selectable.
class RestaurantPublicMenuController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::optional<BusinessEntity>()> business;
        std::function<std::shared_ptr<CategoryRepository>()> categories;
        std::function<std::shared_ptr<ProductRepository>()> products;
        std::function<SyncService&()> sync;
        std::function<RestaurantPublicMenuApi&()> api;
        PreferenceStore* preferences = nullptr;
        // The privacy notice, until the user closes it.
        std::function<QCoro::Task<void>()> showNotice;
        // Whether the user confirms taking the page offline.
        std::function<QCoro::Task<bool>()> confirmUnpublish;
        // The preview sheet, until it is closed.
        std::function<QCoro::Task<void>(PublicMenuPreview)> showPreview;
    };

    RestaurantPublicMenuController(Dependencies dependencies, AppLocalizations texts,
                                   QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_error; }
    const QString& selectedTheme() const { return m_theme; }
    const std::optional<RestaurantPublicMenuStatus>& status() const { return m_status; }
    bool isPublished() const { return m_status && m_status->published; }

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    void selectTheme(const QString& theme);

    // The first load and every refresh; the notice comes first, once per business.
    QCoro::Task<void> load();
    QCoro::Task<void> publish();
    QCoro::Task<void> unpublish();
    QCoro::Task<void> preview();

signals:
    void changed();
    void notice(AppSnackKind kind, const QString& message);

private:
    QCoro::Task<void> showNoticeOnce(QString businessId);
    // The business's categories and its available products, read together.
    QCoro::Task<std::pair<QList<CategoryEntity>, QList<ProductEntity>>> readMenu(QString businessId);
    void setBusy(bool busy);

    Dependencies m_deps;
    AppLocalizations m_texts;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    QString m_theme = QStringLiteral("harvest");
    std::optional<RestaurantPublicMenuStatus> m_status;
};

} // namespace quorvane
