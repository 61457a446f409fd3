#pragma once

#include "core/state/app_scope.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace quorvane {

// Root widget that owns the provider scope for as long as the interface
// lives; its one child is built from the scope.
class ProviderScope : public QWidget {
    Q_OBJECT
public:
    using ChildFactory = std::function<QWidget*(AppScope& scope, QWidget* parent)>;

    ProviderScope(std::unique_ptr<AppScope> scope, const ChildFactory& child, QWidget* parent = nullptr);
    ~ProviderScope() override;

    AppScope& scope() const { return *m_scope; }
    QWidget* child() const { return m_child; }

private:
    std::unique_ptr<AppScope> m_scope;
    QWidget* m_child = nullptr;
};

} // namespace quorvane
