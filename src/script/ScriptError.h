#pragma once

// What the console shows when a script fails: the error where it happened and the script
// functions it passed through, so that an author can find the line without a debugger.

struct lua_State;

// A message handler for lua_pcall: replaces the error value on top of the stack with a text
// that starts "CHUNK:LINE: " (added when the value does not already say where it came from,
// naming the engine function that raised it), followed by a short traceback of the script
// functions on the stack, innermost first. Always answers the one value it leaves.
int AddScriptErrorContext(lua_State* L);

// Notes that the engine function running now is failing because it was given `given` arguments,
// so the handler can say so whatever the error value is (the last argument). Lasts until the
// handler reads it or the next engine function starts.
void NoteWrongArgumentCount(int given);
// Forgets any such note: every engine function starts without one.
void ForgetWrongArgumentCount();
