/*
 * Formats the error code and failing step once, at construction; the constructor without a code
 * passes the current errno to the other.
 */
#include "ESynchronizationException.h"

#include <cerrno>

ESynchronizationException::ESynchronizationException(const std::string& context)
    : ESynchronizationException(context, errno) {}

ESynchronizationException::ESynchronizationException(const std::string& context, int errorCode)
    : m_errorCode(errorCode),
      m_message("Synchronization error " + std::to_string(errorCode) + "\nFrom " + context) {}

ESynchronizationException::~ESynchronizationException() = default;
