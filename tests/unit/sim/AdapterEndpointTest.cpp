// The NAME.info an endpoint writes: a description and a driver name from outside (a kernel's
// interface name may hold an escape and a line break) stay on their own lines, shown escaped.
#include <gtest/gtest.h>

#include <string>

#include "AdapterEndpoint.h"
#include "FaultPlan.h"
#include "ManualClock.h"
#include "TestSupport.h"

namespace {

// Refuses every request: only the registration is looked at here.
class RefusingModel : public sim::DriverModel {
public:
    bool handleOidRequest(uint8_t*) override { return false; }
    bool readTrace(uint8_t*, size_t, size_t&) override { return false; }
};

TEST(AdapterEndpoint, InfoFieldsFromOutsideStayOnTheirLinesWithoutControlBytes) {
    testsupport::TempDir directory;
    RefusingModel model;
    sim::FaultPlan faults;
    sim::ManualClock clock;
    const sim::AdapterInfo info{"Linux wireless card wl\x1B]0;x\x07\nInjected\xE2\x80\xAE",
                                "drv\r\nSecond"};
    sim::AdapterEndpoint endpoint(directory.path(), "Card0", info, model, faults, clock);
    ASSERT_TRUE(endpoint.plugIn());

    std::string text = testsupport::readFile(directory.file("Card0.info"));
    EXPECT_EQ(text,
              "Linux wireless card wl\\x1b]0;x\\x07\\x0aInjected\\xe2\\x80\\xae\n"
              "drv\\x0d\\x0aSecond\n");
    endpoint.unplug();
}

}  // namespace
