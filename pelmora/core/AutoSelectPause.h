#pragma once
// The automatic selection's pause. A disconnect asked for by the user puts the adapter in the
// "Disconnect" network mode and stores the pause in the application key, so that no poller (of
// pelmora or of a later process) connects a profile again behind the user's back; the next
// connect, from either program, ends it.
class AppProfile;
class CPelmoraApp;

class CAutoSelectPause {
public:
    static constexpr const char* kEntry = "AutoSelectPaused";

    static bool IsPaused(AppProfile& store);
    // Ends the pause; writes nothing when there is none.
    static void Resume(AppProfile& store);
    // Stores the pause, then sends the "Disconnect" network mode and forgets the connected
    // station. False when the adapter did not accept it (the pause stays: the user asked for
    // no connection).
    static bool Disconnect(CPelmoraApp& app);
};
