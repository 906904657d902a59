// Design notes.
//
// Quitting. The window's close, SIGINT and SIGTERM, and Quit() all end the frame loop at its next
// check; the first quit signal also tells a listener (the script host, which interrupts a script
// that is running: a stuck script never reaches the frame loop's check). A second SIGINT means the
// player has given up waiting: the handler puts back the default action and raises it again, so
// the process ends at once, by that signal, as an interrupted program does. A second SIGTERM
// changes nothing: a sender that repeats it while the shut-down runs asks for the same end.
//
// The pointer. SDL 1.2 on X11 reports motion relative to where the pointer was, unbounded by the
// window, only while the input is grabbed and the cursor hidden (it warps the pointer back to the
// window's centre itself); SDL_GetRelativeMouseState then sums those moves. So the pointer is held
// with both, and let go with both. SDL_WM_GrabInput retries until X grants the grab, which it
// refuses to a window that is not shown: the grab is only asked for while SDL says the window is
// shown and has the focus. Escape lets go only a pointer that is held; any of the three buttons
// in the window takes it back, but the wheel (buttons 4 and 5) does not. Whether the pointer is
// held is kept here, not asked of SDL: its dummy driver answers "off" to every query. It starts
// afresh with each engine start, as the video start that follows drops any grab.

#include "core/Input.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <utility>

namespace {

volatile std::sig_atomic_t g_quitSignal = 0;
void (*volatile g_quitListener)() = nullptr;

// Sets a flag and tells the listener: SDL's own handler pushes onto the event queue, which takes a
// lock and can hang or corrupt the queue when the signal lands inside an SDL call.
void OnQuitSignal(int signal)
{
    if (g_quitSignal) {
        if (signal == SIGINT) {
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            sigemptyset(&action.sa_mask);
            sigaction(SIGINT, &action, nullptr);
            raise(SIGINT);
        }
        return;
    }
    g_quitSignal = 1;
    if (void (*listener)() = g_quitListener)
        listener();
}

} // namespace

CInput& CInput::Get()
{
    static CInput input;
    return input;
}

void CInput::CatchQuitSignals()
{
    Reset();
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void CInput::Reset()
{
    g_quitSignal = 0;
    m_quitRequested = false;
    m_mouseGrab = EMouseGrab::FollowLook;
    m_letGo = false;
    m_held = false;
    m_swallowLeft = false;
    m_focused = true;
    m_shown = true;
    m_frame.Clear();
    m_keyEvents.clear();
    std::fill(std::begin(m_keys), std::end(m_keys), std::uint8_t(0));
    m_polled = false;
}

void CInput::SetQuitSignalListener(void (*listener)())
{
    g_quitListener = listener;
}

bool CInput::IsQuitRequested() const
{
    return m_quitRequested || g_quitSignal;
}

bool CInput::TakeQuitEvent()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_PumpEvents();
    // Motion is summed in SDL's mouse state as well, which is what Poll reads: queued motion
    // events only fill SDL's queue, and a full queue would lose the close.
    SDL_Event events[32];
    while (SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
    if (SDL_PeepEvents(events, 1, SDL_GETEVENT, SDL_QUITMASK) <= 0)
        return false;
    m_quitRequested = true;
    return true;
}

int CInput::Poll()
{
    // A poll that met a quit still takes what came before it.
    Gather();
    return Apply();
}

int CInput::PollFrom(const SInputFrame& frame)
{
    if (IsQuitRequested())
        return -1;
    m_frame = frame;
    return Apply();
}

void CInput::DiscardLiveEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            m_quitRequested = true;
}

