/*
 * Owns a set of driver variables under consecutive indexes and runs their exchanges together.
 * ExecAll stops exchanging at the first variable that is not ok, while ReadEach tries them all.
 * Either leaves in m_answered whether the variables it tried were all answered, and ShowAnswered
 * can then put the answered values on their controls. Pointers returned by the Add methods belong
 * to the list and end with Clear or the destructor.
 */
#include "CommVarList.h"

#include "ControlContainer.h"
#include "platform/DebugOutput.h"

CCommVarList::CCommVarList(CDriverLink& link, ControlContainer* parent, FirstRead firstRead)
    : m_link(link), m_parent(parent), m_firstRead(firstRead) {}

CCommVarList::~CCommVarList() {
    Clear();
}

TextDisplay* CCommVarList::FindControl(int controlId) {
    return m_parent != nullptr ? m_parent->findControl(controlId) : nullptr;
}

CCommVar* CCommVarList::Insert(std::unique_ptr<CCommVar> variable) {
    CCommVar* added = variable.get();
    m_vars[m_nextIndex++] = std::move(variable);
    return added;
}

CCommVar* CCommVarList::AddControl(int controlId, uint32_t queryCode, uint32_t setCode,
                                   VarFormatter formatter) {
    VarCodePair codes{queryCode, setCode};
    return AddControlMulti(controlId, std::span<const VarCodePair>(&codes, 1), formatter);
}

CCommVar* CCommVarList::AddControlMulti(int controlId, std::span<const VarCodePair> codes,
                                        VarFormatter formatter) {
    if (codes.empty() || codes.size() > static_cast<size_t>(MAX_VAR_RECORDS)) {
        platform::debugPrintf("\nCCommVarList: %zu records asked for control %d\n", codes.size(),
                              controlId);
        return nullptr;
    }
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not. A control that is not found is passed as null, and the variable still exchanges but
    // shows nothing.
    return Insert(
        std::unique_ptr<CCommVar>(new CCommVar(m_link, controlId, codes, FindControl(controlId),
                                               formatter, m_firstRead == FirstRead::WhenAdded)));
}

CCommVar* CCommVarList::AddBuffer(uint32_t queryCode, uint32_t setCode, VarFormatter formatter,
                                  std::string* value) {
    return Insert(std::unique_ptr<CCommVar>(
        new CCommVar(m_link, VarCodePair{queryCode, setCode}, value, formatter)));
}

CCommVar* CCommVarList::GetVar(int index) {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    auto found = m_vars.find(index);
    if (found == m_vars.end()) {
        platform::debugPrintf("\nCCommVarList: no variable under index %d\n", index);
        return nullptr;
    }
    return found->second.get();
}

// With three variables and the second refused by status, the first two are exchanged, the third is
// marked unanswered, and the result is false while m_answered stays true. An empty list gives
// true.
bool CCommVarList::ExecAll(bool send, bool display) {
    bool result = true;
    m_answered = true;
    for (auto& [index, variable] : m_vars) {
        if (!result) {
            // Not exchanged this time: its value is not shown as if it were fresh.
            variable->m_answered = false;
            continue;
        }
        if (send) {
            variable->DriverSend();
        } else {
            variable->DriverRecv(display);
        }
        result = variable->IsOk();
        m_answered = m_answered && variable->Answered();
    }
    return result;
}

void CCommVarList::ReadEach() {
    m_answered = true;
    for (auto& [index, variable] : m_vars) {
        // Reading without display leaves the controls alone, so this can run on the driver queue
        // and ShowAnswered in the completion.
        variable->DriverRecv(false);
        m_answered = m_answered && variable->Answered();
    }
}

void CCommVarList::ShowAnswered() {
    for (auto& [index, variable] : m_vars) {
        if (variable->Answered()) {
            variable->ShowValue();
        }
    }
}

void CCommVarList::Clear() {
    m_vars.clear();
    m_nextIndex = 0;
}
