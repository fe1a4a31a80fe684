/*
 * Asks the driver how the last join ended and turns the answer into text for the user. Query runs
 * one variable exchange, and outcomeOf maps the record's number to a JoinOutcome. Reason then
 * picks the sentence for that outcome, or none when there is nothing to explain.
 */
#include "JoinOutcome.h"

#include "CommVarList.h"
#include "RecordFields.h"
#include "TextConversions.h"
#include "contract/DriverVars.h"
#include "platform/PrintableText.h"

namespace {

namespace outcome = varlayout::assocoutcome;

JoinOutcome outcomeOf(uint32_t value) {
    switch (value) {
        case outcome::kNone:
            return JoinOutcome::NoneYet;
        case outcome::kAssociated:
            return JoinOutcome::Associated;
        case outcome::kWrongKey:
            return JoinOutcome::WrongKey;
        case outcome::kNotHeard:
            return JoinOutcome::NotHeard;
        case outcome::kRefused:
            return JoinOutcome::Refused;
        case outcome::kTimedOut:
            return JoinOutcome::TimedOut;
        default:
            // A value this switch does not list becomes Unknown, which Reason answers with no text
            // rather than a wrong cause.
            return JoinOutcome::Unknown;
    }
}

}  // namespace

JoinOutcome CJoinOutcome::Query(CDriverLink& link) {
    CCommVarList list(link, nullptr);
    CCommVar* variable = list.AddBuffer(VAR_GET_ASSOC_OUTCOME, 0);
    // The record is read after a successful exchange; a failed one gives the same Unknown as an
    // unlisted value.
    if (!list.ExecAll(false, false)) {
        return JoinOutcome::Unknown;
    }
    return outcomeOf(record::loadU32<outcome::kOutcome>(*variable->GetRecord(0)));
}

std::string CJoinOutcome::PassphraseRefusedText(const std::string& netName) {
    return FormatString("The passphrase for %s was not accepted",
                        platform::printableText(netName).c_str());
}

std::optional<std::string> CJoinOutcome::Reason(JoinOutcome joined, const std::string& netName,
                                                bool wpa) {
    std::string name = platform::printableText(netName);
    switch (joined) {
        case JoinOutcome::WrongKey:
            // PassphraseRefusedText makes the name printable itself, so it gets the raw netName
            // and not the converted one.
            return wpa ? PassphraseRefusedText(netName)
                       : FormatString("The key for %s was not accepted", name.c_str());
        case JoinOutcome::NotHeard:
            return FormatString("No network named %s was heard", name.c_str());
        case JoinOutcome::Refused:
            return FormatString("The access point of %s refused the security asked for",
                                name.c_str());
        case JoinOutcome::TimedOut:
            return FormatString("Joining %s timed out", name.c_str());
        // These outcomes name no cause, so the caller gets an empty optional and must bring its
        // own text.
        case JoinOutcome::Unknown:
        case JoinOutcome::NoneYet:
        case JoinOutcome::Associated:
            break;
    }
    return std::nullopt;
}
