#pragma once
// "Connect to Hidden Network…": a network no scan lists is reached by typing its name, then
// its security in the security prompt (WPA2/WPA3 offered first), and connected as a row of the
// available-networks window is.
#include <QString>
#include <string>

class CPelmoraApp;
class QWidget;

class HiddenNetworkPrompt {
public:
    static constexpr const char* kTitle = "Connect to Hidden Network";
    static constexpr const char* kLabel = "Network Name (SSID):";

    // Asks for the name, then connects to it.
    static void Run(CPelmoraApp& app, QWidget* parent);
    // The security prompt for `netName`, then the connect; false when the name is not valid
    // (message 112) or the prompt was cancelled.
    static bool ConnectTo(CPelmoraApp& app, const std::string& netName, QWidget* parent);
};
