#pragma once
// The adapters registered in the adapter folder, as registry records.
#include <optional>
#include <string>

#include "w32n50.h"
#include "wire/AdapterFolder.h"

namespace w32n50 {

// Whether the folder may be used; a refused one is named, with the reason, in the debug output.
// A missing folder is not refused: it holds no adapter.
bool folderAccepted(const wire::AdapterFolder& folder);

// The first registered name of a fresh listing.
std::optional<std::string> firstAdapter(const wire::AdapterFolder& folder);
// The registered name that follows `previous`, from the listing the walk made.
std::optional<std::string> adapterAfter(const wire::AdapterFolder& folder,
                                        const std::string& previous);

// Fills the record for NAME: fields 1 and 2 from NAME.info, field 3 the name.
void fillRegistryRecord(const wire::AdapterFolder& folder, const std::string& name,
                        W32N_ADAPTER_REGISTRY_INFO& record);

}  // namespace w32n50
