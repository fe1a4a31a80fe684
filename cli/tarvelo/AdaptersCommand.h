#pragma once
#include <cstdio>

namespace cli {

// `tarvelo adapters`: lists the registered adapters, opens each through the library and shows
// the result of one request, then shows which adapter a search opens; as JSON with `asJson`.
int runAdaptersCommand(FILE* out, FILE* err, bool asJson);

}  // namespace cli
