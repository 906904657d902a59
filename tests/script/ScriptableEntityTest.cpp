#include "core/Log.h"
#include "script/EntityStore.h"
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
    S::Get().RegisterFunction("LiveEntities", [](lua_State* L) {
        S::PushNumber(L, float(CScriptableEntity::GetLiveCount()));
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
    // One object, one value: equal, raw-equal, and the same table key.
    EXPECT_EQ("true", Eval("t == copy and rawequal(t, copy)"));
    EXPECT_EQ("true", Eval("({[t] = true})[GetScriptableEntityProperty(e, 'friend')]"));
    EXPECT_EQ("false", Eval("rawequal(e, t)"));
    ASSERT_EQ("true", Eval("Destroy(t)"));
    EXPECT_EQ("handle (gone)", Eval("tostring(copy)"));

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
    EXPECT_EQ("false", Eval("fresh == t"));
    EXPECT_EQ("true", Eval("tostring(fresh) == 'resource ' .. (#tostring(fresh) - 9 > 0 and tostring(fresh):sub(10) or '')"));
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
    // Names that share a length, a beginning or all but the case with the bound one find nothing.
    for (const char* near : {"OnFirE", "onFire", "OnFir", "OnFired", ""})
        entity->FireEvent(near);
    EXPECT_EQ("2", Eval("calls"));
    EXPECT_EQ("true", Eval("IsThing(got)"));
}

// From its second call on, an event takes the short way: the entity's handle as scripts already
// hold it, and the global looked up raw under its kept name. The global is still found as it
// stands at each call, and one a metatable on the globals answers for goes the long way.
TEST_F(ScriptableEntityTest, EventsPassTheHandleTheScriptHoldsAndFindTheGlobalAsItStands)
{
    ASSERT_EQ("", Run("seen = ''\n"
                      "function Fired(x) seen = seen .. (rawequal(x, e) and 'a' or '?') end\n"
                      "e = CreateScriptableEntity(); t = Thing()\n"
                      "SetScriptableEntityEventFunction(e, 'OnFire', 'Fired')"));
    Console("AttachScriptableEntityToTarget(e, t)");
    CScriptableEntity* entity = g_things.back()->GetEntity();
    ASSERT_NE(nullptr, entity);
    const struct
    {
        const char* before; // run before the event
        const char* mark;   // what the event adds
    } cases[] = {
        {"", "a"},
        {"", "a"},
        {"function Fired(x) seen = seen .. (rawequal(x, e) and 'b' or '?') end", "b"},
        {"Fired = nil setmetatable(_G, {__index = function(_, k)\n"
         "  if k == 'Fired' then return function(x) seen = seen .. (rawequal(x, e) and 'c' or '?') end end end})",
         "c"},
        {"setmetatable(_G, nil)", ""}, // nothing bound under that name: an error, nothing added
        // The script lets go of its handle: the event makes one, which names the same entity.
        {"Fired = function(x) seen = seen .. (GetScriptableEntityTarget(x) == t and 'd' or '?') end "
         "e = nil collectgarbage()",
         "d"},
        {"", "d"},
    };
    std::string expected;
    for (const auto& c : cases) {
        ASSERT_EQ("", Run(c.before)) << c.before;
        testing::internal::CaptureStdout();
        entity->FireEvent("OnFire");
        testing::internal::GetCapturedStdout();
        expected += c.mark;
        EXPECT_EQ(expected, Eval("seen")) << c.before;
        EXPECT_EQ(0, lua_gettop(L()));
    }
}

TEST_F(ScriptableEntityTest, FailingEventFunctionWarnsAndItsRepeatsAreCounted)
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
    // The same error at once again is counted, not repeated.
    EXPECT_EQ(std::string::npos, log.find(warning, first + 1));
    EXPECT_NE(std::string::npos, log.find("Unable to run script function NoSuchFunction"));
    EXPECT_EQ(0, lua_gettop(L()));
}

// Entities nothing reaches any more are freed: before, each one lived until the process ended,
// so a game making an entity per rocket grew without bound.
class EntityLifetimeTest : public ScriptableEntityTest
{
protected:
    void SetUp() override
    {
        ScriptableEntityTest::SetUp();
        // Cycles other tests left behind are not counted against this one.
        CEntityStore::Get().Sweep();
        m_before = CScriptableEntity::GetLiveCount();
    }

