/*
 * Turns an adapter's description and driver into its two-line info text.
 */
#include "AdapterInfo.h"

#include "platform/PrintableText.h"

namespace sim {

std::string AdapterInfo::fileText() const {
    return platform::printableText(description) + '\n' + platform::printableText(driver) + '\n';
}

}  // namespace sim
