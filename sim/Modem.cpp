/*
 * Answers register, EEPROM and message requests by picking little-endian fields out of a raw
 * record; the two reads put their result into the same record. Registers are kept as one sparse
 * map per space, the EEPROM as a whole image in memory. Each handler checks its fields before it
 * changes anything, so a request with bad fields leaves registers, image and message log as they
 * were. An EEPROM write reaches the store before it replaces the image.
 */
#include "Modem.h"

#include <algorithm>
#include <cstring>

#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"

namespace sim {

using contract::OidStatus;
namespace {

// A small header at the start of a fresh EEPROM image.
constexpr char kEepromMagic[4] = {'T', 'V', 'E', 'E'};
constexpr size_t kEepromLayoutVersionOffset = 4;
constexpr uint16_t kEepromLayoutVersion = 1;
constexpr size_t kEepromMacOffset = 8;
constexpr size_t kEepromDomainOffset = 14;

bool reservedBytesAreZero(const uint8_t* record) {
    // The reserved bytes directly follow the space number, so counting starts at 1.
    for (size_t i = 1; i <= varlayout::modem::kSpaceReservedBytes; ++i) {
        if (record[varlayout::modem::kSpace + i] != 0) {
            return false;
        }
    }
    return true;
}

// True when [offset, offset + length) lies within the EEPROM, without overflow.
bool withinEeprom(uint32_t offset, uint32_t length) {
    // Comparing with the room left avoids adding the two: offset 4 with length 0xFFFFFFFF would
    // wrap to 3, but here the length is held against 10236 and refused. Offset 10240 passes only
    // with length 0.
    return offset <= Modem::kEepromSize && length <= Modem::kEepromSize - offset;
}

}  // namespace

Modem::Modem(const ModemSpec& spec, const AdapterIdentity& identity,
             std::unique_ptr<EepromStore> store, std::string& error)
    : spec_(spec), registers_(spec.registers), store_(std::move(store)) {
    // Indexing creates an empty space where the spec lists no registers for it.
    registers_[varlayout::modem::kSpaceBaseband];
    registers_[varlayout::modem::kSpaceRadio];
    eeprom_ = initialImage(spec, identity);
    // Stored bytes replace the fresh image; when load() gives nothing, the fresh image stays in
    // use.
    if (store_) {
        if (auto stored = store_->load(error)) {
            std::copy(stored->begin(), stored->end(), eeprom_.begin());
        }
    }
}

std::vector<uint8_t> Modem::initialImage(const ModemSpec& spec, const AdapterIdentity& identity) {
    // Bytes 0 to 3 hold the magic, 4 and 5 the layout version, 8 to 13 the MAC address, 14 and 15
    // the domain. The rest, 6 and 7 included, keeps the fill byte.
    std::vector<uint8_t> image(kEepromSize, spec.eepromFill);
    std::memcpy(image.data(), kEepromMagic, sizeof kEepromMagic);
    platform::storeLe16(image.data() + kEepromLayoutVersionOffset, kEepromLayoutVersion);
    std::copy(identity.mac.begin(), identity.mac.end(), image.begin() + kEepromMacOffset);
    platform::storeLe16(image.data() + kEepromDomainOffset,
                        static_cast<uint16_t>(identity.regulatoryDomain));
    return image;
}

std::map<uint32_t, uint32_t>* Modem::space(uint8_t number) {
    // The number is checked first because indexing the map would add a space for whatever number a
    // request carries.
    if (number != varlayout::modem::kSpaceBaseband && number != varlayout::modem::kSpaceRadio) {
        return nullptr;
    }
    return &registers_[number];
}

OidStatus Modem::readRegister(uint8_t* record) {
    auto* registers = space(record[varlayout::modem::kSpace]);
    uint32_t address = platform::loadLe32(record + varlayout::modem::kAddress);
    if (!registers || !reservedBytesAreZero(record) || address >= kRegisterSpaceSize) {
        return OidStatus::InvalidValue;
    }
    // Looking up with find() keeps a read from adding an entry; an address without one reads as 0.
    auto found = registers->find(address);
    platform::storeLe32(record + varlayout::modem::kRegisterValue,
                        found == registers->end() ? 0 : found->second);
    return OidStatus::Accepted;
}

OidStatus Modem::writeRegister(const uint8_t* record) {
    auto* registers = space(record[varlayout::modem::kSpace]);
    uint32_t address = platform::loadLe32(record + varlayout::modem::kAddress);
    if (!registers || !reservedBytesAreZero(record) || address >= kRegisterSpaceSize) {
        return OidStatus::InvalidValue;
    }
    (*registers)[address] = platform::loadLe32(record + varlayout::modem::kRegisterValue);
    return OidStatus::Accepted;
}

OidStatus Modem::readEeprom(uint8_t* record) const {
    uint32_t offset = platform::loadLe32(record + varlayout::modem::kEepromOffset);
    uint32_t length = platform::loadLe32(record + varlayout::modem::kEepromLength);
    if (!withinEeprom(offset, length)) {
        return OidStatus::InvalidValue;
    }
    // Up to 10240 bytes are written here, so the record must have room for the length it asks for.
    std::memcpy(record + varlayout::modem::kEepromBytes, eeprom_.data() + offset, length);
    return OidStatus::Accepted;
}

OidStatus Modem::writeEeprom(const uint8_t* record) {
    uint32_t offset = platform::loadLe32(record + varlayout::modem::kEepromOffset);
    uint32_t length = platform::loadLe32(record + varlayout::modem::kEepromLength);
    if (!withinEeprom(offset, length)) {
        return OidStatus::InvalidValue;
    }
    // The change is made on a copy, so a failed save can return with eeprom_ untouched.
    std::vector<uint8_t> image = eeprom_;
    std::memcpy(image.data() + offset, record + varlayout::modem::kEepromBytes, length);
    if (store_) {
        std::string error;
        if (!store_->save(image, error)) {
            // The write is refused as a whole, so the image and its file never disagree.
            lastError_ = error;
            platform::debugPrintf("\n[sim] EEPROM not saved: %s", error.c_str());
            return OidStatus::InvalidValue;
        }
    }
    eeprom_ = std::move(image);
    return OidStatus::Accepted;
}

OidStatus Modem::receiveMessage(const uint8_t* record) {
    uint32_t length = platform::loadLe32(record + varlayout::modem::kMessageLength);
    if (length > kMessageSize) {
        return OidStatus::InvalidValue;
    }
    messages_.emplace_back(record + varlayout::modem::kMessageBytes,
                           record + varlayout::modem::kMessageBytes + length);
    // Only the newest 32 messages stay, while messageCount_ goes on counting: after 40 messages it
    // is 40 and the log holds the 9th to the 40th.
    if (messages_.size() > kMessagesKept) {
        messages_.pop_front();
    }
    ++messageCount_;
    return OidStatus::Accepted;
}

void Modem::resetRegisters() {
    // The assignment replaces whole maps, so a register that was written but is not in the spec
    // reads as 0 again.
    registers_ = spec_.registers;
    registers_[varlayout::modem::kSpaceBaseband];
    registers_[varlayout::modem::kSpaceRadio];
}

}  // namespace sim
