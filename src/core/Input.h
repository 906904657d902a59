#pragma once

#include <cstdint>

// The keyboard and mouse state, gathered once per frame from SDL's event queue.
class CInput
{
public:
    // SDL 1.2's key-code count: valid key codes are 0..kKeyCount-1.
    static constexpr int kKeyCount = 323;

    // The process-wide input state; lives until process exit.
    static CInput& Get();

    // Drains SDL's event queue and refreshes key and button state; returns 0, or
    // -1 at once on a quit event or a caught SIGINT/SIGTERM (later events stay queued,
    // the state is not refreshed).
    int Poll();
    // Makes SIGINT and SIGTERM ask the frame loop to quit. Call before SDL's video
    // starts: SDL then keeps these handlers instead of installing its own.
    void CatchQuitSignals();

    // True when the key with this SDL key code was held at the last poll; false before the first poll.
    bool IsKeyDown(int key) const;
    // The left button as read at the last poll.
    bool IsLeftButtonDown() const { return m_left; }
    // Copies the three button flags of the last poll; a null pointer skips that flag.
    void GetMouseButtons(bool* left, bool* middle, bool* right) const;
    // The absolute pointer position now, in window pixels.
    void GetMouseState(int* x, int* y) const;
    // Pointer motion in pixels since the previous call.
    void GetRelativeMouseState(int* dx, int* dy) const;

private:
    CInput() = default;

    const std::uint8_t* m_keys = nullptr; // SDL's array, owned by SDL
    bool m_left = false;
    bool m_middle = false;
    bool m_right = false;
};
