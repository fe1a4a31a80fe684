/*
 * Keeps a list of faults, at most one per selector, and the end time of a stall, all behind one
 * mutex. set() and clear() edit the list, while forCode() and forTrace() look for their own
 * selector first and then fall back to the one for any request. Answers are copies, so a caller
 * can use them after the lock is released.
 */
#include "FaultPlan.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

std::string selectorText(const RequestSelector& selector) {
    switch (selector.kind) {
        case RequestSelector::Kind::Any:
            return "any";
        case RequestSelector::Kind::Trace:
            return "trace";
        case RequestSelector::Kind::Code: {
            // "0x", at most eight hex digits and the null take 11 bytes.
            char text[16];
            std::snprintf(text, sizeof text, "0x%x", selector.code);
            return text;
        }
    }
    return "?";
}

std::string malformedText(MalformedKind kind) {
    switch (kind) {
        case MalformedKind::WrongMagic:
            return "magic";
        case MalformedKind::Oversize:
            return "oversize";
        case MalformedKind::Short:
            return "short";
        case MalformedKind::Close:
            return "close";
    }
    return "?";
}

}  // namespace

void FaultPlan::set(const RequestSelector& target, const Fault& fault) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replacing in place keeps the list free of duplicates, so lookup() can stop at its first
    // match. Selectors compare by kind and code together, so one for any request or for the trace
    // must carry code 0 to be found later.
    for (auto& [selector, existing] : faults_) {
        if (selector == target) {
            existing = fault;
            return;
        }
    }
    faults_.emplace_back(target, fault);
}

void FaultPlan::clear(const std::optional<RequestSelector>& target) {
    std::lock_guard<std::mutex> guard(mutex_);
    // No target also ends the stall. A target of kind Any removes just the fault stored under that
    // selector; faults for single codes and the stall stay.
    if (!target) {
        faults_.clear();
        stalledUntil_ = SimTime(0);
        return;
    }
    std::erase_if(faults_, [&](const auto& entry) { return entry.first == *target; });
}

// The caller must hold mutex_, which is not recursive and so cannot be locked again here.
std::optional<Fault> FaultPlan::lookup(const RequestSelector& selector) const {
    for (const auto& [target, fault] : faults_) {
        if (target == selector) {
            return fault;
        }
    }
    return std::nullopt;
}

std::optional<Fault> FaultPlan::forCode(uint32_t code) const {
    std::lock_guard<std::mutex> guard(mutex_);
    // With a refusal set for 0x10 and status 5 for any, code 0x10 is refused and 0x11 gets status
    // 5.
    if (auto fault = lookup(RequestSelector{RequestSelector::Kind::Code, code})) {
        return fault;
    }
    return lookup(RequestSelector{RequestSelector::Kind::Any, 0});
}

std::optional<Fault> FaultPlan::forTrace() const {
    std::lock_guard<std::mutex> guard(mutex_);
    if (auto fault = lookup(RequestSelector{RequestSelector::Kind::Trace, 0})) {
        return fault;
    }
    return lookup(RequestSelector{RequestSelector::Kind::Any, 0});
}

void FaultPlan::stallUntil(SimTime until) {
    std::lock_guard<std::mutex> guard(mutex_);
    stalledUntil_ = until;
}

SimTime FaultPlan::stalledUntil() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return stalledUntil_;
}

std::vector<std::string> FaultPlan::describe() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::string> lines;
    for (const auto& [target, fault] : faults_) {
        switch (fault.kind) {
            case Fault::Kind::Refuse:
                lines.push_back("refuse " + selectorText(target));
                break;
            case Fault::Kind::Status:
                lines.push_back("status " + selectorText(target) + " " +
                                std::to_string(fault.status));
                break;
            case Fault::Kind::Malformed:
                lines.push_back("malformed " + selectorText(target) + " " +
                                malformedText(fault.malformed));
                break;
        }
    }
    return lines;
}

}  // namespace sim
