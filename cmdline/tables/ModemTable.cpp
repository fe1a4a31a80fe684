// The command table of tarvelo-modem, the modem debug tool.
#include <string>

#include "cmdline/Programs.h"
#include "torvane.h"

namespace cmdline {

namespace {

// Builds a command without options from three texts: arguments also serves as the one synopsis
// line, and summary with a full stop and newline becomes the description. For peek7 the help
// starts "Usage: tarvelo-modem peek7 ADDR", followed by "read a register of space 7." So summary
// must come without its own full stop.
CommandDef registerCommand(const std::string& name, const std::string& arguments,
                           const std::string& summary) {
    return {.name = name,
            .arguments = arguments,
            .summary = summary,
            .synopsis = {arguments},
            .description = summary + ".\n"};
}

// The size limits come from the constants in torvane.h, so the text follows the library.
// eeprom-read is written out in full because registerCommand has no place for its --out option;
// its arguments appear twice, once for the command list and once for its usage line, and the two
// must be changed together.
ProgramDef makeModem() {
    const std::string eepromArea = std::to_string(MIVO_MODEM_EEPROM_AREA);
    const std::string messageArea = std::to_string(MIVO_MODEM_MESSAGE_AREA);
    return {
        .name = "tarvelo-modem",
        .summary = "peek and poke modem registers, read and write the EEPROM",
        .main =
            {.synopsis = {"COMMAND [ARGUMENT]..."},
             .description =
                 "The library's modem debug operations. Numbers are decimal or 0x hexadecimal.\n"
                 "An EEPROM transfer carries at most " +
                 eepromArea + " bytes, a message at most " + messageArea + ".\n",
             .sections = {{"Exit status",
                           "0 on success, 1 when the exchange with the driver fails or the\n"
                           "driver refuses the request, 2 for a usage error.\n"}}},
        .commands = {
            registerCommand("peek7", "ADDR", "read a register of space 7"),
            registerCommand("peek9", "ADDR", "read a register of space 9"),
            registerCommand("poke7", "ADDR VALUE", "write a register of space 7"),
            registerCommand("poke9", "ADDR VALUE", "write a register of space 9"),
            {.name = "eeprom-read",
             .arguments = "OFFSET LENGTH [--out FILE]",
             .summary = "read EEPROM bytes (hex dump, or raw to FILE)",
             .synopsis = {"OFFSET LENGTH [--out FILE]"},
             .description = "Reads LENGTH bytes (at most " + eepromArea +
                            ") of the EEPROM from OFFSET and prints them as a hex\ndump.\n",
             .options = {{.name = "out",
                          .valueName = "FILE",
                          .help = "write the raw bytes to FILE instead"}}},
            registerCommand("eeprom-write", "OFFSET FILE",
                            "write FILE's bytes to the EEPROM from OFFSET"),
            registerCommand("message", "FILE", "send FILE's bytes as a modem message")}};
}

}  // namespace

// The table is built on first use, not at program start, so it doesn't depend on the order in
// which static objects of different files are initialised.
const ProgramDef& modemProgram() {
    static const ProgramDef program = makeModem();
    return program;
}

}  // namespace cmdline
