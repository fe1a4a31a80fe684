#pragma once
// The automatic selection's pause and hold, stored in the application key so that every process
// of the user (pelmora's poller, tarvelo) sees them. A disconnect asked for by the user puts the
// adapter in the "Disconnect" network mode and stores the pause, so that no poller connects a
// profile again behind the user's back; the next connect, from either program, ends it. An
// explicit connect (the command line, the site window, the Profiles page) stores a hold with a
// number of its own: the selection stands back while that connect waits for its association and,
// once it has it, until that link is lost (see CConnectHoldWatch).
#include <cstdint>

class AppProfile;
class CDriverLink;
class CPelmoraApp;

class CAutoSelectPause {
public:
    static constexpr const char* kEntry = "AutoSelectPaused";
    static constexpr const char* kHoldEntry = "AutoSelectHeld";

    static bool IsPaused(AppProfile& store);
    // Ends the pause; writes nothing when there is none.
    static void Resume(AppProfile& store);
    // Stores the pause, then sends the "Disconnect" network mode and forgets the connected
    // station. False when the adapter did not accept it (the pause stays: the user asked for
    // no connection).
    static bool Disconnect(CPelmoraApp& app);
    // The same in the windows' order: the pause stored on the window thread, the mode sent on
    // the driver queue, the connection forgotten inside the main section once it answered.
    static void PostDisconnect(CPelmoraApp& app);

    // Before an explicit connect's exchanges: a new hold, then the pause ended. Returns the
    // hold's number.
    static uint32_t HoldForConnect(AppProfile& store);
    // The number of the hold in force; 0 when there is none.
    static uint32_t HoldNumber(AppProfile& store);
    // Ends hold `number` (the connect failed, or its link is lost); a newer hold stays.
    static void EndHold(AppProfile& store, uint32_t number);

private:
    static void Pause(AppProfile& store);
    // Driver exchanges only.
    static bool SendDisconnectMode(CDriverLink& link);
    // Inside the main section.
    static void ForgetConnection(CPelmoraApp& app);
};
