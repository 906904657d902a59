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
};

// The keyboard and mouse state, gathered once per frame from SDL's event queue.
class CInput
{
public:
    // SDL 1.2's key-code count: valid key codes are 0..kKeyCount-1.
    static constexpr int kKeyCount = 323;

    // The process-wide input state; lives until process exit.
    static CInput& Get();

    // Drains SDL's event queue, keeping its key presses and releases, and refreshes key, button
    // and motion state; returns 0, or -1 at once on a quit event or a caught SIGINT/SIGTERM
    // (later events stay queued, the state is not refreshed).
    int Poll();
    // Makes SIGINT and SIGTERM ask the frame loop to quit. Call before SDL's video
    // starts: SDL then keeps these handlers instead of installing its own.
    void CatchQuitSignals();

    // True when the key with this SDL key code was held at the last poll; false before the first poll.
    bool IsKeyDown(int key) const;
    // The key presses and releases the last poll took from the queue, in order; valid until the next poll.
    std::span<const SKeyEvent> GetKeyEvents() const { return m_keyEvents; }
    // The left button as read at the last poll.
    bool IsLeftButtonDown() const { return m_left; }
    // Copies the three button flags of the last poll; a null pointer skips that flag.
    void GetMouseButtons(bool* left, bool* middle, bool* right) const;
    // The absolute pointer position now, in window pixels.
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

    const std::uint8_t* m_keys = nullptr; // SDL's array, owned by SDL
    std::vector<SKeyEvent> m_keyEvents;
    int m_motionX = 0;
    int m_motionY = 0;
    bool m_left = false;
    bool m_middle = false;
    bool m_right = false;
};
