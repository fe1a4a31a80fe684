/*
 * Decides the tray state by precedence: a missing adapter comes first, then the level of a known
 * signal, then a connection in progress. What remains is not connected.
 */
#include "TrayState.h"

#include "SiteList.h"

TrayState trayStateFor(const TrayFacts& facts) {
    if (!facts.adapterPresent) {
        return TrayState::NoAdapter;
    }
    if (facts.associated && facts.signalDbm) {
        switch (CSiteList::IconForSignal(*facts.signalDbm)) {
            case SignalIcon::Excellent:
                return TrayState::Excellent;
            case SignalIcon::Good:
                return TrayState::Good;
            case SignalIcon::Fair:
                return TrayState::Fair;
            // The tray has no level of its own for Connected, so it shares Poor.
            case SignalIcon::Connected:
            case SignalIcon::Poor:
                return TrayState::Poor;
        }
    }
    // An association whose network the stations do not show yet is still being taken in.
    if (facts.associated || facts.connecting) {
        return TrayState::Connecting;
    }
    return TrayState::NotConnected;
}
