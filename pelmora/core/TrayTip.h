#pragma once
// The notification area's tip for one look at the adapter: the program's name, then whether an
// adapter was found, the link is down, or the network it is connected to.
#include <optional>
#include <string>

#include "LinkEventDetector.h"

inline constexpr char kTrayTipNoAdapter[] = "Tarvelo Utility\nNo adapter found";

// None while the adapter is associated with a network whose name is not known yet: the tip then
// keeps what it said, rather than a connection to no name.
std::optional<std::string> trayTipFor(const LinkReading& reading);
