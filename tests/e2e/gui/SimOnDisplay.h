#pragma once
// The fixture of the end-to-end window tests: a private display, the simulated adapter
// "TarveloSim0" in a private adapter folder, and a private home for the programs' files.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XSession.h"

namespace guie2e {

class SimOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XSession::available()) {
            GTEST_SKIP() << "Xvfb, icewm and the X tools are needed";
        }
        x = std::make_unique<XSession>();
        ASSERT_TRUE(x->ready());
        sim = std::make_unique<testsupport::SimProcess>(
            adapters.path(), std::vector<std::string>{}, std::vector<std::string>{"TarveloSim0"},
            std::map<std::string, std::string>{{"W32N50_ADAPTERS", adapters.path()}});
        ASSERT_TRUE(sim->ready());
    }

    // The simulator's control socket.
    std::string control() const { return adapters.file("TarveloSim0.ctl"); }

    bool simLinkedTo(const std::string& ssid) const {
        // The link object's keys come sorted: its SSID, then whether it is up.
        return testsupport::sendControlLine(control(), "state")
                   .find("\"ssid\":\"" + ssid + "\",\"up\":true") != std::string::npos;
    }

    // The user's stored profiles, as the programs keep them under the private home.
    std::string registry() const {
        return testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    }

    // The stored block of the profile for `netName`, or empty.
    std::string profileBlock(const std::string& netName) const {
        std::string text = registry();
        size_t at = text.find("\"NetName\"=\"" + netName + "\"");
        if (at == std::string::npos) {
            return {};
        }
        size_t begin = text.rfind('[', at);
        size_t end = text.find('[', at);
        return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }

    testsupport::TempDir adapters;
    testsupport::TempDir home;
    std::unique_ptr<XSession> x;
    std::unique_ptr<testsupport::SimProcess> sim;
};

}  // namespace guie2e
