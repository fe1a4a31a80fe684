#pragma once
// The windows' pictures are compiled into this static library; a program that links it gets
// them registered only through a call that references them.
#include <QIcon>
#include <QPixmap>

// The program's own picture: its windows' icon, the tray icon, the General page's radio picture.
inline constexpr char kProgramIcon[] = ":/icons/tarvelo-utility.png";

void EnsureGuiResources();

// A PNG picture of the resources, read once. Qt's own PNG reader reads it: the general image
// loader would load and ask every image plugin installed first, which costs the start-up
// milliseconds before the main window shows.
QPixmap ResourcePixmap(const char* path);
QIcon ResourceIcon(const char* path);
