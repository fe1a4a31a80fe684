#include "CommVarList.h"

#include "ControlContainer.h"
#include "platform/DebugOutput.h"

CCommVarList::CCommVarList(CDriverLink& link, ControlContainer* parent)
    : m_link(link), m_parent(parent) {}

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
    return Insert(std::unique_ptr<CCommVar>(
        new CCommVar(m_link, controlId, codes, FindControl(controlId), formatter)));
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

bool CCommVarList::ExecAll(bool send, bool display) {
    bool result = true;
    for (int index = 0; index < Count() && result; ++index) {
        auto found = m_vars.find(index);
        if (found == m_vars.end()) {
            continue;
        }
        CCommVar& variable = *found->second;
        if (send) {
            variable.DriverSend();
        } else {
            variable.DriverRecv(display);
        }
        result = variable.IsOk();
    }
    return result;
}

void CCommVarList::Clear() {
    m_vars.clear();
    m_nextIndex = 0;
}
