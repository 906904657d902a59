#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// One press or release of a key, as the event queue reported it.
struct SKeyEvent
{
    int key;   // SDL key code
    bool down; // pressed (true) or released
    std::uint16_t unicode = 0; // the character a press types (shift and layout applied); 0 for none
};

// What one poll took from outside: the events that matter to the game, in order, and the pointer
// and key state read after them. A live poll gathers it from SDL; a replay supplies a recorded one.
struct SInputFrame
{
    enum class EEvent : std::uint8_t
    {
        KeyDown,    // code: key, unicode: the character typed
        KeyUp,      // code: key
        ButtonDown, // code: SDL button number
        Focus,      // code: 1 gained, 0 lost
        Shown,      // code: 1 shown, 0 minimised
        Quit,       // the window's close, or a quit signal seen at the poll: the poll ends here
    };
    struct SEvent
    {
        EEvent type;
        std::uint16_t code = 0;
        std::uint16_t unicode = 0;
    };

    std::vector<SEvent> events;
    std::uint8_t buttons = 0;         // SDL's button mask after the events
    int motionX = 0, motionY = 0;     // relative motion summed since the last poll
    int mouseX = 0, mouseY = 0;       // the pointer's place in the window
    std::vector<std::uint16_t> toggled; // keys whose held state changed since the last poll

    void Clear()
    {
        events.clear();
        toggled.clear();
        buttons = 0;
        motionX = motionY = mouseX = mouseY = 0;
    }
};

// The keyboard and mouse state, gathered once per frame from SDL's event queue.
class CInput
{
public:
    // SDL 1.2's key-code count: valid key codes are 0..kKeyCount-1.
    static constexpr int kKeyCount = 323;

    // The process-wide input state; lives until process exit.
    static CInput& Get();

    // How the pointer is held (SetMouseGrab): while the built-in mouse look is on, always, never.
    enum class EMouseGrab { FollowLook, Always, Never };

    // Drains SDL's event queue, keeping its key presses and releases, and refreshes key, button
    // and motion state; returns 0, or -1 at once when the game is to end (IsQuitRequested; later
    // events stay queued, the state is not refreshed).
    int Poll();
    // The same with frame (a recorded poll) in place of SDL's queue; answers as Poll did when the
    // frame was gathered. frame is copied: GetLastFrame then reads it.
    int PollFrom(const SInputFrame& frame);
    // Empties SDL's event queue without looking at it, but for the window's close, which asks the
    // game to end (a replay's window: its input is the recording's, yet it closes as any).
    void DiscardLiveEvents();
    // What the last poll took, as PollFrom would take it again; valid until the next poll.
    const SInputFrame& GetLastFrame() const { return m_frame; }
    // Makes SIGINT and SIGTERM ask the frame loop to quit (a second SIGINT ends the process at
    // once), and starts the quit and pointer state afresh. Call once an engine start, before SDL's
    // video starts: SDL then keeps these handlers instead of installing its own.
    void CatchQuitSignals();
    // Starts the quit, pointer and key state afresh, as CatchQuitSignals does, without touching the
    // signal handlers.
    void Reset();
    // listener is called from inside the signal handler on the first quit signal, so it must be
    // async-signal-safe; null for none. Lasts until set again.
    static void SetQuitSignalListener(void (*listener)());

    // Asks the frame loop to end once this frame is over (Quit()); lasts until the next start.
    void RequestQuit() { m_quitRequested = true; }
    // True once the game is to end: the window's close, a quit signal, or RequestQuit.
    bool IsQuitRequested() const;
    // For a script running long, between polls: takes the window's close from SDL's event queue,
    // leaving the other events queued; true when it was there.
    bool TakeQuitEvent();

    // How the pointer is to be held from now on; Always also takes back a pointer that Escape let go.
    void SetMouseGrab(EMouseGrab mode);
    EMouseGrab GetMouseGrab() const { return m_mouseGrab; }
    // Holds the pointer (hidden and kept in the window) or frees it, once a frame after Poll: held
    // while the mode asks for it (FollowLook: while lookOn), a window is open, shown and focused,
    // and the player has not let it go with Escape.
    void UpdateMouseGrab(bool lookOn);
    // Whether the pointer is held now.
    bool IsMouseHeld() const { return m_held; }
    // Whether the player has let the pointer go with Escape (until a click in the window) or the
    // window has lost the focus: the built-in mouse look rests meanwhile.
    bool IsPointerLetGo() const { return m_letGo || !m_focused; }

    // True when the key with this SDL key code was held at the last poll; false before the first poll.
    bool IsKeyDown(int key) const;
    // The key presses and releases the last poll took from the queue, in order; valid until the next poll.
    std::span<const SKeyEvent> GetKeyEvents() const { return m_keyEvents; }
    // The left button as read at the last poll.
    bool IsLeftButtonDown() const { return m_left; }
    // Copies the three button flags of the last poll; a null pointer skips that flag.
    void GetMouseButtons(bool* left, bool* middle, bool* right) const;
    // The pointer's position in window pixels at the last poll.
    void GetMouseState(int* x, int* y) const;
    // The pointer's motion in pixels between the last two polls; a null pointer skips that axis.
    void GetMouseMotion(int* dx, int* dy) const;

    // The SDL key code SDL names name ("a", "up", "left shift", "f1"), or -1 for a name SDL gives
    // no key. Names are known once SDL's video has started.
    static int FindKey(std::string_view name);
    // SDL's name of a key code, or null for a code SDL has no name for; a static text.
    static const char* GetKeyName(int key);

private:
    CInput() = default;
    // Takes what SDL's queue and state hold into m_frame; false when the game is to end.
    bool Gather();
    // Brings the state up to m_frame; 0, or -1 when it holds a quit.
    int Apply();

    SInputFrame m_frame;
    std::uint8_t m_keys[kKeyCount] = {};
    bool m_polled = false; // a poll has happened since the start
    std::vector<SKeyEvent> m_keyEvents;
    bool m_left = false;
    bool m_middle = false;
    bool m_right = false;
    // The press of the click that took the pointer back belongs to the window, not the game: the
    // left button reads as up until it is released.
    bool m_swallowLeft = false;

    bool m_quitRequested = false;
    EMouseGrab m_mouseGrab = EMouseGrab::FollowLook;
    bool m_letGo = false;
    bool m_held = false;
    bool m_focused = true; // SDL starts a window as focused and shown, and says when that changes
    bool m_shown = true;
};
