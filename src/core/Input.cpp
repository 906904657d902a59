#include "core/Input.h"

#include <SDL.h>

CInput& CInput::Get()
{
    static CInput input;
    return input;
}

int CInput::Poll()
{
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
