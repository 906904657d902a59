#include "core/Input.h"

#include <SDL.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_quitSignal = 0;

// Only sets a flag: SDL's own handler pushes onto the event queue, which takes a lock
// and can hang or corrupt the queue when the signal lands inside an SDL call.
void OnQuitSignal(int)
{
    g_quitSignal = 1;
}

} // namespace

CInput& CInput::Get()
{
    static CInput input;
    return input;
}

void CInput::CatchQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int CInput::Poll()
{
    if (g_quitSignal) {
        g_quitSignal = 0;
        return -1;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return -1;
    }

    const Uint8 buttons = SDL_GetMouseState(nullptr, nullptr);
    m_left = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    m_middle = (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    m_right = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;

    m_keys = SDL_GetKeyState(nullptr);
    return 0;
}

bool CInput::IsKeyDown(int key) const
{
    if (!m_keys || key < 0 || key >= kKeyCount)
        return false;
    return m_keys[key] != 0;
}

void CInput::GetMouseButtons(bool* left, bool* middle, bool* right) const
{
    if (left)
        *left = m_left;
    if (middle)
        *middle = m_middle;
    if (right)
        *right = m_right;
}

void CInput::GetMouseState(int* x, int* y) const
{
    SDL_GetMouseState(x, y);
}

void CInput::GetRelativeMouseState(int* dx, int* dy) const
{
    SDL_GetRelativeMouseState(dx, dy);
}
