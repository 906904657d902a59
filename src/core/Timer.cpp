#include "core/Timer.h"

#include <SDL.h>
#include <limits>

CTimer& CTimer::Get()
{
    static CTimer timer;
    return timer;
}

void CTimer::Update()
{
    Update(GetCurrentTicks());
}

void CTimer::Update(std::uint32_t nowTicks)
{
    const std::uint32_t previous = m_lastTicks;
    m_lastTicks = nowTicks;

    // A wrapped counter would otherwise read as a 49-day frame.
    const std::uint32_t elapsed = (previous == 0 || previous > nowTicks) ? 0 : nowTicks - previous;
    m_frameTime = static_cast<float>(elapsed) * 0.001f;
    m_fps = m_frameTime > 0.0f ? 1.0f / m_frameTime : std::numeric_limits<float>::infinity();
}

std::uint32_t CTimer::GetCurrentTicks() const
{
    return m_clock ? m_clock() : SDL_GetTicks();
}
