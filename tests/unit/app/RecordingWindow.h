/*
 * Takes the place of the main window in tests: calls that would change the screen are counted or
 * appended to public fields in call order, while siteVisible is the answer a test sets to steer
 * the caller. Notices keep just their body.
 */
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
    void SetTrayState(TrayState state) override { states.push_back(state); }
    void ShowLinkNotice(const LinkNotice& notice) override { notices.push_back(notice.body); }

    std::vector<bool> refreshes;
    bool siteVisible = false;
    int siteRefreshes = 0;
    std::vector<std::string> tips;
    std::vector<TrayState> states;
    std::vector<std::string> notices;
};
