#pragma once
// The exports' choice between the local adapter link and a remote console (a RemoteConsole
// element in Halvox.xml at load). Called inside an export's call frame.
#include "torvane.h"

bool isRoutedToRemoteConsole();
// MIVO_OK when the console answers the adapter check, else MIVO_ERR_NO_ADAPTER.
int connectRemoteConsole();
// MIVO_OK with the console's reply in the record, else MIVO_ERR_EXCHANGE, record unchanged.
int execOidOnRemoteConsole(OidRequest* request);
void disconnectRemoteConsole();
