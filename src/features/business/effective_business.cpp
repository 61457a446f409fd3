/*
 * Resolves a selection that may be stale against the current list. The first function settles on
 * an id, and the second turns that id into a copy of the record.
 */
#include "features/business/effective_business.h"

namespace quorvane {

std::optional<QString> effectiveBusinessIdFrom(const AsyncValue<BusinessList>& businesses,
                                               const std::optional<QString>& selectedId) {
    const BusinessList* list = businesses.usableValue();
    if (!list || list->isEmpty()) return std::nullopt;
    if (selectedId) {
        for (const auto& business : *list)
            if (business.id == *selectedId) return business.id;
    }
    // A selection that is no longer listed ends here too: with a and b in the list, selecting c
    // gives a.
    return list->first().id;
}

std::optional<BusinessEntity> effectiveBusinessFrom(const AsyncValue<BusinessList>& businesses,
                                                    const std::optional<QString>& effectiveId) {
    const BusinessList* list = businesses.usableValue();
    if (!list || !effectiveId) return std::nullopt;
    for (const auto& business : *list)
        if (business.id == *effectiveId) return business;
    return std::nullopt;
}

} // namespace quorvane
