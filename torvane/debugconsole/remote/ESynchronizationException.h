#pragma once
// Raised when a synchronisation object cannot be created. The message has two lines: the
// system error code at the moment of the failure, then the failing step.
#include <exception>
#include <string>

class ESynchronizationException : public std::exception {
public:
    // Reads errno now, so build it right after the failing call.
    explicit ESynchronizationException(const std::string& context);
    ESynchronizationException(const std::string& context, int errorCode);
    ~ESynchronizationException() override;

    const char* what() const noexcept override { return m_message.c_str(); }
    int errorCode() const { return m_errorCode; }

private:
    int m_errorCode;
    std::string m_message;
};
