/*
 * Keeps the message and a UTF-8 copy that what() points into.
 */
#include "core/utils/data_exceptions.h"

namespace quorvane {

DataException::DataException(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8()) {}

} // namespace quorvane
