/*
 * Stores the notification switch as 1 or 0 and reads any nonzero value as on.
 */
#include "DesktopPreferences.h"

#include "AppProfile.h"

bool CDesktopPreferences::NotificationsOn(AppProfile& profile) {
    return profile.getInt("", kNotificationsEntry, 1) != 0;
}

void CDesktopPreferences::SetNotifications(AppProfile& profile, bool on) {
    profile.writeInt("", kNotificationsEntry, on ? 1 : 0);
}
