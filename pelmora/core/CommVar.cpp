/*
 * Exchanges a variable's records with the driver one after another and moves its text in or out
 * through the formatter. DriverRecv prepares, queries and decodes; DriverSend encodes the text and
 * sets. Both clear the two result flags before they pass the connection gate, so an early return
 * leaves the variable neither ok nor answered. A refusal by status still counts as answered: with
 * two records and the second refused, IsOk is false and Answered is true.
 */
#include "CommVar.h"

#include <algorithm>

#include "DriverLink.h"
#include "RecordFields.h"
#include "TextDisplay.h"
#include "platform/DebugOutput.h"

CCommVar::CCommVar(CDriverLink& link, int controlId, std::span<const VarCodePair> codes,
                   TextDisplay* control, VarFormatter formatter, bool readAtOnce)
    : m_link(link),
      m_records(codes.size()),
      m_controlId(controlId),
      m_count(static_cast<int>(codes.size())),
      m_ownedValue(std::make_unique<std::string>()),
      m_value(m_ownedValue.get()),
      m_formatter(formatter),
      m_control(control) {
    // The copy does not check the size: more than MAX_VAR_RECORDS codes would overrun m_codes, so
    // the creator must keep to that limit, as AddControlMulti does.
    std::copy(codes.begin(), codes.end(), m_codes.begin());
    if (readAtOnce) {
        DriverRecv(true);
    }
}

// A `value` passed in stays the caller's and must outlive the variable's exchanges, since only the
// pointer is kept.
CCommVar::CCommVar(CDriverLink& link, VarCodePair codes, std::string* value, VarFormatter formatter)
    : m_link(link), m_records(1), m_value(value), m_formatter(formatter) {
    m_codes[0] = codes;
    if (m_value == nullptr) {
        m_ownedValue = std::make_unique<std::string>();
        m_value = m_ownedValue.get();
    }
}

CCommVar::~CCommVar() = default;

bool CCommVar::PassConnectionGate() {
    return m_link.IsConnected() || m_link.Connect();
}

bool CCommVar::Exchange(OidRequest& request, const char* trace) {
    switch (m_link.ExecOid(request)) {
        case ExecResult::Done:
            return true;
        case ExecResult::Failed:
            return false;
        case ExecResult::Raised:
            platform::debugOutput(trace);
            return false;
    }
    return false;
}

void CCommVar::Format(VarPhase phase) {
    if (m_formatter != nullptr) {
        m_formatter(std::span<OidRequest>(m_records.data(), static_cast<size_t>(m_count)), *m_value,
                    phase);
    }
}

void CCommVar::DriverRecv(bool display) {
    m_ok = false;
    m_answered = false;
    if (!PassConnectionGate()) {
        return;
    }
    bool ok = true;
    for (int i = 0; i < m_count; ++i) {
        OidRequest& request = m_records[static_cast<size_t>(i)];
        Format(VarPhase::PHASE_PREPARE);
        record::setCode(request, m_codes[static_cast<size_t>(i)].queryCode);
        if (!Exchange(request, "DriverRecv Exception Occured")) {
            return;
        }
        ok = ok && record::status(request) == MIVO_STATUS_ACCEPTED;
        // Decoding follows each answer, a refused one included; with several records the first
        // passes see later records not yet exchanged this time.
        Format(VarPhase::PHASE_DECODE);
    }
    m_ok = ok;
    m_answered = true;
    if (display && m_controlId != 0) {
        ShowValue();
    }
}

void CCommVar::DriverSend() {
    m_ok = false;
    m_answered = false;
    if (!PassConnectionGate()) {
        return;
    }
    bool ok = true;
    for (int i = 0; i < m_count; ++i) {
        OidRequest& request = m_records[static_cast<size_t>(i)];
        record::setCode(request, m_codes[static_cast<size_t>(i)].setCode);
        // Unlike in DriverRecv, the formatter runs after the code is set, so a code it wrote would
        // be the one sent.
        Format(VarPhase::PHASE_ENCODE);
        if (!Exchange(request, "DriverSend Exception Occured")) {
            return;
        }
        ok = ok && record::status(request) == MIVO_STATUS_ACCEPTED;
    }
    m_ok = ok;
    m_answered = true;
}

OidRequest* CCommVar::GetRecord(int i) {
    if (i < 0 || i >= m_count) {
        return nullptr;
    }
    return &m_records[static_cast<size_t>(i)];
}

void CCommVar::ShowValue() {
    if (m_control != nullptr) {
        m_control->setText(*m_value);
    }
}
