#pragma once

// Stopping a script that does not return. A script stuck in a loop never gives the frame loop
// back, so the window's close and the quit signals reach it here: the running script fails with
// the error "interrupted", reported as any script error, and the engine's own calls (events, frame
// and key functions, the start-up script) that would start afterwards are skipped: the game is
// ending. The interpreter's one hook also keeps the console flowing (CConsole::KeepFlowing).

struct lua_State;

namespace ScriptInterrupt {

// Gives L the hook and makes it the interpreter an interrupt stops, the first quit signal among
// the interrupts (CInput::SetQuitSignalListener); starts without an interrupt.
void Install(lua_State* L);
// Forgets the interpreter (before it is closed): a later interrupt is only noted.
void Forget();

// Interrupts the running script once it has gone on a quarter of a second (one that ends sooner
// ends as it would), and skips every script call after it. Only sets a flag: safe inside a signal
// handler.
void Request();
// Whether an interrupt was requested since Install.
bool WasRequested();

// Brackets one of the engine's own calls into the interpreter (not a script's call into an
// engine function): an interrupt stops only code running inside one, and the window's close is
// looked for only while one has run long.
class CRun
{
public:
    CRun();
    ~CRun();
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;
};

} // namespace ScriptInterrupt
