#pragma once

#include "core/config/app_config.h"

#include <QObject>

namespace quorvane {

// The one provider scope of a run. It is built with the edition's
// configuration, which overrides the retail default.
class AppScope : public QObject {
    Q_OBJECT
public:
    explicit AppScope(AppConfig config = AppConfig::retail(), QObject* parent = nullptr);

    const AppConfig& appConfigProvider() const { return m_config; }

private:
    AppConfig m_config;
};

} // namespace quorvane
