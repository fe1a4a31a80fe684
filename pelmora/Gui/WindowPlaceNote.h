#pragma once
// Where the running copy's window goes when it is put away, for the message of a second copy,
// which cannot see the first one's notification area. A small file in the user's runtime folder,
// where the program's lock lives, written only by the copy that holds that lock.
#include <optional>
#include <string>

class WindowPlaceNote {
public:
    enum class Place { kUnknown, kNotificationArea, kTaskBar };

    WindowPlaceNote();

    // Not kept when the runtime folder cannot be used; the message then covers both places.
    void Record(Place place) const;
    Place Recorded() const;

    // What a second copy prints for the recorded place, newline included.
    static std::string AlreadyRunningMessage(Place place);

private:
    std::optional<std::string> m_path;
};
