/*
 * Plays the demo on a simulated clock and turns the time its frames take into table rows.
 * RunFrameRows starts the engine, warms it up and then alternates three kinds of sample: whole
 * frames, bare EndFrame calls, and frames run step by step with the GL and Lua tallies and the CPU
 * sampler on. Each sample adds per-frame figures to one SFrameSeries, whose medians become the
 * rows once the engine is shut down. A step's position in GetFrameSteps ties together its sampler
 * slot, its series and its row name.
 */
#include "FrameRows.h"

#include "BenchGameFolder.h"
#include "CpuSampler.h"
#include "FrameProfile.h"
#include "TablePrinter.h"

#include "app/Engine.h"
#include "core/Timer.h"
#include "physics/PhysicsSpace.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace {

// Past the demo's opening show of render modes (wireframe, flat, then smooth with fog from its
// 120th frame), so every sample sees the game as it is played.
constexpr int kWarmUpFrames = 240;
// Long enough to average over several frames; SSeries::Add divides by it, so each loop that feeds
// a series must run exactly this many frames.
constexpr int kFramesPerSample = 10;
// Each frame is 16 ms after the last on the engine's clock, whatever the machine takes: every run
// steps the same game.
constexpr std::uint32_t kFrameMilliseconds = 16;

// The engine's time in milliseconds. It moves only where a loop here adds kFrameMilliseconds
// before running a frame.
std::uint32_t s_ticks = 1000;

std::uint32_t BenchClock()
{
    return s_ticks;
}

// One quantity's per-frame figures, one entry per sample.
struct SSeries
{
    std::vector<double> wall;
    std::vector<double> cpu;

    // Takes the totals of a whole sample and stores them per frame: 0.160 s over 10 frames is kept
    // as 0.016 s.
    void Add(double w, double c)
    {
        wall.push_back(w / kFramesPerSample);
        cpu.push_back(c / kFramesPerSample);
    }
    SBenchTimes Medians() const;
};

// The two medians are taken separately, so the wall and CPU figures may come from different
// samples.
SBenchTimes SSeries::Medians() const
{
    return {Median(wall), Median(cpu)};
}

struct SStepSeries
{
    SSeries time; // wall, and the main thread's CPU
    SSeries lua;  // inside Lua calls during the step
};

struct SFrameSeries
{
    SSeries plain;      // RunFrame as the game runs it: wall and process CPU
    SSeries emptyFrame; // EndFrame alone: wall and process CPU
    SSeries profiled;   // the profiled frames whole: wall and process CPU
    SSeries outsideGl;  // wall outside the timed GL calls
    SSeries insideGl;   // wall inside the timed GL calls
    SSeries lua;        // inside Lua calls
    SSeries glCalls;    // how many GL calls were timed (in both fields)
    // Indexed like GetFrameSteps; empty until the first profiled sample.
    std::vector<SStepSeries> steps;
    // Becomes nonzero once a frame or step asks to quit and is not cleared again, so one check at
    // the end covers the whole run.
    int quit = 0;
};

// Runs with the tallies off and the sampler paused, so the figure carries none of the profiling's
// cost.
void RunPlain(SFrameSeries& series)
{
    const double wall0 = WallClockSeconds(), cpu0 = ProcessCpuSeconds();
    for (int f = 0; f < kFramesPerSample; ++f) {
        s_ticks += kFrameMilliseconds;
        series.quit |= velmar::RunFrame();
    }
    series.plain.Add(WallClockSeconds() - wall0, ProcessCpuSeconds() - cpu0);
}

void RunEmpty(SFrameSeries& series)
{
    const double wall0 = WallClockSeconds(), cpu0 = ProcessCpuSeconds();
    // s_ticks stays put here: no game step runs, so these samples do not advance the demo.
    for (int f = 0; f < kFramesPerSample; ++f)
        CRenderer::Get().EndFrame();
    series.emptyFrame.Add(WallClockSeconds() - wall0, ProcessCpuSeconds() - cpu0);
}

