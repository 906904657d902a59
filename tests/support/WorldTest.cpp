/*
 * Starts and stops the whole engine around each test, and gives the test its scripts and its time.
 * SetUp hands the engine timer a clock function that reads one file-wide counter, and SetClock and
 * Frame write that counter. The script helpers work on the script system's Lua state, so they need
 * a SetUp that succeeded.
 */
#include "support/WorldTest.h"

#include "support/ScriptTest.h"

#include "app/Engine.h"
#include "core/Timer.h"
#include "game/Object.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

#include <filesystem>

namespace test {

namespace {

std::uint32_t s_clock = 0;

std::uint32_t TestClock()
{
    return s_clock;
}

} // namespace

void CopyDefaultFont()
{
    namespace fs = std::filesystem;
    fs::create_directories("data");
    for (const char* name : {"defaultfont.ozf", "defaultfont.tga"})
        fs::copy_file(fs::path(VELMAR_DATA_DIR) / name, fs::path("data") / name, fs::copy_options::overwrite_existing);
}

void CWorldTest::SetUp()
{
    CopyDefaultFont();
    // The counter is static and keeps its value from one test to the next, so it is zeroed before
    // the timer first reads it.
    s_clock = 0;
    CTimer::Get().SetClock(&TestClock);
    CTimer::Get().Update();
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    ASSERT_EQ(0, velmar::InitEngine(app.c_str()));
}

void CWorldTest::TearDown()
{
    velmar::ShutdownEngine();
    CTimer::Get().SetClock(nullptr);
}

std::string CWorldTest::Run(const std::string& code)
{
    return RunLua(code);
}

std::string CWorldTest::Eval(const std::string& expression)
{
    return EvalLua(expression);
}

CObject* CWorldTest::Global(const std::string& name)
{
    lua_State* L = CScriptSystem::Get().GetState();
    lua_getglobal(L, name.c_str());
    CObject* object = CScriptSystem::GetTargetAs<CObject>(L, -1);
    // Takes off the value lua_getglobal pushed, so repeated calls do not grow the Lua stack.
    lua_pop(L, 1);
    return object;
}

void CWorldTest::SetGlobal(const std::string& name, CObject* object)
{
    lua_State* L = CScriptSystem::Get().GetState();
    CScriptSystem::PushHandle(L, object);
    lua_setglobal(L, name.c_str());
}

void CWorldTest::SetClock(std::uint32_t ms)
{
    s_clock = ms;
}

int CWorldTest::Frame(std::uint32_t ms)
{
    s_clock = ms;
    return velmar::RunFrame();
}

} // namespace test
