/*
 * Builds the text of a socket failure from an error code and the failing step, taking errno when
 * no code is given.
 */
#include "ESocketException.h"

#include <cerrno>

ESocketException::ESocketException(const std::string& context) : ESocketException(context, errno) {}

ESocketException::ESocketException(const std::string& context, int errorCode)
    : m_errorCode(errorCode),
      m_message("Socket error " + std::to_string(errorCode) + "\nFrom " + context) {}

ESocketException::~ESocketException() = default;