void RunProfiled(SFrameSeries& series)
{
    const auto steps = velmar::GetFrameSteps();
    std::vector<double> stepWall(steps.size()), stepCpu(steps.size()), luaWall(steps.size()), luaCpu(steps.size());
    // Tallies and sampler go on before the first readings and off after the last ones, so
    // switching them is not part of the measured time.
    SetFrameProfiling(true);
    PauseCpuSampler(false);
    const SInsideTally gl0 = GetGLTally(), lua0 = GetLuaTally();
    const double wall0 = WallClockSeconds(), cpu0 = ProcessCpuSeconds();
    for (int f = 0; f < kFramesPerSample; ++f) {
        s_ticks += kFrameMilliseconds;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // The tallies run on from the process's start, so a step's share of Lua time is the
            // difference between readings before and after it.
            const SInsideTally stepLua = GetLuaTally();
            const double w = WallClockSeconds(), c = ThreadCpuSeconds();
            // The step's index serves as its slot and so has to stay below kCpuSamplerSlots. Going
            // idle right after the step keeps the bookkeeping below out of the samples.
            SetCpuSamplerSlot(int(i));
            const int result = steps[i].run();
            SetCpuSamplerSlot(kCpuSamplerIdle);
            stepCpu[i] += ThreadCpuSeconds() - c;
            stepWall[i] += WallClockSeconds() - w;
            luaWall[i] += GetLuaTally().wall - stepLua.wall;
            luaCpu[i] += GetLuaTally().cpu - stepLua.cpu;
            // Ends this frame only; the frames left in the sample still run, and RunFrameRows
            // throws once the engine is down.
            if (result != 0) {
                series.quit = 1;
                break;
            }
        }
    }
    const double process = ProcessCpuSeconds() - cpu0;
    const double wall = WallClockSeconds() - wall0;
    PauseCpuSampler(true);
    SetFrameProfiling(false);
    const SInsideTally gl1 = GetGLTally(), lua1 = GetLuaTally();
    series.profiled.Add(wall, process);
    // The GL tally holds no CPU time, so the CPU field is a filler here and in insideGl;
    // RunFrameRows works out those figures from the sampler instead.
    series.outsideGl.Add(wall - (gl1.wall - gl0.wall), 0.0);
    series.insideGl.Add(gl1.wall - gl0.wall, 0.0);
    series.lua.Add(lua1.wall - lua0.wall, lua1.cpu - lua0.cpu);
    series.glCalls.Add(double(gl1.calls - gl0.calls), double(gl1.calls - gl0.calls));
    // Makes the entries on the first profiled sample; later ones find the size unchanged and
    // append to the same series.
    series.steps.resize(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        series.steps[i].time.Add(stepWall[i], stepCpu[i]);
        series.steps[i].lua.Add(luaWall[i], luaCpu[i]);
    }
}

// The share of a step's main-thread CPU time that its samples found in the driver.
double DriverShare(int slot)
{
    const SCpuSamples samples = GetCpuSamples(slot);
    const long all = samples.driver + samples.engine;
    // 30 driver samples beside 70 engine samples give 0.3. A step too short to catch a sample
    // gives 0, which books all its CPU time to the engine.
    return all > 0 ? double(samples.driver) / double(all) : 0.0;
}

std::string Share(double part, double whole)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << (whole > 0.0 ? 100.0 * part / whole : 0.0) << " %";
    return text.str();
}

std::string Milliseconds(double seconds)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << seconds * 1e3 << " ms";
    return text.str();
}

std::string StepRowName(const char* step)
{
    return std::string("Frame, demo: step \"") + step + "\"";
}

} // namespace

// The order is a contract with RunFrameRows, which takes the first four names by index and the
// name of step i at 4 + i.
std::vector<std::string> FrameRowNames()
{
    std::vector<std::string> names = {"Frame, demo scene", "Frame, demo: engine's own time",
                                      "Frame, demo: GL driver", "Frame, demo: script events"};
    for (const velmar::SFrameStep& step : velmar::GetFrameSteps())
        names.push_back(StepRowName(step.name));
    return names;
}

