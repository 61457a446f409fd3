#include "app.h"

#include "core/state/app_scope.h"

#include <QVBoxLayout>

namespace quorvane {

QuorvaneApp::QuorvaneApp(AppScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("quorvaneApp"));
    new QVBoxLayout(this);
}

void QuorvaneApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    window()->setWindowTitle(m_scope.appConfigProvider().appName);
}

} // namespace quorvane
