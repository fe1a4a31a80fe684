#pragma once
// The desktop's preferences beside the others in the application key: whether link changes
// are told as desktop notifications (on unless turned off).
class AppProfile;

class CDesktopPreferences {
public:
    static constexpr const char* kNotificationsEntry = "Notifications";

    static bool NotificationsOn(AppProfile& profile);
    static void SetNotifications(AppProfile& profile, bool on);
};