    // Entities made by the test that are still alive.
    long Made() const { return long(CScriptableEntity::GetLiveCount()) - long(m_before); }

    // The entity behind the script global name, or null.
    CScriptableEntity* GlobalEntity(const char* name)
    {
        lua_getglobal(L(), name);
        CScriptableEntity* entity = S::GetEntity(L(), -1);
        lua_pop(L(), 1);
        return entity;
    }

    std::size_t m_before = 0;
};

TEST_F(EntityLifetimeTest, DroppedEntitiesAreFreedWhetherTheirObjectDiedOrTheyNeverHadOne)
{
    Console("for i = 1, 10000 do\n"
            "  local e = CreateScriptableEntity()\n"
            "  CreateScriptableEntityProperty(e, 'n', 'number'); SetScriptableEntityProperty(e, 'n', i)\n"
            "  SetScriptableEntityEventFunction(e, 'OnPing', 'Ping')\n"
            "  if i % 2 == 0 then local t = Thing(); AttachScriptableEntityToTarget(e, t); Destroy(t) end\n"
            "end");
    ASSERT_EQ("", Run("collectgarbage()"));
    EXPECT_EQ(0, Made());

    // An entity held only by its object goes when the object does.
    Console("for i = 1, 100 do AttachScriptableEntityToTarget(CreateScriptableEntity(), Thing()) end");
    ASSERT_EQ("", Run("collectgarbage()"));
    EXPECT_EQ(100, Made()) << "their objects still hold them";
    g_things.clear();
    EXPECT_EQ(0, Made());
}

TEST_F(EntityLifetimeTest, WhatAScriptCanStillReachKeepsItsPropertiesAndEvents)
{
    ASSERT_EQ("", Run("pinged = {}\n"
                      "function Ping(e) pinged[#pinged + 1] = GetScriptableEntityProperty(e, 'n') end\n"
                      "function PingChild(e) Ping(GetScriptableEntityProperty(e, 'child')) end\n"
                      "function Make(n, event)\n"
                      "  local e = CreateScriptableEntity()\n"
                      "  CreateScriptableEntityProperty(e, 'n', 'number'); SetScriptableEntityProperty(e, 'n', n)\n"
                      "  SetScriptableEntityEventFunction(e, 'OnPing', event or 'Ping')\n"
                      "  return e\n"
                      "end\n"
                      "function Name(holder, name, e)\n"
                      "  CreateScriptableEntityProperty(holder, name, 'handle'); SetScriptableEntityProperty(holder, name, e)\n"
                      "  return holder\n"
                      "end"));
    // Kept by a variable, and attached twice to one object and once to another.
    Console("held = Make(1); v = Thing(); w = Thing()\n"
            "AttachScriptableEntityToTarget(held, v); AttachScriptableEntityToTarget(held, v)\n"
            "AttachScriptableEntityToTarget(held, w)");
    // Kept by a live object only, until the object takes another entity.
    Console("t = Thing(); AttachScriptableEntityToTarget(Make(2), t); AttachScriptableEntityToTarget(Make(7), t)");
    // Kept by a handle property of a kept entity: one held by a variable, one by an object.
    Console("Name(held, 'child', Name(Make(3), 'grandchild', Make(4)))\n"
            "u = Thing(); AttachScriptableEntityToTarget(Name(Make(5, 'PingChild'), 'child', Make(6)), u)");
    ASSERT_EQ("", Run("collectgarbage(); collectgarbage()"));
    EXPECT_EQ(6, Made()) << "all but 2";
    EXPECT_EQ(0, CEntityStore::Get().Sweep()) << "a full sweep finds nothing more to free";

    const struct
    {
        const char* reach;
        const char* n;
    } reads[] = {
        {"held", "1"},
        {"GetScriptableEntityProperty(held, 'child')", "3"},
        {"GetScriptableEntityProperty(GetScriptableEntityProperty(held, 'child'), 'grandchild')", "4"},
    };
    // Giving an object or a property the entity it alone holds once more keeps that entity.
    CScriptableEntityTarget* t = g_things[2].get();
    t->SetEntity(t->GetEntity(), true);
    CScriptableEntity* held = GlobalEntity("held");
    held->SetHandleProperty("child", EHandleKind::Entity, held->GetHandleProperty("child"));

    for (const auto& read : reads)
        EXPECT_EQ(read.n, Eval(std::string("GetScriptableEntityProperty(") + read.reach + ", 'n')")) << read.reach;
    held->FireEvent("OnPing");
    ASSERT_EQ("", Run("child = GetScriptableEntityProperty(held, 'child')"));
    GlobalEntity("child")->FireEvent("OnPing");
    for (const auto& thing : g_things)
        if (thing->GetEntity() != nullptr)
            thing->GetEntity()->FireEvent("OnPing"); // v and w: 1, t: 7, u: 5 pinging its child 6
    EXPECT_EQ("1 3 1 1 7 6", Eval("(function() local s = pinged[1]\n"
                                   "for i = 2, #pinged do s = s .. ' ' .. pinged[i] end; return s end)()"));

    // Letting go frees at once what only the let-go reached.
    ASSERT_EQ("", Run("child = nil; SetScriptableEntityProperty(held, 'child', nil); collectgarbage()"));
    EXPECT_EQ(4, Made()) << "3, and 4 which only 3 named, are gone";
    ASSERT_EQ("", Run("held = nil; collectgarbage()"));
    EXPECT_EQ(4, Made()) << "1 is still attached to v and w";
    g_things.clear();
    EXPECT_EQ(0, Made());
}