bool CInput::Gather()
{
    using E = SInputFrame::EEvent;
    m_frame.Clear();
    if (IsQuitRequested()) {
        m_frame.events.push_back({E::Quit});
        return false;
    }
    // Presses carry the character they type (for text entry such as the in-game console); SDL
    // forgets the setting when its video restarts, and keeping it on costs a flag.
    SDL_EnableUNICODE(1);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            // Later events stay queued, and the state is not read: the game is over.
            m_frame.events.push_back({E::Quit});
            return false;
        case SDL_KEYDOWN:
            m_frame.events.push_back({E::KeyDown, std::uint16_t(event.key.keysym.sym), event.key.keysym.unicode});
            break;
        case SDL_KEYUP:
            m_frame.events.push_back({E::KeyUp, std::uint16_t(event.key.keysym.sym)});
            break;
        case SDL_MOUSEBUTTONDOWN:
            m_frame.events.push_back({E::ButtonDown, event.button.button});
            break;
        case SDL_ACTIVEEVENT:
            if (event.active.state & SDL_APPINPUTFOCUS)
                m_frame.events.push_back({E::Focus, std::uint16_t(event.active.gain != 0)});
            if (event.active.state & SDL_APPACTIVE)
                m_frame.events.push_back({E::Shown, std::uint16_t(event.active.gain != 0)});
            break;
        default:
            break;
        }
    }
    m_frame.buttons = SDL_GetMouseState(&m_frame.mouseX, &m_frame.mouseY);
    SDL_GetRelativeMouseState(&m_frame.motionX, &m_frame.motionY);
    if (const Uint8* keys = SDL_GetKeyState(nullptr)) {
        for (int key = 0; key < kKeyCount; ++key)
            if ((keys[key] != 0) != (m_keys[key] != 0))
                m_frame.toggled.push_back(std::uint16_t(key));
    }
    return true;
}

int CInput::Apply()
{
    using E = SInputFrame::EEvent;
    m_keyEvents.clear();
    for (const SInputFrame::SEvent& event : m_frame.events) {
        switch (event.type) {
        case E::Quit:
            m_quitRequested = true;
            return -1;
        case E::KeyDown:
        case E::KeyUp:
            m_keyEvents.push_back({int(event.code), event.type == E::KeyDown, event.unicode});
            if (event.type == E::KeyDown && event.code == SDLK_ESCAPE && IsMouseHeld())
                m_letGo = true;
            break;
        case E::ButtonDown:
            if (m_letGo && event.code <= SDL_BUTTON_RIGHT) {
                m_letGo = false;
                m_swallowLeft = m_swallowLeft || event.code == SDL_BUTTON_LEFT;
            }
            break;
        case E::Focus:
            m_focused = event.code != 0;
            break;
        case E::Shown:
            m_shown = event.code != 0;
            break;
        }
    }

    const std::uint8_t buttons = m_frame.buttons;
    m_left = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    m_swallowLeft = m_swallowLeft && m_left;
    m_left = m_left && !m_swallowLeft;
    m_middle = (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    m_right = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    // Read once a frame, so that the built-in mouse look and the scripts see the same motion.
    for (const std::uint16_t key : m_frame.toggled)
        if (key < kKeyCount)
            m_keys[key] = m_keys[key] ? 0 : 1;
    m_polled = true;
    return 0;
}

void CInput::SetMouseGrab(EMouseGrab mode)
{
    m_mouseGrab = mode;
    if (mode == EMouseGrab::Always)
        m_letGo = false;
}

void CInput::UpdateMouseGrab(bool lookOn)
{
    const bool wanted = m_mouseGrab == EMouseGrab::Always || (m_mouseGrab == EMouseGrab::FollowLook && lookOn);
    const bool hold = wanted && !m_letGo && m_focused && m_shown && SDL_GetVideoSurface() != nullptr;
    if (hold == m_held)
        return;
    m_held = hold;
    SDL_ShowCursor(hold ? SDL_DISABLE : SDL_ENABLE);
    SDL_WM_GrabInput(hold ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

bool CInput::IsKeyDown(int key) const
{
    if (!m_polled || key < 0 || key >= kKeyCount)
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
    if (x)
        *x = m_frame.mouseX;
    if (y)
        *y = m_frame.mouseY;
}

void CInput::GetMouseMotion(int* dx, int* dy) const
{
    if (dx)
        *dx = m_frame.motionX;
    if (dy)
        *dy = m_frame.motionY;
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
