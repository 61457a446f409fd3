#pragma once

#include <QList>

#include <exception>
#include <functional>

namespace quorvane {

// What a data-access object's live list hands to its subscriber.
template <typename Row>
using RowsCallback = std::function<void(const QList<Row>&)>;
using ErrorCallback = std::function<void(std::exception_ptr)>;

} // namespace quorvane
