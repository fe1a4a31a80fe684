#pragma once
// The adapters the program can manage: a fixed set of three entries. The adapter the program
// talks to is the one the library opens by search.
#include <map>
#include <memory>
#include <string>

#include "Card.h"

class CCardMngr {
public:
    static constexpr int kCardCount = 3;

    CCardMngr();
    virtual ~CCardMngr();
    CCardMngr(const CCardMngr&) = delete;
    CCardMngr& operator=(const CCardMngr&) = delete;

    // Stores the card under the key; a card already stored there is deleted.
    void Add(const std::string& key, std::unique_ptr<CCard> card);
    // Deletes the card stored under the key; nothing when there is none.
    void Remove(const std::string& key);

    // The card under the key, or null.
    const CCard* Find(const std::string& key) const;
    int Count() const { return static_cast<int>(m_cards.size()); }
    // The key of a selected adapter; empty.
    const std::string& Current() const { return m_current; }

private:
    std::string m_current;
    std::map<std::string, std::unique_ptr<CCard>> m_cards;
};
