/*
 * Replaces real look-ups with two tables that a test fills beforehand, so the result does not
 * depend on the machine's name service; each look-up notes its question under the lock before it
 * searches.
 */
#pragma once
// A resolver that answers from tables and records what it was asked.
#include <arpa/inet.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "HostResolver.h"

class ScriptedResolver : public HostResolver {
public:
    static uint32_t dotted(const char* text) { return inet_addr(text); }

    // The question is recorded even when the table has no entry and the answer is empty.
    std::optional<HostEntry> lookUpName(const std::string& name) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        asked.push_back("name:" + name);
        auto found = names.find(name);
        return found == names.end() ? std::nullopt : std::optional<HostEntry>(found->second);
    }

    std::optional<HostEntry> lookUpAddress(uint32_t address) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        in_addr converted{address};
        asked.push_back(std::string("address:") + inet_ntoa(converted));
        auto found = addresses.find(address);
        return found == addresses.end() ? std::nullopt : std::optional<HostEntry>(found->second);
    }

    std::vector<std::string> questions() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return asked;
    }

    // These tables are public and filled without the lock, so fill them before another thread can
    // ask.
    std::map<std::string, HostEntry> names;
    std::map<uint32_t, HostEntry> addresses;

private:
    std::mutex m_mutex;
    std::vector<std::string> asked;
};
