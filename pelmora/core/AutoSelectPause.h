#pragma once
// The automatic selection's pause. A disconnect asked for by the user puts the adapter in the
// "Disconnect" network mode and stores the pause in the application key, so that no poller (of
// pelmora or of a later process) connects a profile again behind the user's back; the next
// connect, from either program, ends it.
class AppProfile;
class CDriverLink;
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
    // The same in the windows' order: the pause stored on the window thread, the mode sent on
    // the driver queue, the connection forgotten inside the main section once it answered.
    static void PostDisconnect(CPelmoraApp& app);

private:
    static void Pause(AppProfile& store);
    // Driver exchanges only.
    static bool SendDisconnectMode(CDriverLink& link);
    // Inside the main section.
    static void ForgetConnection(CPelmoraApp& app);
};
