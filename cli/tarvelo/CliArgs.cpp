#include "CliArgs.h"

#include <cerrno>
#include <cstdlib>

namespace cli {

namespace {

constexpr const char* kOptionPrefix = "--";

}  // namespace

CliArgs::CliArgs(const std::vector<std::string>& words, const std::set<std::string>& flags,
                 const std::set<std::string>& options) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.rfind(kOptionPrefix, 0) != 0 || word == kOptionPrefix) {
            m_positional.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> inlineValue;
        if (size_t equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if ((flags.count(name) != 0 || name == "help") && !inlineValue) {
            m_flags.insert(name);
        } else if (options.count(name) != 0) {
            if (inlineValue) {
                m_options[name] = *inlineValue;
            } else if (i + 1 < words.size()) {
                m_options[name] = words[++i];
            } else {
                throw UsageError("--" + name + " needs a value");
            }
        } else {
            throw UsageError("unknown option '" + word + "'");
        }
    }
}

std::optional<std::string> CliArgs::value(const std::string& option) const {
    auto found = m_options.find(option);
    if (found == m_options.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<int> CliArgs::intValue(const std::string& option, int min, int max) const {
    auto text = value(option);
    if (!text) {
        return std::nullopt;
    }
    return parseInt(*text, min, max, "--" + option);
}

void CliArgs::expectPositional(size_t min, size_t max) const {
    if (m_positional.size() < min) {
        throw UsageError("missing argument");
    }
    if (m_positional.size() > max) {
        throw UsageError("unexpected argument '" + m_positional[max] + "'");
    }
}

int parseInt(const std::string& text, int min, int max, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || number < min ||
        number > max) {
        throw UsageError(what + " takes a number from " + std::to_string(min) + " to " +
                         std::to_string(max));
    }
    return static_cast<int>(number);
}

}  // namespace cli
