/*
 * Builds the one database-layer exception from a DbCode value, message text and engine code.
 */
#include "db/DbError.h"

// The message goes to std::runtime_error as UTF-8 so what() returns it, and is also kept as a
// QString for message().
DbError::DbError(int code, const QString &message, int engineCode)
    : std::runtime_error(message.toStdString()), m_code(code), m_engineCode(engineCode), m_message(message)
{
}
