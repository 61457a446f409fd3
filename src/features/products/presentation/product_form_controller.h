#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/products/domain/product_entity.h"
#include "features/products/presentation/product_form_rules.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class CategoryRepository;
class Clock;
class ProductRepository;

// What the form holds when the user saves.
struct ProductFormInput {
    QString name;
    QString description;
    QString priceText;
    QString costText;
    QString sku;
    QString barcode;
    std::optional<QString> categoryId;
    std::optional<QString> imagePath;
    ProductFormFlags flags;
};

// Stores the product form: a new product with its opening stock in one
// write, or the changes to an existing one. Only administrators and managers
// of the business may: prices change here, so the check is in the operation
// and not only in the navigation that led to it.
class ProductFormController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<ProductRepository> products;
        std::shared_ptr<CategoryRepository> categories;
        Clock& clock;
        std::function<std::optional<StaffEntity>()> currentStaff;
        QString businessId;
    };

    ProductFormController(Dependencies dependencies, AppLocalizations texts, QObject* parent = nullptr);

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    bool isSaving() const { return m_saving; }
    // True once stored; otherwise a notice says why. existing is the product
    // as the form opened it, none for a new one.
    QCoro::Task<bool> save(ProductFormInput input, std::optional<ProductEntity> existing);

signals:
    void savingChanged(bool saving);
    void notice(AppSnackKind kind, const QString& message);

private:
    void setSaving(bool saving);

    Dependencies m_deps;
    AppLocalizations m_texts;
    bool m_saving = false;
};

} // namespace quorvane
