#pragma once

#include "features/business/domain/business_entity.h"

namespace quorvane::test {

// A business record with an id and a name made from it.
inline BusinessEntity business(const QString& id) {
    BusinessEntity b;
    b.id = id;
    b.name = QStringLiteral("Shop ") + id;
    return b;
}

} // namespace quorvane::test
