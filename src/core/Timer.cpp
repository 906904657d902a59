#include "core/Timer.h"

#include <SDL.h>

#include <chrono>
#include <limits>
#include <thread>

CTimer& CTimer::Get()
{
    static CTimer timer;
    return timer;
}

void CTimer::Update()
{
    Update(ReadClock());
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
    return m_heldToFrames ? m_lastTicks : ReadClock();
}

std::uint32_t CTimer::ReadClock() const
{
    return m_clock ? m_clock() : SDL_GetTicks();
}

void CTimer::SetFrameRateLimit(double fps)
{
    m_limit = fps > 0.0 ? fps : 0.0;
    m_nextFrame = -1.0;
}

void CTimer::WaitForNextFrame()
{
    if (m_limit <= 0.0)
        return;
    const double period = 1000.0 / m_limit;
    const double now = ReadClock();
    // Late by more than a period, or a clock that went back (a wrap, a test's clock): start afresh.
    // The clock counts whole milliseconds, so a due time may lie up to one more ahead.
    if (m_nextFrame < 0.0 || now > m_nextFrame + period || m_nextFrame > now + period + 1.0)
        m_nextFrame = now;
    if (m_nextFrame > now) {
        if (m_sleep)
            m_sleep(m_nextFrame - now);
        else
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(m_nextFrame - now));
    }
    m_nextFrame += period;
}
