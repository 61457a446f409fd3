#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/inventory/domain/stock_adjustment_repository.h"
#include "features/products/domain/product_entity.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// A typed quantity: whole units above 0 that fit a signed 64-bit number.
// Leading zeros are fine ("007" is 7); anything else is no quantity.
std::optional<qint64> parseStockQuantity(const QString& text);

// What the page shows of an offered product: a year's catalogue copied as
// whole records cost the page most of its opening.
struct StockChoice {
    QString id;
    QString name;
    qint64 stockQty = 0;
    bool operator==(const StockChoice&) const = default;
};

// The state and the submission of the manual stock adjustment page: products
// chosen in order, one quantity each, a direction, a reason and a note.
class StockAdjustmentController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<StockAdjustmentRepository>()> repository;
        std::function<std::optional<StaffEntity>()> currentStaff;
    };

    StockAdjustmentController(Dependencies dependencies, AppLocalizations texts, QObject* parent = nullptr);

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    // The business in use; the selection carries over to another one.
    void setBusinessId(const QString& businessId);
    const QString& businessId() const { return m_businessId; }
    // Only a signed-in administrator or manager of the business may adjust.
    bool mayAdjust() const;

    // The business's loaded products; those that track stock and are no
    // service are offered, by name.
    void setProducts(const ProductList& products);
    const QList<StockChoice>& offeredProducts() const { return m_offered; }
    // Goes up with every setProducts(): a view compares it instead of the
    // whole list, which holds a year's catalogue.
    int offeredRevision() const { return m_offeredRevision; }
    // The offered products whose name holds the search, letter case ignored.
    QList<StockChoice> shownProducts() const;
    static QList<StockChoice> matching(const QList<StockChoice>& products, const QString& query);
    // The selected products that are offered, by name.
    QList<StockChoice> selectedOfferedProducts() const;
    // In the order they were chosen; ids no longer offered stay.
    const QStringList& selectedIds() const { return m_selected; }

    void setChecked(const QString& productId, bool checked);
    void removeSelected(const QString& productId);
    void clearSelection();
    // What a selector sheet closed with: ids it dropped lose their quantities.
    void replaceSelection(const QStringList& productIds);

    QString quantityText(const QString& productId) const { return m_quantities.value(productId); }
    // Keeps the digits only, as typed or pasted.
    void setQuantityText(const QString& productId, const QString& text);

    bool stockIn() const { return m_stockIn; }
    // A real change of direction clears the reason: the two lists share no code.
    void setStockIn(bool stockIn);
    QStringList reasonOptions() const;
    const std::optional<QString>& reason() const { return m_reason; }
    void setReason(const std::optional<QString>& code);

    const QString& note() const { return m_note; }
    void setNote(const QString& note) { m_note = note; }
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    bool isBusy() const { return m_busy; }

    // Checks everything, then stores every selected product in one
    // transaction. True when stored; otherwise a notice says why and nothing
    // was stored.
    QCoro::Task<bool> submit();

signals:
    void changed();
    void notice(AppSnackKind kind, const QString& message);

private:
    void setBusy(bool busy);
    void warn(const QString& message);

    Dependencies m_deps;
    AppLocalizations m_texts;
    QString m_businessId;
    // The list the offer was made from, held so the same list again is known.
    ProductList m_source;
    QList<StockChoice> m_offered;
    int m_offeredRevision = 0;
    QStringList m_selected;
    QHash<QString, QString> m_quantities;
    bool m_stockIn = true;
    std::optional<QString> m_reason;
    QString m_note;
    QString m_search;
    bool m_busy = false;
};

} // namespace quorvane
