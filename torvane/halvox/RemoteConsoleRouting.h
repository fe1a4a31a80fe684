#pragma once
// The exports' choice between the local adapter link and a remote console (a RemoteConsole
// element in Halvox.xml at load).
#include <string>

#include "torvane.h"

// Callable without the library lock: the routing is settled at load.
bool isRoutedToRemoteConsole();
// The exchanges below need no call frame; they let the calling thread's hold on the library
// lock go while the console works, since a console on this machine takes that lock to serve.
// Has the console open the adapter of that name (empty: search): MIVO_OK when it reports one
// open, else MIVO_ERR_NO_ADAPTER.
int connectRemoteConsole(const std::string& adapterName);
// MIVO_OK with the console's reply in the record, else MIVO_ERR_EXCHANGE, record unchanged.
int execOidOnRemoteConsole(OidRequest* request);
void disconnectRemoteConsole();
