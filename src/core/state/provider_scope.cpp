#include "core/state/provider_scope.h"

#include <QVBoxLayout>

namespace quorvane {

ProviderScope::ProviderScope(std::unique_ptr<AppScope> scope, const ChildFactory& child, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("providerScope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_child = child(*m_scope, this);
    layout->addWidget(m_child);
}

ProviderScope::~ProviderScope() {
    // The child reads the scope while it is torn down, so it goes first.
    delete m_child;
    m_child = nullptr;
}

} // namespace quorvane

#include "moc_provider_scope.cpp"
