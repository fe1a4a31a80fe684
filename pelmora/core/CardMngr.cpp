/*
 * Fills a map with three cards, from "Card 0" named "Tarvelo Utility #0" to "Card 2" named
 * "Tarvelo Utility #2", and owns them through unique pointers, so replacing or erasing an entry
 * deletes its card.
 */
#include "CardMngr.h"

#include "TextConversions.h"

CCardMngr::CCardMngr() {
    for (int i = 0; i < kCardCount; ++i) {
        auto card = std::make_unique<CCard>(FormatString("Tarvelo Utility #%d", i));
        Add(FormatString("Card %d", i), std::move(card));
    }
}

CCardMngr::~CCardMngr() {
    while (!m_cards.empty()) {
        Remove(m_cards.begin()->first);
    }
}

void CCardMngr::Add(const std::string& key, std::unique_ptr<CCard> card) {
    m_cards[key] = std::move(card);
}

void CCardMngr::Remove(const std::string& key) {
    m_cards.erase(key);
}

const CCard* CCardMngr::Find(const std::string& key) const {
    auto found = m_cards.find(key);
    return found != m_cards.end() ? found->second.get() : nullptr;
}
