#include "core/Log.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntity.h"
#include "script/ScriptableEntityFunctions.h"
#include "support/ScriptTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using S = CScriptSystem;

// Two kinds of engine object, as objects and resources are.
class CThing : public CScriptableEntityTarget
{
};
class COtherThing : public CScriptableEntityTarget
{
};

std::vector<std::unique_ptr<CScriptableEntityTarget>> g_things;

// Script-side access to test objects: Thing() makes one, Other() one of the other
// kind, Destroy(h) deletes it, IsThing(h) asks for the CThing kind.
void RegisterThingFunctions()
{
    S::Get().RegisterFunction("Thing", [](lua_State* L) {
        g_things.push_back(std::make_unique<CThing>());
        S::PushHandle(L, g_things.back().get());
        return 1;
    });
    S::Get().RegisterFunction("Other", [](lua_State* L) {
        g_things.push_back(std::make_unique<COtherThing>());
        S::PushHandle(L, g_things.back().get());
        return 1;
    });
    S::Get().RegisterFunction("Destroy", [](lua_State* L) {
        CScriptableEntityTarget* target = S::GetTarget(L, -1);
        std::erase_if(g_things, [&](const auto& thing) { return thing.get() == target; });
        S::PushBoolean(L, target != nullptr);
        return 1;
    });
    S::Get().RegisterFunction("IsThing", [](lua_State* L) {
        S::PushBoolean(L, S::GetTargetAs<CThing>(L, -1) != nullptr);
        return 1;
    });
}

class ScriptableEntityTest : public test::CScriptTest
{
protected:
    void SetUp() override
    {
        CLog::Get().Open();
        test::CScriptTest::SetUp();
        RegisterScriptableEntityFunctions();
        RegisterThingFunctions();
    }
    void TearDown() override
    {
        test::CScriptTest::TearDown();
        g_things.clear();
        CLog::Get().Close();
    }

    // Runs code with stdout captured; returns what it printed, and the error text in error.
    std::string Console(const std::string& code, std::string* error = nullptr)
    {
        testing::internal::CaptureStdout();
        const std::string result = Run(code);
        if (error)
            *error = result;
        else
            EXPECT_EQ("", result) << code;
        return testing::internal::GetCapturedStdout();
    }

    test::CTempDir m_dir;
};

TEST_F(ScriptableEntityTest, WrongArgumentCountsRaiseErrors)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"CreateScriptableEntity(1)", "Invalid number of arguments"},
        {"AttachScriptableEntityToTarget(e)", "Invalid number of arguments"},
        {"AttachScriptableEntityToTarget(e, t, t)", "Invalid number of arguments"},
        {"GetScriptableEntityTarget()", "Invalid number of arguments"},
        {"GetScriptableEntityTarget(e, e)", "Invalid number of arguments"},
        {"GetScriptableEntityProperty(e)", "Invalid number of arguments"},
        {"SetScriptableEntityProperty(e, 'a')", "Invalid number of arguments"},
        {"SetScriptableEntityEventFunction(e, 'OnFire')", "Invalid number of arguments"},
        // The one function that pushes no message: the last argument is the error value.
        {"CreateScriptableEntityProperty(e, 'last')", "last"},
        {"CreateScriptableEntityProperty(e, 'a', 'number', 'extra')", "extra"},
    };
    ASSERT_EQ("", Run("e = CreateScriptableEntity(); t = Thing()"));
    for (const Case& c : cases)
        EXPECT_EQ(c.error, Run(c.call)) << c.call;
}

TEST_F(ScriptableEntityTest, NullAndWrongKindArgumentsAnswerFalse)
{
    ASSERT_EQ("", Run("e = CreateScriptableEntity(); t = Thing()"));
    const char* calls[] = {
        "AttachScriptableEntityToTarget(nil, t)",
        "AttachScriptableEntityToTarget(e, nil)",
        "AttachScriptableEntityToTarget(t, e)", // the kinds swapped
        "AttachScriptableEntityToTarget(e, e)",
        "AttachScriptableEntityToTarget(e, {})",
        "AttachScriptableEntityToTarget(e, newproxy(true))", // a userdata that is no handle
        "GetScriptableEntityTarget(nil)",
        "GetScriptableEntityTarget(t)",
        "GetScriptableEntityTarget(42)",
        "CreateScriptableEntityProperty(nil, 'a', 'number')",
        "CreateScriptableEntityProperty(e, nil, 'number')",
        "CreateScriptableEntityProperty(e, 'a', nil)",
        "CreateScriptableEntityProperty(e, 'a', 'Number')",
        "CreateScriptableEntityProperty(e, 'a', 'float')",
        "GetScriptableEntityProperty(nil, 'a')",
        "GetScriptableEntityProperty(e, nil)",
        "SetScriptableEntityProperty(nil, 'a', 1)",
        "SetScriptableEntityProperty(e, nil, 1)",
        "SetScriptableEntityEventFunction(nil, 'OnFire', 'f')",
        "SetScriptableEntityEventFunction(e, nil, 'f')",
        "SetScriptableEntityEventFunction(e, 'OnFire', nil)",
    };
    for (const char* call : calls)
        EXPECT_EQ("false", Eval(call)) << call;
}

