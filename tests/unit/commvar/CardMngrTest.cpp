// The adapter model: three fixed entries, and ownership of the cards it holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CardMngr.h"

namespace {

// Reports its own destruction through a flag held by reference, so the flag has to outlive the
// card.
class WatchedCard : public CCard {
public:
    WatchedCard(const std::string& name, bool& deleted) : CCard(name), deleted_(deleted) {}
    ~WatchedCard() override { deleted_ = true; }

private:
    bool& deleted_;
};

}  // namespace

TEST(CardMngr, HoldsThreeNamedCardsUnderTheirKeys) {
    CCardMngr cards;

    EXPECT_EQ(cards.Count(), 3);
    EXPECT_EQ(cards.Current(), "");
    for (int i = 0; i < 3; ++i) {
        // The lookup key and the display name differ: "Card 0" finds the card named "Tarvelo
        // Utility #0".
        const CCard* card = cards.Find("Card " + std::to_string(i));
        ASSERT_NE(card, nullptr) << i;
        EXPECT_EQ(card->Name(), "Tarvelo Utility #" + std::to_string(i));
        EXPECT_EQ(card->SecondText(), "");
        EXPECT_EQ(card->ThirdText(), "");
    }
    EXPECT_EQ(cards.Find("Card 3"), nullptr);
}

TEST(CardMngr, RemoveDeletesOnlyAStoredCard) {
    CCardMngr cards;
    bool deleted = false;
    cards.Add("Card 9", std::make_unique<WatchedCard>("extra", deleted));

    // An absent key changes nothing: the count stays at 4, the three fixed cards plus the added
    // one.
    cards.Remove("Card 10");
    EXPECT_EQ(cards.Count(), 4);
    EXPECT_FALSE(deleted);

    cards.Remove("Card 9");
    EXPECT_EQ(cards.Count(), 3);
    EXPECT_TRUE(deleted);
}

TEST(CardMngr, ReplacedAndRemainingCardsAreDeleted) {
    // Declared outside the block so that the destructor run by the manager's end writes to a live
    // variable that can still be read afterwards.
    bool replacedDeleted = false, remainingDeleted = false;
    {
        CCardMngr cards;
        // "Card 1" is already taken by a fixed card, so both calls replace an entry and the count
        // stays at 3.
        cards.Add("Card 1", std::make_unique<WatchedCard>("first", replacedDeleted));
        cards.Add("Card 1", std::make_unique<WatchedCard>("second", remainingDeleted));
        EXPECT_TRUE(replacedDeleted) << "the card it replaced is not leaked";
        EXPECT_EQ(cards.Find("Card 1")->Name(), "second");
        EXPECT_EQ(cards.Count(), 3);
    }
    EXPECT_TRUE(remainingDeleted);
}
