#pragma once
// The adapters registered in the adapter directory, as registry records.
#include <optional>
#include <string>
#include <vector>

#include "w32n50.h"

namespace w32n50 {

// Names of every NAME.sock in the adapter directory, valid names only, in byte order.
std::vector<std::string> registeredAdapterNames();

// The first registered name that sorts after `previous` (empty: the first of all).
std::optional<std::string> adapterAfter(const std::string& previous);

// Fills the record for NAME: fields 1 and 2 from NAME.info, field 3 the name.
void fillRegistryRecord(const std::string& name, W32N_ADAPTER_REGISTRY_INFO& record);

}  // namespace w32n50
