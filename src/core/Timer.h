#pragma once

#include <cstdint>

// Wall-clock time between frames. Updated once at the start of every frame;
// everything time-dependent in that frame reads the same values.
class CTimer
{
public:
    // The process-wide timer; lives until process exit.
    static CTimer& Get();

    // Takes a new SDL_GetTicks reading and recomputes the frame time and rate.
    void Update();
    // The same with a given millisecond reading (the clock's value now).
    void Update(std::uint32_t nowTicks);

    // The millisecond reading taken at this frame's update.
    std::uint32_t GetTicks() const { return m_lastTicks; }
    // Seconds between the last two updates; 0 on the first frame and across a clock wrap.
    float GetFrameTime() const { return m_frameTime; }
    // 1 / frame time, unsmoothed; +infinity when the frame time is 0.
    float GetFPS() const { return m_fps; }
    // A fresh millisecond reading at the moment of the call.
    std::uint32_t GetCurrentTicks() const;

    // A millisecond clock in place of SDL's, for Update() and GetCurrentTicks(); null restores
    // SDL's. Lets a test run frames at the times it chooses.
    using ClockFunction = std::uint32_t (*)();
    void SetClock(ClockFunction clock) { m_clock = clock; }

private:
    CTimer() = default;

    ClockFunction m_clock = nullptr;

    std::uint32_t m_lastTicks = 0;
    float m_frameTime = 0.0f;
    float m_fps = 0.0f;
};
