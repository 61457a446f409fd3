/*
 * Turns the raw texts and switches of the form into a stored product. save() checks the staff
 * right and the price texts, builds the product from the input, and only then awaits the
 * repositories: first the categories, then the write. m_saving spans the awaited part and is
 * announced through setSaving(), so a second save cannot start meanwhile. Refusals and failures
 * come back as a notice signal, and the returned bool tells the caller whether the product was
 * stored.
 */
#include "features/products/presentation/product_form_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/clock.h"
#include "features/categories/domain/category_repository.h"
#include "features/products/domain/product_repository.h"
#include "features/staff/domain/staff_permissions.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

std::optional<QString> optionalText(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

ProductFormController::ProductFormController(Dependencies dependencies, AppLocalizations texts,
                                             QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(std::move(texts)) {}

void ProductFormController::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    emit savingChanged(saving);
}

QCoro::Task<bool> ProductFormController::save(ProductFormInput input, std::optional<ProductEntity> existing) {
    // A second call during a running save returns false and emits no notice.
    if (m_saving) co_return false;
    const std::optional<StaffEntity> staff = m_deps.currentStaff ? m_deps.currentStaff() : std::nullopt;
    if (!staffMay(staff, m_deps.businessId, StaffCapability::manageProducts)) {
        emit notice(AppSnackKind::error, m_texts.saveFailed(m_texts.noPermissionManageProducts()));
        co_return false;
    }
    const std::optional<double> price = parsePrice(input.priceText);
    // The form shows the fields' own errors first; nothing past the bound is stored.
    if (!price || !priceError(input.priceText, m_texts).isEmpty() ||
        !costError(input.costText, m_texts).isEmpty()) {
        emit notice(AppSnackKind::warning, m_texts.enterValidPrice());
        co_return false;
    }
    setSaving(true);
    QPointer self(this);
    const QDateTime now = m_deps.clock.now();

    // An existing product starts from its opened copy, so what the form does not edit, such as
    // createdAt and stockQty, is carried over.
    ProductEntity product = existing.value_or(ProductEntity{});
    if (!existing) {
        product.businessId = m_deps.businessId;
        product.createdAt = now;
        // The opening quantity is not set here; it goes to createWithOpeningStock as its own
        // argument.
        product.stockQty = 0;
    }
    product.name = input.name.trimmed();
    product.description = optionalText(input.description);
    product.price = *price;
    product.costPrice = parseCost(input.costText);
    product.sku = optionalText(input.sku);
    product.barcode = optionalText(input.barcode);
    product.image = input.imagePath ? optionalText(*input.imagePath) : std::nullopt;
    product.isAvailable = input.flags.isAvailable;
    product.isService = input.flags.isService;
    product.tracksStock = input.flags.storedTracksStock();
    product.updatedAt = now;
    const std::optional<QString> userId = staff ? std::optional<QString>(staff->id) : std::nullopt;

    try {
        // A category deleted while the form was open is dropped without a word.
        const auto categoryRepository = m_deps.categories;
        const QList<CategoryEntity> categories =
            co_await categoryRepository->listByBusiness(m_deps.businessId);
        // Start from none and take the chosen id only when the fresh list still has it.
        product.categoryId = std::nullopt;
        for (const CategoryEntity& category : categories)
            if (input.categoryId && category.id == *input.categoryId) product.categoryId = category.id;

        const auto products = m_deps.products;
        if (existing)
            co_await products->update(product);
        else
            co_await products->createWithOpeningStock(product, input.flags.openingStock(), userId);
    } catch (...) {
        // The text is taken first; self is then checked because the controller may have been
        // deleted during an await.
        const QString error = errorText(std::current_exception());
        if (!self) co_return false;
        setSaving(false);
        emit notice(AppSnackKind::error, m_texts.saveFailed(error));
        co_return false;
    }
    // The write is done, so the result is true even when the controller has gone meanwhile.
    if (self) setSaving(false);
    co_return true;
}

} // namespace quorvane

#include "moc_product_form_controller.cpp"
