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
    if (luaL_loadbuffer(L(), code.data(), code.size(), "=test") == 0 && lua_pcall(L(), 0, 0, 0) == 0)
        return "";
    const char* text = lua_tostring(L(), -1);
    std::string error = text ? text : std::string("(") + luaL_typename(L(), -1) + ")";
    lua_pop(L(), 1);
    return error;
}

std::string CScriptTest::Eval(const std::string& expression)
{
    const std::string error = Run("__result = tostring(" + expression + ")");
    if (!error.empty())
        return "error: " + error;
    lua_getglobal(L(), "__result");
    std::string value = lua_tostring(L(), -1);
    lua_pop(L(), 1);
    return value;
}

} // namespace test
