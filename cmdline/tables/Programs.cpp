/*
 * Gathers the program tables and words the message for a missing adapter. findProgram searches the
 * list from allPrograms by exact name and returns null when nothing matches. noAdapterText works
 * in stages: a refused folder ends the message at once, otherwise the folder is listed, and
 * refused sockets and a cut listing are added before the closing hint.
 */
#include "cmdline/Programs.h"

#include "platform/PrintableText.h"
#include "wire/AdapterFolder.h"
#include "wire/AdapterPeer.h"
#include "wire/AdapterWire.h"

namespace cmdline {
namespace {

constexpr char kGetAnAdapter[] =
    "start the simulated adapter with 'tarvelo-adapter-sim &' or set W32N50_ADAPTERS";

// Why the sockets that the library would not use were refused: the first one named, the others
// counted. Each is asked for its listener's user, which sends it nothing.
std::string refusedSocketsText(const wire::AdapterFolder& folder,
                               const wire::AdapterListing& listing) {
    std::string first;
    size_t refused = 0;
    for (const std::string& name : listing.names) {
        std::string path = folder.path() + "/" + name + ".sock";
        std::optional<uid_t> user = wire::listenerUser(path);
        // The order of the tests matters: refused grows only for a listener whose user isn't
        // trusted, and only the first one sets the text. Three such sockets give the first one's
        // text and " (and 2 more like it)". A socket without a known user is skipped and not
        // counted.
        if (user && !wire::isTrustedUser(*user) && refused++ == 0) {
            first = wire::socketRefusalText(path, *user);
        }
    }
    if (refused > 1) {
        first += " (and " + std::to_string(refused - 1) + " more like it)";
    }
    return first;
}

}  // namespace

std::vector<const ProgramDef*> allPrograms() {
    return {&pelmoraProgram(), &tarveloProgram(), &simProgram(),    &nl80211Program(),
            &traceProgram(),   &modemProgram(),   &consoleProgram()};
}

const ProgramDef* findProgram(const std::string& name) {
    for (const ProgramDef* program : allPrograms()) {
        if (program->name == name) {
            // Points to the table itself, not into the temporary vector, so it outlives the loop.
            return program;
        }
    }
    return nullptr;
}

std::string noAdapterText() {
    wire::AdapterFolder folder(wire::adapterDirectory());
    if (std::string refused = folder.refusalText(); !refused.empty()) {
        return "no adapter: " + refused +
               "; remove it or set W32N50_ADAPTERS to a folder of your own";
    }
    // The folder comes from the environment.
    std::string text = "no adapter found in " + platform::printableText(folder.path());
    wire::AdapterListing listing = folder.list();
    if (std::string sockets = refusedSocketsText(folder, listing); !sockets.empty()) {
        text += ": " + sockets;
    }
    if (listing.cut) {
        text += "; " + folder.cutText();
    }
    return text + "; " + kGetAnAdapter;
}

}  // namespace cmdline
