/*
 * Starts the one script host before a test and shuts it down after, and runs Lua text in it. Eval
 * goes through Run's path: it stores the value in the global __result and reads it back as text.
 */
#include "support/ScriptTest.h"

#include "script/ScriptSystem.h"

#include <lua.hpp>

namespace test {

void CScriptTest::SetUp()
{
    ASSERT_EQ(0, CScriptSystem::Get().Init());
}

void CScriptTest::TearDown()
{
    CScriptSystem::Get().Shutdown();
}

lua_State* CScriptTest::L() const
{
    return CScriptSystem::Get().GetState();
}

std::string CScriptTest::Run(const std::string& code)
{
    return RunLua(code);
}

std::string CScriptTest::Eval(const std::string& expression)
{
    return EvalLua(expression);
}

std::string RunLua(const std::string& code)
{
    lua_State* L = CScriptSystem::Get().GetState();
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == 0 && lua_pcall(L, 0, 0, 0) == 0)
        return "";
    const char* text = lua_tostring(L, -1);
    // An error value need not be a string: a table gives "(table)". The text is copied before the
    // pop, after which Lua may free it.
    std::string error = text ? text : std::string("(") + luaL_typename(L, -1) + ")";
    lua_pop(L, 1);
    return error;
}

std::string EvalLua(const std::string& expression)
{
    lua_State* L = CScriptSystem::Get().GetState();
    const std::string error = RunLua("__result = tostring(" + expression + ")");
    if (!error.empty())
        return "error: " + error;
    lua_getglobal(L, "__result");
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

} // namespace test
