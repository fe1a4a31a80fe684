#pragma once
// A second start's request to the running copy: show your window. The running copy may still be
// starting (two starts at once), so the socket is tried again until the deadline; each wait is
// bounded, and nothing blocks past the deadline.
#include <QString>

class ShowWindowRequest {
public:
    static constexpr int kDeadlineMs = 10000;
    static constexpr int kRetryMs = 100;

    // True once the copy listening on `path` answered that its window is shown; false when none
    // answered by the deadline. Needs a QCoreApplication.
    static bool Send(const QString& path, int deadlineMs = kDeadlineMs);
};
