#pragma once
// Collects what goes to the debug output while it lives, for tests that assert on it.
#include <memory>
#include <string>

namespace testsupport {

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string text() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace testsupport
