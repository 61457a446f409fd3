#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quorvane {

// Whether the cloud server answers: a GET of "store_config.php" under the base
// address that ends with a 2xx status. A bad address, a refused or silent
// connection, a time-out or any other status gives false; the connection is
// cut as soon as the answer is known.
QCoro::Task<bool> serverReachable(QString baseUrl);

} // namespace quorvane
