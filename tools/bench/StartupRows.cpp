#include "StartupRows.h"

#include "BenchGameFolder.h"
#include "FrameProfile.h"

#include "core/Engine.h"

#include <iomanip>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

struct SStartupState
{
    std::unique_ptr<CBenchGameFolder> folder;
    // The first start in this process, untimed by the row (its warm-up): the GL driver and every
    // file are read cold, as when the game is started.
    double firstWall = -1.0;
};

SBenchCase MakeStart(const std::shared_ptr<SStartupState>& state, const std::string& name, const std::string& script)
{
    SBenchCase side;
    side.name = name;
    side.prepare = [state, script] { state->folder->SetStartupScript(script); };
    side.run = [state] {
        const double wall0 = WallClockSeconds();
        if (velmar::StartEngine(CBenchGameFolder::AppPath().c_str()) != 0 || velmar::RunFrame() != 0)
            throw std::runtime_error("the game did not start or quit in its first frame");
        if (state->firstWall < 0.0)
            state->firstWall = WallClockSeconds() - wall0;
    };
    side.finish = [] { velmar::ShutdownEngine(); };
    return side;
}

} // namespace

std::vector<SBenchRow> MakeStartupRows()
{
    auto state = std::make_shared<SStartupState>();

    SBenchRow row;
    row.name = "Start-up to the first frame";
    row.subject = MakeStart(state, "the demo: `StartEngine` + first `RunFrame`", "");
    row.reference = MakeStart(state, "a startup.lua that only calls `SetVideoMode`", "SetVideoMode(800, 600, 32)\n");
    row.setUp = [state] { state->folder = std::make_unique<CBenchGameFolder>(); };
    row.remark = [state] {
        std::ostringstream text;
        text << "the demo's first start in the process: " << std::fixed << std::setprecision(3)
             << state->firstWall * 1e3 << " ms";
        return text.str();
    };
    row.tearDown = [state] { state->folder.reset(); };
    return {row};
}