std::vector<SBenchResult> RunFrameRows(const std::string& filter, int samples)
{
    const std::vector<std::string> names = FrameRowNames();
    // Starting the demo is costly, so a filter that matches none of the names returns before the
    // engine is touched. An empty filter is found in every name.
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& name) { return name.find(filter) != std::string::npos; }))
        return {};

    CBenchGameFolder folder;
    // Set before the engine starts, so that the start-up and the warm-up already run on simulated
    // time.
    CTimer::Get().SetClock(BenchClock);
    if (velmar::StartEngine(CBenchGameFolder::AppPath().c_str()) != 0)
        throw std::runtime_error("the demo did not start (see the log)");
    const std::size_t objects = CPhysicsSpace::Get().GetObjects().size();

    SFrameSeries series;
    for (int f = 0; f < kWarmUpFrames; ++f) {
        s_ticks += kFrameMilliseconds;
        series.quit |= velmar::RunFrame();
    }
    // Comes after StartEngine because the sampler needs the driver's libraries loaded; it is then
    // paused until RunProfiled wants it.
    if (!StartCpuSampler())
        throw std::runtime_error("the frame rows need the CPU sampler");
    PauseCpuSampler(true);
    // The three kinds take turns, starting with a different one each sample, so a change in the
    // machine's speed falls on all alike.
    for (int s = 0; s < samples; ++s) {
        // Sample 0 runs plain, profiled, empty; sample 1 profiled, empty, plain; sample 2 empty,
        // plain, profiled; then the cycle repeats.
        for (int k = 0; k < 3; ++k) {
            switch ((s + k) % 3) {
            case 0: RunPlain(series); break;
            case 1: RunProfiled(series); break;
            default: RunEmpty(series); break;
            }
        }
    }
    StopCpuSampler();
    // The object counts have to be read while the engine is still up.
    const std::size_t objectsAfter = CPhysicsSpace::Get().GetObjects().size();
    const std::size_t drawn = CPhysicsSpace::Get().GetDrawnCount();
    velmar::ShutdownEngine();
    CTimer::Get().SetClock(nullptr);
    // Checked only after the shutdown, so the throw does not leave the engine running or the clock
    // replaced.
    if (series.quit != 0)
        throw std::runtime_error("the demo quit while it was measured");

    // The main thread's CPU time of each step, split by the share of its samples in the driver.
    const auto steps = velmar::GetFrameSteps();
    double engineCpu = 0.0;
    long sampleCount = 0;
    std::vector<double> stepDriverCpu(steps.size());
    for (std::size_t i = 0; i < steps.size() && i < series.steps.size(); ++i) {
        const double cpu = series.steps[i].time.Medians().cpu;
        // The sampler gives proportions and the thread clock gives amounts: a step with a median
        // of 2 ms CPU and a driver share of 0.25 adds 0.5 ms to the driver and 1.5 ms to the
        // engine. The share covers the samples of all profiled frames together.
        stepDriverCpu[i] = cpu * DriverShare(int(i));
        engineCpu += cpu - stepDriverCpu[i];
        sampleCount += GetCpuSamples(int(i)).driver + GetCpuSamples(int(i)).engine;
    }

    const SBenchTimes whole = series.profiled.Medians();
    // Sets the given times beside those of the whole profiled frame, so these rows share one
    // reference and read as parts of it.
    auto result = [&](const std::string& row, const std::string& subject, const SBenchTimes& times,
                      const std::string& remark) {
        return SBenchResult{row, subject, "the same frames whole, each step timed", times, whole, samples, remark};
    };
    std::vector<SBenchResult> results;
    const SBenchTimes plain = series.plain.Medians(), empty = series.emptyFrame.Medians();
    results.push_back({names[0], "`RunFrame`, unprofiled", "`EndFrame` alone (clear, swap)", plain, empty, samples,
                       "per frame; world objects " + FormatCount(objects) + " → " + FormatCount(objectsAfter) +
                           ", drawn at the end " + FormatCount(drawn) + "; profiled frames: " +
                           Milliseconds(whole.wall) + " wall"});
    const SBenchTimes engine{series.outsideGl.Medians().wall, engineCpu};
    results.push_back(result(names[1], "main thread outside the GL driver", engine,
                             "engine's CPU share " + Share(engine.cpu, whole.cpu) + " (from " +
                                 FormatCount(std::size_t(sampleCount)) + " CPU samples)"));
    // The CPU figure is what remains of the whole process's time after the engine's part: with 10
    // ms a frame in the process and 4 ms in the engine, 6 ms land here. That takes in the driver's
    // own threads, which the main thread's sampler does not see.
    const SBenchTimes driver{series.insideGl.Medians().wall, whole.cpu - engineCpu};
    results.push_back(result(names[2], "GL driver: main thread's share + its own threads", driver,
                             "GL's CPU share " + Share(driver.cpu, whole.cpu) + "; wall inside " +
                                 FormatCount(std::size_t(series.glCalls.Medians().cpu)) + " timed GL calls a frame"));
    const SBenchTimes lua = series.lua.Medians();
    results.push_back(result(names[3], "inside the engine's calls into Lua", lua,
                             "all steps (thinkers and collisions in \"physics\"; firing in \"input\")"));
    for (std::size_t i = 0; i < steps.size() && i < series.steps.size(); ++i) {
        const SStepSeries& step = series.steps[i];
        std::string remark = "of its CPU in the driver: " + Milliseconds(stepDriverCpu[i]);
        // Steps whose median shows no Lua time get no Lua note.
        if (const double inLua = step.lua.Medians().cpu; inLua > 0.0)
            remark += "; in Lua: " + Milliseconds(inLua);
        results.push_back(result(names[4 + i], std::string("`") + steps[i].name + "` step, main thread",
                                 step.time.Medians(), remark));
    }
    // The filter comes last because the rows are drawn from the same frames: leaving one out would
    // save no measuring.
    std::erase_if(results, [&](const SBenchResult& r) { return r.row.find(filter) == std::string::npos; });
    return results;
}
