#pragma once
// An ordered table of driver variables, queried or set as a whole. Variables are numbered 0, 1,
// 2, ... in the order they are added; the list owns them.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "CommVar.h"

class CDriverLink;
class ControlContainer;

class CCommVarList {
public:
    // When a control variable reads its value: as it is added, or with the list's first
    // exchange (a window that must not wait for the adapter reads it on the driver queue).
    enum class FirstRead { WhenAdded, Deferred };

    // `parent` binds controls by id; null for lists that only exchange data.
    CCommVarList(CDriverLink& link, ControlContainer* parent,
                 FirstRead firstRead = FirstRead::WhenAdded);
    virtual ~CCommVarList();
    CCommVarList(const CCommVarList&) = delete;
    CCommVarList& operator=(const CCommVarList&) = delete;

    // A one-record variable bound to the parent's control; it reads its value at once.
    CCommVar* AddControl(int controlId, uint32_t queryCode, uint32_t setCode,
                         VarFormatter formatter);
    // The same with 1 to MAX_VAR_RECORDS records; null, and nothing added, for another count.
    CCommVar* AddControlMulti(int controlId, std::span<const VarCodePair> codes,
                              VarFormatter formatter);
    // An unbound one-record variable; no exchange. A given value stays the caller's.
    CCommVar* AddBuffer(uint32_t queryCode, uint32_t setCode, VarFormatter formatter = nullptr,
                        std::string* value = nullptr);

    // Null for an index outside 0 .. Count() - 1.
    CCommVar* GetVar(int index);
    int Count() const { return static_cast<int>(m_vars.size()); }

    // Sends (or receives, showing values with `display`) every variable in index order and
    // stops after the first that fails; later variables are left as they were.
    bool ExecAll(bool send, bool display);
    // Receives every variable, whatever the others did, without showing them: what adding them
    // does when their first read is not deferred.
    void ReadEach();
    // Shows the value of every bound variable the driver answered at its last exchange; for a
    // list exchanged away from the window's thread.
    void ShowAnswered();
    // Whether the driver answered every exchange of the last ExecAll or ReadEach; false when
    // the adapter went away or never answered.
    bool Answered() const { return m_answered; }
    // Deletes every variable; the next one added gets index 0 again.
    void Clear();

private:
    CCommVar* Insert(std::unique_ptr<CCommVar> variable);
    TextDisplay* FindControl(int controlId);

    CDriverLink& m_link;
    ControlContainer* m_parent;
    FirstRead m_firstRead;
    bool m_answered = false;
    std::map<int, std::unique_ptr<CCommVar>> m_vars;
    int m_nextIndex = 0;
};
