#pragma once
// How the adapter's last try to join a network ended (VAR_GET_ASSOC_OUTCOME), and what the
// user is told of it. A driver that does not know the variable tells nothing.
#include <optional>
#include <string>

class CDriverLink;

enum class JoinOutcome { Unknown, NoneYet, Associated, WrongKey, NotHeard, Refused, TimedOut };

class CJoinOutcome {
public:
    static JoinOutcome Query(CDriverLink& link);
    // Why a connect to `netName` failed, when the outcome says; `wpa` when a passphrase was
    // sent. The name is made printable.
    static std::optional<std::string> Reason(JoinOutcome outcome, const std::string& netName,
                                             bool wpa);
    // "The passphrase for X was not accepted".
    static std::string PassphraseRefusedText(const std::string& netName);
};
