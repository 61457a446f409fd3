#include "core/state/app_scope.h"

namespace quorvane {

AppScope::AppScope(AppConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config)) {}

} // namespace quorvane
