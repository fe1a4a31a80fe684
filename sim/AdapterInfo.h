#pragma once
// What a driver writes to NAME.info: the adapter's description and its driver, read back as
// fields 1 and 2 of the registry record, one line each. Either may come from outside (a kernel's
// interface and driver names), so each is made printable before it is put on its line: a line
// break in a name cannot add a line, and no control or format character reaches whoever shows
// the fields.
#include <string>

namespace sim {

struct AdapterInfo {
    std::string description;
    std::string driver;

    std::string fileText() const;
};

}  // namespace sim
