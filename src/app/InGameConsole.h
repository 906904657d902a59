#pragma once

#include "core/Input.h"

#include <bitset>
#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The console inside the game: the backquote key opens it over the game, showing the console's
// recent lines (what scripts print, the engine's messages, the console's own results) and a line
// to type Lua into. Enter runs the line in the game's interpreter and shows its results or its
// error; the up and down arrows walk through the lines entered before. While it is open it has
// the keyboard: the game's key function and IsKeyDown see nothing, the engine's own controls
// rest, and the game goes on running.
class CInGameConsole
{
public:
    // SDL key codes the console answers to.
    static constexpr int kKeyBackquote = 96; // opens and closes it (unless it types "~")
    static constexpr int kKeyEscape = 27;    // closes it
    static constexpr int kKeyBackspace = 8;
    static constexpr int kKeyReturn = 13;
    static constexpr int kKeyPadEnter = 271;
    static constexpr int kKeyUp = 273;
    static constexpr int kKeyDown = 274;
    // The longest line it takes, in bytes: typing past it does nothing.
    static constexpr std::size_t kMaxLineBytes = 1000;
    // How many lines entered are kept to recall, the oldest going first.
    static constexpr std::size_t kHistoryLines = 100;
    // What the line being typed is shown after.
    static constexpr const char* kPrompt = "> ";

    // The process-wide console; lives until process exit.
    static CInGameConsole& Get();

    // Closed, with nothing typed and no key held; the lines entered stay to be recalled. An
    // engine start calls it.
    void Reset();

    // Reads the frame's key events in order: the console takes the presses while it is open (and
    // the backquote press that opens it) and their releases; the game gets the others, among them
    // the releases of keys it saw go down before the console opened, so that no key it follows
    // stays down. Returns the events the game gets, in order; owned by the console and valid until
    // the next call.
    std::span<const SKeyEvent> TakeKeyEvents(std::span<const SKeyEvent> events);
    // Whether the console is open: it has the keyboard.
    bool IsOpen() const { return m_open; }
    // The line being typed, UTF-8, without the prompt.
    const std::string& GetLine() const { return m_line; }
    // The lines entered, oldest first, each once in a row.
    const std::deque<std::string>& GetHistory() const { return m_history; }

    // Runs line as Lua in the game's interpreter as Enter does, writing to the console "> " and
    // the line, then the values it answers (tostring'd, tabs between) when it reads as an
    // expression, or its error as a script error; true when it ran without error. Nothing runs
    // without an interpreter or once the game is being interrupted (false).
    static bool RunLine(std::string_view line);

    // When open and a window exists, draws the console over the top part of the frame in the
    // default font: the recent console lines that fit, and the prompt with the line and a cursor.
    void Draw();

private:
    CInGameConsole() = default;

    // Handles one key press while open.
    void Press(const SKeyEvent& event);
    // Runs the line typed and starts an empty one.
    void Enter();
    // Moves through the history: -1 back, +1 forward.
    void Recall(int step);

    bool m_open = false;
    std::string m_line;
    std::string m_draft; // the line being typed before the up arrow went into the history
    std::deque<std::string> m_history;
    std::size_t m_historyAt = 0; // m_history.size() while on the line being typed
    std::bitset<CInput::kKeyCount> m_consoleHeld; // keys whose press the console took, until released
    std::vector<SKeyEvent> m_forGame;
    std::string m_shown; // a line as drawn (tabs expanded), kept to reuse its storage
};
