#pragma once
// One driver variable: up to five request records exchanged in order, a text value, an optional
// control that shows the value and a formatter between records and text. Created only by
// CCommVarList; large, so always on the heap.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "VarFormatter.h"
#include "torvane.h"

class CDriverLink;
class TextDisplay;

inline constexpr int MAX_VAR_RECORDS = 5;

struct VarCodePair {
    uint32_t queryCode = 0;
    uint32_t setCode = 0;
};

class CCommVar {
public:
    virtual ~CCommVar();
    CCommVar(const CCommVar&) = delete;
    CCommVar& operator=(const CCommVar&) = delete;

    // Queries every record; a bad status fails the variable but the later records are still
    // exchanged. With `display`, a bound variable shows its value afterwards.
    void DriverRecv(bool display);
    // Sets every record, the formatter encoding the value first.
    void DriverSend();

    // Record i after the last exchange, or null outside 0 .. RecordCount() - 1.
    OidRequest* GetRecord(int i);
    void ShowValue();
    // True when every exchange of the last DriverRecv or DriverSend succeeded with status 2.
    bool IsOk() const { return m_ok; }
    // True when the driver answered every exchange of the last DriverRecv or DriverSend,
    // whatever the status: the value is then worth showing.
    bool Answered() const { return m_answered; }

    std::string& Value() { return *m_value; }
    const std::string& Value() const { return *m_value; }
    int RecordCount() const { return m_count; }
    int ControlId() const { return m_controlId; }

private:
    friend class CCommVarList;

    // Bound to a control; reads the value at once unless told not to.
    CCommVar(CDriverLink& link, int controlId, std::span<const VarCodePair> codes,
             TextDisplay* control, VarFormatter formatter, bool readAtOnce);
    // Unbound, one record; uses `value` when given (never deleting it), else owns one.
    CCommVar(CDriverLink& link, VarCodePair codes, std::string* value, VarFormatter formatter);

    // Connects through the application when the link is closed.
    bool PassConnectionGate();
    // False when the library failed or raised; `trace` names the operation for the debug output.
    bool Exchange(OidRequest& request, const char* trace);
    // The formatter always sees every record, whichever record is being exchanged.
    void Format(VarPhase phase);

    CDriverLink& m_link;
    bool m_ok = false;
    bool m_answered = false;
    std::array<VarCodePair, MAX_VAR_RECORDS> m_codes{};
    // Only the records in use: a record is 15 KB, and most variables have one.
    std::vector<OidRequest> m_records;
    int m_controlId = 0;
    int m_count = 1;
    std::unique_ptr<std::string> m_ownedValue;
    std::string* m_value = nullptr;
    VarFormatter m_formatter = nullptr;
    TextDisplay* m_control = nullptr;
};
