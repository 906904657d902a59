#pragma once

struct lua_State;

// The standard libraries a game script gets, and file loading through the engine's file system.
//
// Opened: base (with coroutine), math, string, table, and os with only clock, time, date and
// difftime; io, debug, package and the rest of os stay closed, so a script cannot run programs,
// write files or load native code. dofile, loadfile and require read their files by name through
// the engine's file system (the working folder, then data/, then the archives), so a game split
// into files works from an archive too.

// Opens the libraries above in L; 0, or -1 when one of them could not be opened (logged).
int OpenScriptLibraries(lua_State* L);

// With on, os.time() (without a date), os.clock() and os.date() (without a time) read the engine's
// frame clock from now on, in every state opened later too: os.time() is epoch plus the frame's
// reading in whole seconds, os.clock() the frame's reading in seconds. A recorded run and its replay
// then tell a script the same times. Off by default; lasts until set again.
void SetScriptFrameClock(bool on, long long epoch);
// Puts the frame clock's os functions into L, which was opened before SetScriptFrameClock(true).
void ApplyScriptFrameClock(lua_State* L);
