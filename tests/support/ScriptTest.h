#pragma once

#include <gtest/gtest.h>

#include <string>

struct lua_State;

namespace test {

// Runs code as a chunk in the started script host; "" when it ran, else the error text.
std::string RunLua(const std::string& code);
// Evaluates an expression there; its value as Lua's tostring sees it, or "error: ..." .
std::string EvalLua(const std::string& expression);

// A started script host for one test; closed again at the end.
class CScriptTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* L() const;
    // Runs code as a chunk; "" when it ran, else the error text.
    std::string Run(const std::string& code);
    // Runs an expression and returns its value as Lua's tostring sees it ("nil", "true", "3", ...).
    std::string Eval(const std::string& expression);
};

} // namespace test
