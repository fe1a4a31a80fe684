#pragma once
// The program's two sections, main and statistics, through which the user-interface thread and
// the statistics poller share the managers and the statistics. The application object provides
// them; model code that must not interleave with the other thread takes them through this port.
// A thread may take the statistics section while it holds the main one, never the other way.
enum class Section { Main = 0, Statistics = 1 };

class SectionLocks {
public:
    virtual ~SectionLocks() = default;

    // True when the caller now holds the section. Never waits on the section's gate; for the
    // main section also false at once while the user-interface thread is already inside it.
    virtual bool TryLockSection(Section section) = 0;
    virtual void UnlockSection(Section section) = 0;
};
