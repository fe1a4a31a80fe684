#pragma once
// A socket that another user listens on: bound at `path` by this process (root), then listened
// on by a child that has dropped to that user first, so that a client's SO_PEERCRED names that
// user. It accepts every connection and reports what each sent, so a test can tell that a
// client sent it nothing.
#include <sys/types.h>
#include <string>

#include "OtherUser.h"

namespace testsupport {

class ForeignListener {
public:
    ForeignListener(const std::string& path, const OtherUser& user);
    // Ends the child and removes the socket.
    ~ForeignListener();
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // The child listens as the other user.
    bool ready() const { return m_ready; }
    // Bytes that the clients of every earlier connection sent, once each of those connections
    // has ended; -1 when the child does not report within the time-out.
    long long bytesReceived();

private:
    std::string m_path;
    pid_t m_child = -1;
    int m_reports = -1;  // read end of the pipe the child reports on
    bool m_ready = false;
};

}  // namespace testsupport