TEST_F(EntityLifetimeTest, CyclesOfHandlePropertiesAreFreedBySweeps)
{
    // Pairs naming each other; one pair hangs off an entity held by a variable.
    const std::string pairs = "local function Pair()\n"
                              "  local a, b = CreateScriptableEntity(), CreateScriptableEntity()\n"
                              "  CreateScriptableEntityProperty(a, 'other', 'handle'); SetScriptableEntityProperty(a, 'other', b)\n"
                              "  CreateScriptableEntityProperty(b, 'other', 'handle'); SetScriptableEntityProperty(b, 'other', a)\n"
                              "  return a\n"
                              "end\n"
                              "for i = 1, 100 do Pair() end\n"
                              "held = CreateScriptableEntity(); CreateScriptableEntityProperty(held, 'pair', 'handle')\n"
                              "SetScriptableEntityProperty(held, 'pair', Pair())\n"
                              "collectgarbage()";
    ASSERT_EQ("", Run(pairs));
    EXPECT_EQ(203, Made()) << "each pair keeps itself until a sweep";

    // Making new entities starts a sweep now and then.
    ASSERT_EQ("", Run("for i = 1, 2100 do CreateScriptableEntity() end; collectgarbage()"));
    EXPECT_EQ(3, Made()) << "held and its pair";
    EXPECT_EQ("true", Eval("GetScriptableEntityProperty(GetScriptableEntityProperty(GetScriptableEntityProperty("
                           "held, 'pair'), 'other'), 'other') ~= nil"));
}

TEST_F(EntityLifetimeTest, AnEntityLetGoDuringItsOwnEventLivesUntilTheEventIsOver)
{
    ASSERT_EQ("", Run("function Drop(e) held = nil; e = nil; collectgarbage(); during = LiveEntities(); error('late') end\n"
                      "held = CreateScriptableEntity(); SetScriptableEntityEventFunction(held, 'OnDrop', 'Drop')"));
    CScriptableEntity* entity = GlobalEntity("held");
    ASSERT_NE(nullptr, entity);
    // The failure's warning names the function through the entity, after the event.
    testing::internal::CaptureStdout();
    entity->FireEvent("OnDrop");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::to_string(m_before + 1), Eval("during"));
    EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("Unable to run script function Drop"));
    EXPECT_EQ(1, CEntityStore::Get().Sweep());
    EXPECT_EQ(0, Made());
}

TEST_F(EntityLifetimeTest, ALongChainOfNamedEntitiesIsFreedWithoutDeepCalls)
{
    ASSERT_EQ("", Run("first = CreateScriptableEntity(); local previous = first\n"
                      "for i = 1, 200000 do\n"
                      "  local e = CreateScriptableEntity()\n"
                      "  CreateScriptableEntityProperty(previous, 'next', 'handle'); SetScriptableEntityProperty(previous, 'next', e)\n"
                      "  previous = e\n"
                      "end\n"
                      "collectgarbage()"));
    EXPECT_EQ(200001, Made());
    ASSERT_EQ("", Run("first = nil; collectgarbage()"));
    EXPECT_EQ(0, Made());
}

} // namespace
