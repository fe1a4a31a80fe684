#pragma once

// The library's module object: its construction starts the core.
class CHalvoxApp {
public:
    CHalvoxApp();
    ~CHalvoxApp() = default;
    CHalvoxApp(const CHalvoxApp&) = delete;
    CHalvoxApp& operator=(const CHalvoxApp&) = delete;
};
