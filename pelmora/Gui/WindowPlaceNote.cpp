/*
 * Keeps one word on disk that tells a second copy where the running copy's window is put away, and
 * builds the sentence that copy prints. The constructor works out the path once; without a runtime
 * folder it stays empty, Record does nothing and Recorded gives kUnknown. Record and Recorded
 * share wordFor, so the words written and the words compared cannot drift apart. A note that is
 * absent, unreadable or unfamiliar also reads as kUnknown, which AlreadyRunningMessage turns into
 * the text naming both places.
 */
#include "WindowPlaceNote.h"

#include <QFile>
#include <QSaveFile>

#include "platform/DebugOutput.h"
#include "platform/UserPaths.h"

namespace {

constexpr char kFileName[] = "/pelmora-window-place";
constexpr char kNotificationAreaWord[] = "notification-area";
constexpr char kTaskBarWord[] = "task-bar";
constexpr char kUnknownWord[] = "unknown";
// More than the longest word: a longer file is no note of ours.
constexpr qint64 kMostRead = 64;

constexpr char kRunningPrefix[] = "pelmora: the Tarvelo Utility is already running for this user; ";
constexpr char kInNotificationArea[] = "its icon is in the notification area.\n";
constexpr char kOnTaskBar[] = "its window is on the task bar.\n";
constexpr char kEitherPlace[] =
    "its icon is in the notification area or, if it has none, its window is on the task bar.\n";

const char* wordFor(WindowPlaceNote::Place place) {
    switch (place) {
        case WindowPlaceNote::Place::kUnknown:
            return kUnknownWord;
        case WindowPlaceNote::Place::kNotificationArea:
            return kNotificationAreaWord;
        case WindowPlaceNote::Place::kTaskBar:
            return kTaskBarWord;
    }
    return kUnknownWord;
}

}  // namespace

WindowPlaceNote::WindowPlaceNote() {
    if (auto folder = platform::userRuntimeDirectory()) {
        m_path = *folder + kFileName;
    }
}

void WindowPlaceNote::Record(Place place) const {
    if (!m_path) {
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a reader finds the
    // earlier note or the whole new one, never half a word.
    QSaveFile file(QString::fromStdString(*m_path));
    bool written = file.open(QIODevice::WriteOnly) && file.write(wordFor(place)) >= 0;
    if (!written || !file.commit()) {
        // A second copy then names both places; nothing else depends on the note.
        platform::debugPrintf("\nWindowPlaceNote: cannot write %s", m_path->c_str());
    }
}

WindowPlaceNote::Place WindowPlaceNote::Recorded() const {
    if (!m_path) {
        return Place::kUnknown;
    }
    QFile file(QString::fromStdString(*m_path));
    if (!file.open(QIODevice::ReadOnly)) {
        return Place::kUnknown;
    }
    const QByteArray word = file.read(kMostRead);
    for (Place place : {Place::kNotificationArea, Place::kTaskBar}) {
        // The whole content must equal the word: a trailing newline would already give kUnknown.
        // The word "unknown" is not in the loop, since it ends at the same result.
        if (word == wordFor(place)) {
            return place;
        }
    }
    return Place::kUnknown;
}

std::string WindowPlaceNote::AlreadyRunningMessage(Place place) {
    switch (place) {
        case Place::kNotificationArea:
            return std::string(kRunningPrefix) + kInNotificationArea;
        case Place::kTaskBar:
            return std::string(kRunningPrefix) + kOnTaskBar;
        case Place::kUnknown:
            return std::string(kRunningPrefix) + kEitherPlace;
    }
    return std::string(kRunningPrefix) + kEitherPlace;
}
