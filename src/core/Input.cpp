#include "core/Input.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <utility>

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
    m_keyEvents.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return -1;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            m_keyEvents.push_back({int(event.key.keysym.sym), event.type == SDL_KEYDOWN});
    }

    const Uint8 buttons = SDL_GetMouseState(nullptr, nullptr);
    m_left = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    m_middle = (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    m_right = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;

    // Read here, once a frame, so that the built-in mouse look and the scripts see the same motion.
    SDL_GetRelativeMouseState(&m_motionX, &m_motionY);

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

void CInput::GetMouseMotion(int* dx, int* dy) const
{
    if (dx)
        *dx = m_motionX;
    if (dy)
        *dy = m_motionY;
}

int CInput::FindKey(std::string_view name)
{
    // SDL has names for about 230 of its codes, each once; sorted once, found by halving.
    using SNamedKey = std::pair<std::string_view, int>;
    static std::vector<SNamedKey> s_keys;
    if (s_keys.empty()) {
        // Until SDL's video starts every code is unnamed: nothing to keep yet.
        if (std::strcmp(SDL_GetKeyName(SDLK_a), "a") != 0)
            return -1;
        for (int key = 0; key < kKeyCount; ++key)
            if (const char* text = GetKeyName(key))
                s_keys.emplace_back(text, key);
        std::sort(s_keys.begin(), s_keys.end());
    }
    const auto found = std::lower_bound(s_keys.begin(), s_keys.end(), SNamedKey(name, -1));
    return found != s_keys.end() && found->first == name ? found->second : -1;
}

const char* CInput::GetKeyName(int key)
{
    if (key < 0 || key >= kKeyCount)
        return nullptr;
    // SDL answers this text for every code it has no name for.
    const char* name = SDL_GetKeyName(SDLKey(key));
    return std::strcmp(name, "unknown key") != 0 ? name : nullptr;
}
