/*
 * Starts the application through the shared bootstrap with the retail configuration.
 */
#include "main_retail.h"

#include "bootstrap.h"

namespace quorvane {

void mainRetail() {
    bootstrapQuorvane(AppConfig::retail());
}

} // namespace quorvane
