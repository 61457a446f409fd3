/*
 * Runs the work behind the public menu page as coroutines: asking the server for the page's state,
 * publishing, taking it offline and previewing it. Each one takes the business at its start,
 * awaits its steps, stores the outcome in members and emits changed() so that the view reads them
 * again. A single busy flag turns away an operation while another one runs. The object can be
 * deleted during a wait, so a QPointer is tested after it before a member is touched.
 */
#include "features/restaurant/public_menu/presentation/restaurant_public_menu_controller.h"

#include "core/state/watched_future.h"
#include "core/sync/sync_service.h"
#include "core/utils/sync_codes.h"
#include "features/categories/domain/category_repository.h"
#include "features/products/domain/product_repository.h"
#include "features/restaurant/public_menu/data/restaurant_public_menu_api.h"
#include "features/restaurant/public_menu/domain/public_menu_body.h"
#include "platform/preference_store.h"

#include <QPointer>

#include <stdexcept>

namespace quorvane {

namespace {

QString failureText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The pairing code to send, empty when there is none. The placeholder that
// every business without online sync holds counts as none: a page published
// under it would be shared by all of them.
QString trimmedCode(const std::optional<BusinessEntity>& business) {
    // This test has to come first, since syncCode is dereferenced on the next line.
    if (!business || isPlaceholderOrMissingSyncCode(business->syncCode)) return QString();
    return business->syncCode->trimmed();
}

} // namespace

// Business "b7" gives "restaurant_public_menu_notice_v1_b7". A changed prefix would bring the
// notice back for businesses that have already seen it.
QString publicMenuNoticeKey(const QString& businessId) {
    return QStringLiteral("restaurant_public_menu_notice_v1_") + businessId;
}

RestaurantPublicMenuController::RestaurantPublicMenuController(Dependencies dependencies,
                                                               AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(std::move(texts)) {}

void RestaurantPublicMenuController::selectTheme(const QString& theme) {
    if (theme == m_theme) return;
    m_theme = theme;
    emit changed();
}

// Emits even when the flag keeps its value. The operations set m_status or m_error beforehand and
// rely on this signal to have them shown.
void RestaurantPublicMenuController::setBusy(bool busy) {
    m_busy = busy;
    emit changed();
}

QCoro::Task<void> RestaurantPublicMenuController::showNoticeOnce(QString businessId) {
    const QString key = publicMenuNoticeKey(businessId);
    try {
        if (m_deps.preferences->getBool(key).value_or(false)) co_return;
    } catch (const PreferenceTypeError&) {
        // Another kind of value under our key: show the notice again.
    }
    QPointer self(this);
    if (m_deps.showNotice) {
        QCoro::Task<void> showing = m_deps.showNotice();
        co_await showing;
    }
    if (!self) co_return;
    // Stored after the notice has closed, so a controller deleted while it was open leaves the
    // flag unset and the notice comes again.
    m_deps.preferences->setBool(key, true);
}

// Does not set m_loading again, so a refresh keeps the current content on screen until the answer
// is in. Without a pairing code the server is not asked, and the result is neither a status nor an
// error.
QCoro::Task<void> RestaurantPublicMenuController::load() {
    QPointer self(this);
    const std::optional<BusinessEntity> business = m_deps.business();
    if (!business) {
        m_loading = false;
        m_error = m_texts.noBusinessSelected();
        emit changed();
        co_return;
    }
    try {
        QCoro::Task<void> noticing = showNoticeOnce(business->id);
        co_await noticing;
    } catch (const std::exception&) {
        // A flag that cannot be stored only means the notice comes again.
    }
    if (!self) co_return;

    std::optional<RestaurantPublicMenuStatus> status;
    std::optional<QString> failure;
    const QString code = trimmedCode(business);
    if (!code.isEmpty()) {
        try {
            QCoro::Task<std::optional<RestaurantPublicMenuStatus>> asking = m_deps.api().fetchStatus(code);
            status = co_await asking;
        } catch (const std::exception& error) {
            failure = failureText(error);
        }
    }
    if (!self) co_return;
    m_loading = false;
    m_status = status;
    // The published design replaces a choice not yet published. Without a status the current
    // choice stays.
    if (status) m_theme = status->theme;
    m_error = failure;
    emit changed();
}

QCoro::Task<std::pair<QList<CategoryEntity>, QList<ProductEntity>>>
RestaurantPublicMenuController::readMenu(QString businessId) {
    // Both reads are started before the first wait, so they can overlap. After that wait no member
    // is used, which is why there is no QPointer here.
    QFuture<QList<CategoryEntity>> categoryRead = m_deps.categories()->listByBusiness(businessId);
    QFuture<QList<ProductEntity>> productRead = m_deps.products()->listMenuByBusiness(businessId);
    QCoro::Task<QList<CategoryEntity>> categoriesRead = watched(categoryRead);
    QList<CategoryEntity> categories = co_await categoriesRead;
    QCoro::Task<QList<ProductEntity>> productsRead = watched(productRead);
    QList<ProductEntity> products = co_await productsRead;
    co_return std::pair{std::move(categories), std::move(products)};
}

QCoro::Task<void> RestaurantPublicMenuController::publish() {
    if (m_busy) co_return;
    const std::optional<BusinessEntity> business = m_deps.business();
    if (!business) co_return;
    const QString code = trimmedCode(business);
    if (code.isEmpty()) {
        emit notice(AppSnackKind::warning, m_texts.publicMenuNeedsCloudSync());
        co_return;
    }
    QPointer self(this);
    m_error.reset();
    // There is no wait between the busy test at the top and this line, so a second click cannot
    // get in between.
    setBusy(true);
    try {
        // The page shows what the server holds, so local changes go up first.
        QCoro::Task<void> syncing = m_deps.sync().runOnce();
        co_await syncing;
        if (!self) co_return;
        QCoro::Task<std::pair<QList<CategoryEntity>, QList<ProductEntity>>> reading = readMenu(business->id);
        const auto [categories, products] = co_await reading;
        if (!self) co_return;
        if (products.isEmpty()) {
            emit notice(AppSnackKind::warning, m_texts.publicMenuNeedsItems());
        } else {
            const QByteArray body = publicMenuBody(*business, categories, products);
            // m_theme is read here, after the sync and the catalogue read, so a design picked
            // while those ran is the one sent.
            QCoro::Task<RestaurantPublicMenuStatus> sending = m_deps.api().publish(body, code, m_theme);
            const RestaurantPublicMenuStatus status = co_await sending;
            if (!self) co_return;
            m_status = status;
            emit notice(AppSnackKind::success, m_texts.publicMenuPublished());
        }
    } catch (const std::exception& error) {
        // An exception can also arrive from a wait during which the controller was deleted.
        if (!self) co_return;
        m_error = failureText(error);
        emit notice(AppSnackKind::error, m_texts.publicMenuPublishFailed(*m_error));
    }
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> RestaurantPublicMenuController::unpublish() {
    if (m_busy) co_return;
    const QString code = trimmedCode(m_deps.business());
    if (code.isEmpty()) co_return;
    QPointer self(this);
    bool confirmed = true;
    if (m_deps.confirmUnpublish) {
        QCoro::Task<bool> asking = m_deps.confirmUnpublish();
        confirmed = co_await asking;
    }
    if (!self || !confirmed) co_return;
    setBusy(true);
    try {
        QCoro::Task<void> sending = m_deps.api().unpublish(code);
        co_await sending;
        if (!self) co_return;
        // The known status is turned offline locally, without asking the server again. The
        // changed() of setBusy(false) below shows it.
        if (m_status) m_status = m_status->offline();
        emit notice(AppSnackKind::success, m_texts.publicMenuUnpublished());
    } catch (const std::exception& error) {
        if (!self) co_return;
        emit notice(AppSnackKind::error, m_texts.publicMenuPublishFailed(failureText(error)));
    }
    if (!self) co_return;
    setBusy(false);
}

// Needs a business but no pairing code, so a menu can be looked at before online sync is set up.
QCoro::Task<void> RestaurantPublicMenuController::preview() {
    if (m_busy) co_return;
    const std::optional<BusinessEntity> business = m_deps.business();
    if (!business) co_return;
    QPointer self(this);
    setBusy(true);
    try {
        QCoro::Task<std::pair<QList<CategoryEntity>, QList<ProductEntity>>> reading = readMenu(business->id);
        auto [categories, products] = co_await reading;
        if (!self) co_return;
        if (products.isEmpty()) {
            emit notice(AppSnackKind::warning, m_texts.publicMenuNeedsItems());
        } else if (m_deps.showPreview) {
            // Awaited until the sheet closes, so the controller stays busy and refuses to publish
            // for as long as the preview is open.
            QCoro::Task<void> showing = m_deps.showPreview(PublicMenuPreview{
                business->name, business->currency, m_theme, std::move(categories), std::move(products)});
            co_await showing;
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        emit notice(AppSnackKind::error, m_texts.publicMenuPreviewFailed(failureText(error)));
    }
    if (!self) co_return;
    setBusy(false);
}

} // namespace quorvane

#include "moc_restaurant_public_menu_controller.cpp"
