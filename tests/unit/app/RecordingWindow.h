#pragma once
// A main window that remembers what the main tick asked of it.
#include <string>
#include <vector>

#include "MainWindowPort.h"

class RecordingWindow : public MainWindowPort {
public:
    void RefreshPages(bool full) override { refreshes.push_back(full); }
    bool IsSiteWindowVisible() override { return siteVisible; }
    void RefreshSiteWindow() override { ++siteRefreshes; }
    void SetTrayTip(const std::string& tip) override { tips.push_back(tip); }

    std::vector<bool> refreshes;
    bool siteVisible = false;
    int siteRefreshes = 0;
    std::vector<std::string> tips;
};
