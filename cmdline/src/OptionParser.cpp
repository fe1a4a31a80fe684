/*
 * Sorts command-line words into options and positional words, guided by a list of option
 * definitions. parseOptions tries each word as a short option, then as a long one, and records it
 * through add under the option's long name, so has and value find -h as "help". An unknown long
 * option or a missing or unwanted value throws UsageError.
 */
#include "cmdline/OptionParser.h"

namespace cmdline {

namespace {

constexpr std::string_view kLongPrefix = "--";

const OptionDef* findLong(const std::vector<OptionDef>& options, const std::string& name) {
    for (const OptionDef& option : options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

const OptionDef* findShort(const std::vector<OptionDef>& options, const std::string& word) {
    // Short options can't be joined or carry a value in the same word: "-hv" doesn't match and
    // becomes positional.
    if (word.size() != 2 || word[0] != '-') {
        return nullptr;
    }
    for (const OptionDef& option : options) {
        if (option.shortName != 0 && option.shortName == word[1]) {
            return &option;
        }
    }
    return nullptr;
}

bool isLongOption(const std::string& word) {
    // A bare "--" is no option either. It becomes a positional word and doesn't end the options.
    return word.size() > kLongPrefix.size() && word.starts_with(kLongPrefix);
}

}  // namespace

bool ParsedOptions::has(const std::string& name) const {
    for (const Occurrence& occurrence : m_occurrences) {
        if (occurrence.name == name) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> ParsedOptions::value(const std::string& name) const {
    std::optional<std::string> found;
    for (const Occurrence& occurrence : m_occurrences) {
        if (occurrence.name == name) {
            // Later occurrences overwrite earlier ones, so the last value given wins.
            found = occurrence.value;
        }
    }
    return found;
}

void ParsedOptions::add(Occurrence occurrence) {
    // A positional word goes into both lists; m_occurrences keeps its place among the options.
    if (occurrence.name.empty()) {
        m_positional.push_back(occurrence.value);
    }
    m_occurrences.push_back(std::move(occurrence));
}

ParsedOptions parseOptions(const std::vector<std::string>& words,
                           const std::vector<OptionDef>& options) {
    ParsedOptions parsed;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const OptionDef* option = findShort(options, word);
        std::optional<std::string> inlineValue;
        if (option == nullptr && isLongOption(word)) {
            std::string name = word.substr(kLongPrefix.size());
            // Splits at the first equals sign: "--token=a=b" gives the value "a=b". "--token="
            // gives an empty value, which still counts as given.
            if (size_t equals = name.find('='); equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
            }
            option = findLong(options, name);
            if (option == nullptr) {
                throw UsageError("unknown option '" + word + "'");
            }
        }
        // Unknown words with a single hyphen arrive here too, so "-5" can be a positional number.
        if (option == nullptr) {
            parsed.add({"", word});
            continue;
        }
        if (option->valueName.empty()) {
            if (inlineValue) {
                throw UsageError("--" + option->name + " takes no value");
            }
            parsed.add({option->name, ""});
        } else if (inlineValue) {
            parsed.add({option->name, *inlineValue});
        } else if (i + 1 < words.size()) {
            // Takes the next word whatever it looks like, and steps past it so that it isn't
            // parsed again.
            parsed.add({option->name, words[++i]});
        } else {
            throw UsageError("--" + option->name + " needs a value");
        }
    }
    return parsed;
}

}  // namespace cmdline
