#pragma once
// The desktop notifications of the link, one text for each thing that can happen to it. A
// network's name is the adapter's report: it is shown printable, and an empty one is a name
// not known.
#include <string>

struct LinkNotice {
    std::string title;
    std::string body;
    bool operator==(const LinkNotice&) const = default;
};

LinkNotice adapterGoneNotice();
// "Adapter back", with ", connected to X" when the adapter came back associated with X.
LinkNotice adapterBackNotice(const std::string& network);
// "Connected to X"; "Connected" when the name did not come in time.
LinkNotice connectedNotice(const std::string& network);
// "Link lost", or "Disconnected" when the user asked for it.
LinkNotice linkLostNotice(bool userDisconnect);
