#pragma once
// The formatters of the driver variables and the text helpers the pages share. Formatters never
// fail: a value outside its table gives a fallback text, a text that does not parse gives 0.
#include <span>
#include <string>

#include "MessageService.h"
#include "VarFormatter.h"

class AppProfile;

// VAR_VERSIONS; these three format in every phase.
void FormatDriverVersion(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatFirmwareVersion(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatNvmVersion(std::span<OidRequest> records, std::string& value, VarPhase phase);

void FormatMacAddress(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatSsid(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatMaxRate(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatPowerSave(std::span<OidRequest> records, std::string& value, VarPhase phase);
// VAR_SNR, the connect option and VAR_REG_DOMAIN, chosen by the code in the record.
void FormatNumber(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatNetworkMode(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatChannelPair(std::span<OidRequest> records, std::string& value, VarPhase phase);
// Two records: the channel, then the PHY type.
void FormatChannelFrequency(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatSentCount(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatReceivedCount(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatWepKey(std::span<OidRequest> records, std::string& value, VarPhase phase);
void FormatSecurity(std::span<OidRequest> records, std::string& value, VarPhase phase);
// VAR_SET_PASSPHRASE: encodes only; a passphrase is never read back.
void FormatPassphrase(std::span<OidRequest> records, std::string& value, VarPhase phase);
// Zeroes what a passphrase set left in the record, once it has been sent.
void WipePassphraseRecord(OidRequest& request);
void FormatHwStatus(std::span<OidRequest> records, std::string& value, VarPhase phase);
// Formats in every phase.
void FormatRegDomain(std::span<OidRequest> records, std::string& value, VarPhase phase);

// The centre frequency of a channel number: 2.4 GHz below 32 (14 is 2484), 5 GHz below 200,
// 4.9 GHz above.
int ChannelFrequencyMhz(int channel);

// The link quality of a signal: 0 % at -91 dBm and below, 99 % from -61 dBm up.
int SignalQualityPercent(int signalDbm);

// The signal text in dBm or percent, as the preference "dBm-Percent" (read at every call)
// says; returns the quality in percent, 0 to 99, whatever the unit shown.
int FormatSignal(AppProfile& profile, int signalDbm, std::string& text);

// Shows the string-table text `id`; the answer matters only for questions.
MessageService::Answer ShowStringMessage(MessageService& messages, int id,
                                         MessageService::Buttons buttons);

// 'a'..'f' and 'A'..'F' give 10..15; any other character c gives c - '0'.
int HexDigitValue(char digit);
// 10 and above give 'A' onwards, below 10 '0' onwards.
char HexDigitChar(int value);
