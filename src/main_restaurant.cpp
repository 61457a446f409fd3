/*
 * Starts the application through the shared bootstrap with the restaurant configuration.
 */
#include "main_restaurant.h"

#include "bootstrap.h"

namespace quorvane {

void main() {
    bootstrapQuorvane(AppConfig::restaurant());
}

} // namespace quorvane
