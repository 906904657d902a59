#pragma once

#include <cstdint>

// Wall-clock time between frames. Updated once at the start of every frame;
// everything time-dependent in that frame reads the same values.
//
// The frame-rate limit paces frames by sleeping until the next one is due. Due times follow one
// another at exactly 1 / limit seconds, so the rate holds on average although the clock counts
// whole milliseconds; a frame that ran late (by more than a whole period) starts the count afresh
// instead of letting the following frames run back to back to catch up.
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
    // The same reading in seconds (the clock starts with the process); 0 before the first frame.
    double GetSeconds() const { return m_lastTicks * 0.001; }
    // Seconds between the last two updates; 0 on the first frame and across a clock wrap.
    float GetFrameTime() const { return m_frameTime; }
    // 1 / frame time, unsmoothed; +infinity when the frame time is 0.
    float GetFPS() const { return m_fps; }
    // A fresh millisecond reading at the moment of the call; the frame's reading (GetTicks) while
    // the clock is held to frames.
    std::uint32_t GetCurrentTicks() const;
    // With on, every reading between two updates is the frame's own: a recorded or replayed run
    // must see the same times however fast the machine runs it. The frame-rate limit still paces
    // on the real clock. Off by default.
    void HoldToFrames(bool on) { m_heldToFrames = on; }

    // At most fps frames a second from now on; 0 (the default) for no limit. The caller keeps fps
    // finite and not negative.
    void SetFrameRateLimit(double fps);
    // The limit in frames a second; 0 for none.
    double GetFrameRateLimit() const { return m_limit; }
    // Sleeps until the next frame is due under the limit (at once without one, or when behind).
    void WaitForNextFrame();

    // A millisecond clock in place of SDL's, for Update() and GetCurrentTicks(); null restores
    // SDL's. Lets a test run frames at the times it chooses.
    using ClockFunction = std::uint32_t (*)();
    void SetClock(ClockFunction clock) { m_clock = clock; }
    // A sleep of the given milliseconds in place of the real one, for WaitForNextFrame; null
    // restores the real one. Lets a test see the waits on its own clock.
    using SleepFunction = void (*)(double milliseconds);
    void SetSleep(SleepFunction sleep) { m_sleep = sleep; }

private:
    CTimer() = default;

    // A reading of the clock itself, never held.
    std::uint32_t ReadClock() const;

    ClockFunction m_clock = nullptr;
    SleepFunction m_sleep = nullptr;
    bool m_heldToFrames = false;

    std::uint32_t m_lastTicks = 0;
    float m_frameTime = 0.0f;
    float m_fps = 0.0f;

    double m_limit = 0.0;
    // When the next frame is due, in milliseconds on the clock; negative when no frame is counted.
    double m_nextFrame = -1.0;
};
