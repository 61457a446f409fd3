#pragma once

#include "core/state/async_value.h"
#include "features/business/domain/business_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

using BusinessList = QList<BusinessEntity>;

// The business every screen works on: the selected one while it is in the
// list, else the first of the list. None while the list has no data (its
// first load, a reload after its source was rebuilt), after a failure, or
// when the list is empty. A refresh keeps the previous list as data.
std::optional<QString> effectiveBusinessIdFrom(const AsyncValue<BusinessList>& businesses,
                                               const std::optional<QString>& selectedId);

// The record of the effective business, under the same rule.
std::optional<BusinessEntity> effectiveBusinessFrom(const AsyncValue<BusinessList>& businesses,
                                                    const std::optional<QString>& effectiveId);

} // namespace quorvane
