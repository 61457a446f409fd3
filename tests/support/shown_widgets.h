#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace quorvane::test {

// The visible children of root named name (any name when empty): rebuilt
// cards and rows leave their old widgets hidden until deleted.
template <typename T = QWidget>
QList<T*> shown(const QWidget* root, const QString& name = {}) {
    QList<T*> found;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisible()) found << w;
    return found;
}

} // namespace quorvane::test
