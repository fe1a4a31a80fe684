// The program's string table and the message helper that shows its texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringTable.h"
#include "VarFormatters.h"

namespace {

// Texts are looked up by number and compared in full, including the & in 109, and an id without a
// text gives an empty string. The message helper is then run against a recording service, which
// keeps what it was asked to show and returns a preset answer.
TEST(StringTable, EveryIdGivesItsText) {
    const std::pair<int, const char*> table[] = {
        {102, "Profile Configuration"},
        {103, "Save Connection to Profile"},
        {104, "Edit Connection Parameters"},
        {109, "Add to Au&to-Selection"},
        {110, "Please define at least one complete security key."},
        {111, "Invalid Profile name (1-20 characters)."},
        {112, "Invalid Network Name (SSID) (1-32 characters)."},
        {113, "Enter Security Parameters"},
        {114, "Not Connected"},
        {115,
         "An error occured connecting to the driver. Try restarting the application if error "
         "persists."},
        {118, "NetworkView"},
        {119, "AP View"},
        {120, "Could not connect to profile. Verify profile parameters."},
        {121, "Do you want to delete the profile ?"},
        {122, "Could not connect to specified station."},
        {123, "Disabled"},
    };
    for (auto [id, text] : table) {
        EXPECT_EQ(StringTable::Load(id), text) << id;
    }
    // These ids lie below the table, in its gaps and just past its end.
    for (int unknown : {0, 101, 105, 117, 124}) {
        EXPECT_EQ(StringTable::Load(unknown), "") << unknown;
    }
}

class RecordingMessages : public MessageService {
public:
    // Keeps the call in order and answers at once, so no dialog is needed.
    Answer showMessage(const std::string& text, Buttons buttons) override {
        shown.emplace_back(text, buttons);
        return answer;
    }

    std::vector<std::pair<std::string, Buttons>> shown;
    Answer answer = Answer::Ok;
};

TEST(ShowStringMessage, ShowsTheTableTextWithTheButtonsAndPassesTheAnswerBack) {
    RecordingMessages messages;
    // No differs from the default Ok, so a helper that ignored the service's answer would fail.
    messages.answer = MessageService::Answer::No;

    EXPECT_EQ(ShowStringMessage(messages, string_id::kDeleteProfileQuestion,
                                MessageService::Buttons::YesNo),
              MessageService::Answer::No);
    ShowStringMessage(messages, string_id::kDriverConnectError, MessageService::Buttons::Ok);

    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].first, "Do you want to delete the profile ?");
    EXPECT_EQ(messages.shown[0].second, MessageService::Buttons::YesNo);
    // Comparing with id 115 also ties the named constant to its number.
    EXPECT_EQ(messages.shown[1].first, StringTable::Load(115));
    EXPECT_EQ(messages.shown[1].second, MessageService::Buttons::Ok);
}

}  // namespace
