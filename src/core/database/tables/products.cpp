#include "core/database/tables/products.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(Products)

} // namespace quorvane