TEST_F(ScriptableEntityTest, TypedPropertiesKeepTheirTypes)
{
    ASSERT_EQ("", Run("e = CreateScriptableEntity(); t = Thing()\n"
                      "assert(CreateScriptableEntityProperty(e, 'n', 'number'))\n"
                      "assert(CreateScriptableEntityProperty(e, 's', 'string'))\n"
                      "assert(CreateScriptableEntityProperty(e, 'b', 'boolean'))\n"
                      "assert(CreateScriptableEntityProperty(e, 'h', 'handle'))\n"
                      "assert(CreateScriptableEntityProperty(e, 'p', 'pointer'))"));
    // Fresh properties start at their type's zero value.
    EXPECT_EQ("0", Eval("GetScriptableEntityProperty(e, 'n')"));
    EXPECT_EQ("", Eval("GetScriptableEntityProperty(e, 's')"));
    EXPECT_EQ("false", Eval("GetScriptableEntityProperty(e, 'b')"));
    EXPECT_EQ("nil", Eval("GetScriptableEntityProperty(e, 'h')"));

    struct Case
    {
        const char* property;
        const char* value;
        const char* readBack;
    };
    const Case cases[] = {
        {"n", "2.5", "2.5"},       {"n", "'12'", "12"},         {"n", "'abc'", "0"},
        {"n", "true", "0"},        {"s", "'text'", "text"},     {"s", "42", "42"},
        {"s", "{}", ""},           {"s", "nil", ""},            {"b", "1", "true"},
        {"b", "nil", "false"},     {"b", "0", "true"},          {"h", "42", "nil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ("true", Eval(std::string("SetScriptableEntityProperty(e, '") + c.property + "', " + c.value + ")"));
        EXPECT_EQ(c.readBack, Eval(std::string("GetScriptableEntityProperty(e, '") + c.property + "')"))
            << c.property << " = " << c.value;
    }

    // A handle property names the object it was given.
    ASSERT_EQ("", Run("SetScriptableEntityProperty(e, 'p', t)"));
    EXPECT_EQ("true", Eval("IsThing(GetScriptableEntityProperty(e, 'p'))"));
    // A second create of a name fails and keeps the value.
    ASSERT_EQ("", Run("SetScriptableEntityProperty(e, 'n', 7)"));
    EXPECT_EQ("false", Eval("CreateScriptableEntityProperty(e, 'n', 'string')"));
    EXPECT_EQ("7", Eval("GetScriptableEntityProperty(e, 'n')"));
}

TEST_F(ScriptableEntityTest, AbsentPropertiesAreReportedOnTheConsole)
{
    ASSERT_EQ("", Run("e = CreateScriptableEntity()"));
    EXPECT_EQ("Unable to find property missing\noh lawd!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
              Console("r1 = GetScriptableEntityProperty(e, 'missing')"));
    EXPECT_EQ("Invalid property!!!\n", Console("r2 = SetScriptableEntityProperty(e, 'missing', 1)"));
    EXPECT_EQ("false", Eval("r1"));
    EXPECT_EQ("true", Eval("r2"));
    EXPECT_EQ("Invalid property!!!\n", Console("SetScriptableEntityProperty(e, 'missing', 1)"))
        << "setting does not create the property";
}

TEST_F(ScriptableEntityTest, AttachingLinksBothWays)
{
    EXPECT_EQ("Attaching scriptable entity!\n",
              Console("e = CreateScriptableEntity(); t = Thing(); ok = AttachScriptableEntityToTarget(e, t)"));
    EXPECT_EQ("true", Eval("ok"));
    EXPECT_EQ("true", Eval("IsThing(GetScriptableEntityTarget(e))"));
    EXPECT_EQ("nil", Eval("GetScriptableEntityTarget(CreateScriptableEntity())"));

    CScriptableEntityTarget* target = g_things.back().get();
    CScriptableEntity* first = target->GetEntity();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(target, first->GetTarget());

    // A second entity takes the target over; the first one still names it.
    Console("e2 = CreateScriptableEntity(); AttachScriptableEntityToTarget(e2, t)");
    EXPECT_NE(first, target->GetEntity());
    EXPECT_EQ(target, first->GetTarget());
    EXPECT_EQ(target, target->GetEntity()->GetTarget());
}

TEST_F(ScriptableEntityTest, HandlesOfDestroyedObjectsReadAsNull)
{
    Console("e = CreateScriptableEntity(); t = Thing(); AttachScriptableEntityToTarget(e, t)\n"
            "CreateScriptableEntityProperty(e, 'friend', 'handle'); SetScriptableEntityProperty(e, 'friend', t)\n"
            "copy = GetScriptableEntityTarget(e)");
    EXPECT_EQ("false", Eval("t == copy")) << "every push makes a new handle value";
    ASSERT_EQ("true", Eval("Destroy(t)"));

    // Every way back to the freed object now reads as nothing.
    EXPECT_EQ("nil", Eval("GetScriptableEntityTarget(e)"));
    EXPECT_EQ("nil", Eval("GetScriptableEntityProperty(e, 'friend')"));
    EXPECT_EQ("false", Eval("IsThing(t)"));
    EXPECT_EQ("false", Eval("IsThing(copy)"));
    EXPECT_EQ("false", Eval("Destroy(t)"));
    EXPECT_EQ("false", Eval("AttachScriptableEntityToTarget(e, copy)"));

    // New objects, possibly at the freed address, never answer to the old handles.
    ASSERT_EQ("", Run("for i = 1, 20 do Thing() end; fresh = Thing()"));
    EXPECT_EQ("false", Eval("IsThing(t)"));
    EXPECT_EQ("true", Eval("IsThing(fresh)"));
}

TEST_F(ScriptableEntityTest, KindChecksRefuseOtherKinds)
{
    ASSERT_EQ("", Run("o = Other(); e = CreateScriptableEntity()"));
    EXPECT_EQ("false", Eval("IsThing(o)"));
    EXPECT_EQ("false", Eval("IsThing(e)"));
    EXPECT_EQ("true", Eval("IsThing(Thing())"));
    EXPECT_EQ("false", Eval("getmetatable(e)")) << "scripts cannot reach the handles' metatable";
}

TEST_F(ScriptableEntityTest, EventsCallTheFirstBoundFunctionWithTheEntity)
{
    ASSERT_EQ("", Run("calls = 0\n"
                      "function Fired(entity) calls = calls + 1; got = GetScriptableEntityTarget(entity) end\n"
                      "function Other(entity) calls = calls + 100 end\n"
                      "e = CreateScriptableEntity(); t = Thing()"));
    Console("AttachScriptableEntityToTarget(e, t)");
    EXPECT_EQ("true", Eval("SetScriptableEntityEventFunction(e, 'OnFire', 'Fired')"));
    EXPECT_EQ("true", Eval("SetScriptableEntityEventFunction(e, 'OnFire', 'Other')"));

    CScriptableEntity* entity = g_things.back()->GetEntity();
    ASSERT_NE(nullptr, entity);
    entity->FireEvent("OnFire");
    entity->FireEvent("OnFire");
    entity->FireEvent("OnThink"); // not bound: nothing happens
    EXPECT_EQ("2", Eval("calls"));
    EXPECT_EQ("true", Eval("IsThing(got)"));
}

TEST_F(ScriptableEntityTest, FailingEventFunctionWarnsEveryTime)
{
    ASSERT_EQ("", Run("function Broken(e) error('broken handler') end\n"
                      "e = CreateScriptableEntity(); t = Thing()\n"
                      "SetScriptableEntityEventFunction(e, 'OnDetonate', 'Broken')\n"
                      "SetScriptableEntityEventFunction(e, 'OnThink', 'NoSuchFunction')"));
    Console("AttachScriptableEntityToTarget(e, t)");
    CScriptableEntity* entity = g_things.back()->GetEntity();

    testing::internal::CaptureStdout();
    entity->FireEvent("OnDetonate");
    entity->FireEvent("OnDetonate");
    entity->FireEvent("OnThink");
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, console.find("Script error: test:1: broken handler\n")) << console;

    const std::string log = test::ReadFile("log.html");
    const std::string warning = "<font color=\"green\"><b>WARNING:</b> Unable to run script function Broken </font><br>";
    const std::size_t first = log.find(warning);
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, log.find(warning, first + 1));
    EXPECT_NE(std::string::npos, log.find("Unable to run script function NoSuchFunction"));
    EXPECT_EQ(0, lua_gettop(L()));
}

} // namespace
