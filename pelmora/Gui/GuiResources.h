#pragma once
// The windows' pictures are compiled into this static library; a program that links it gets
// them registered only through a call that references them.
void EnsureGuiResources();
