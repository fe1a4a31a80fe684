#pragma once
// What the notification-area icon tells at a glance, decided from the model's facts alone so
// that the windows only draw it.
#include <optional>

enum class TrayState {
    NoAdapter,
    NotConnected,
    // The automatic selection's countdown runs, or a connect waits for the association.
    Connecting,
    // Connected, in the quality levels of the available-networks list.
    Excellent,
    Good,
    Fair,
    Poor,
};

struct TrayFacts {
    bool adapterPresent = false;
    bool associated = false;
    bool connecting = false;
    // The connected station's signal; none while the adapter's network is not among the
    // stations yet.
    std::optional<int> signalDbm;
};

TrayState trayStateFor(const TrayFacts& facts);
