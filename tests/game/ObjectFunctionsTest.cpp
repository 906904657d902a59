/*
 * Drives the Lua functions that read and change a world object, from script text to the C++ calls
 * they end in. The fixture publishes a probe object as the script global h. Each test evaluates a
 * call, compares its result as text, and then looks at the probe's optionals to learn which setter
 * was reached and with what value. Run yields the error text, which is empty on success. The
 * optionals keep their last value, so a test that reuses the probe has to reset them first.
 */
#include "core/Log.h"
#include "game/ObjectFunctions.h"
#include "game/ObjectProbe.h"
#include "render/Material.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntityFunctions.h"
#include "support/ScriptTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace {

using test::CProbeObject;

class ObjectFunctionsTest : public test::CScriptTest
{
protected:
    void SetUp() override
    {
        // The log is opened before the script system starts and closed after it stops, so it spans
        // everything the base fixture does.
        CLog::Get().Open();
        test::CScriptTest::SetUp();
        // A failed registration ends the set-up here, before h exists.
        ASSERT_EQ(0, RegisterObjectFunctions());
        RegisterScriptableEntityFunctions();
        SetHandle("h", &m_object);
    }
    void TearDown() override
    {
        // Reverse order of SetUp. The probe is a member, so it is still alive while the scripts
        // holding its handle are torn down.
        test::CScriptTest::TearDown();
        CLog::Get().Close();
    }

    // Makes the global name a script handle of target.
    void SetHandle(const char* name, CScriptableEntityTarget* target)
    {
        // lua_setglobal pops the handle just pushed, which leaves the Lua stack as it was.
        CScriptSystem::PushHandle(L(), target);
        lua_setglobal(L(), name);
    }

    // The three components of the vector table expr evaluates to, as "x,y,z".
    std::string Vector(const std::string& expr)
    {
        // Passing the expression as an argument evaluates it once, although three components are
        // read. A result of false cannot be indexed, so it gives an error instead of three
        // numbers.
        return Eval("(function(v) return v[1] .. ',' .. v[2] .. ',' .. v[3] end)(" + expr + ")");
    }

    test::CTempDir m_dir;
    // A new fixture is built for each test, so the probe starts untouched every time.
    CProbeObject m_object;
};

// The assertion stops only this helper, not the calling test. It has to come first because the
// lines after it dereference the optional.
void ExpectVector(const CVector3& expected, const std::optional<CVector3>& actual)
{
    ASSERT_TRUE(actual.has_value());
    EXPECT_FLOAT_EQ(expected.x, actual->x);
    EXPECT_FLOAT_EQ(expected.y, actual->y);
    EXPECT_FLOAT_EQ(expected.z, actual->z);
}

TEST_F(ObjectFunctionsTest, GettersAnswerATableOrFalse)
{
    m_object.position = {1.5f, -2, 3};
    m_object.forward = {0, 0.5f, -4};
    EXPECT_EQ("1.5,-2,3", Vector("GetPosition(h)"));
    EXPECT_EQ("0,0.5,-4", Vector("GetForward(h)"));
    // The table holds exactly three components, with no fourth entry.
    EXPECT_EQ("nil", Eval("GetPosition(h)[4]"));
    EXPECT_EQ("false", Eval("GetPosition(nil)"));
    EXPECT_EQ("false", Eval("GetForward(nil)"));

    test::CBareObject bare;
    SetHandle("bare", &bare);
    // An object that overrides no pose getter still answers a table, filled from the base class
    // defaults.
    EXPECT_EQ("0,0,0", Vector("GetPosition(bare)"));
    EXPECT_EQ("1,0,0", Vector("GetForward(bare)"));
}

// Both call forms must give the same vector. Missing table entries count as zero, so {[3] = 5}
// becomes 0, 0, 5, and entries past the third are dropped.
TEST_F(ObjectFunctionsTest, PositionAndForceTakeATableOrThreeNumbers)
{
    const struct
    {
        const char* call;
        CVector3 expected;
    } cases[] = {
        {"{1, 2}", {1, 2, 0}},
        {"{1, 2, 3}", {1, 2, 3}},
        {"{[3] = 5}", {0, 0, 5}},
        {"{}", {0, 0, 0}},
        {"{4, 5, 6, 7}", {4, 5, 6}},
        {"1, 2, 3", {1, 2, 3}},
        {"-0.5, 0, 1e3", {-0.5f, 0, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Both are cleared because the previous case left a force behind, which would break the
        // check that SetPosition applies none.
        m_object.setPosition.reset();
        m_object.appliedForce.reset();
        EXPECT_EQ("true", Eval(std::string("SetPosition(h, ") + c.call + ")"));
        ExpectVector(c.expected, m_object.setPosition);
        EXPECT_FALSE(m_object.appliedForce.has_value());

        // Cleared again so that the check below can show ApplyForce does not move the object.
        m_object.setPosition.reset();
        EXPECT_EQ("true", Eval(std::string("ApplyForce(h, ") + c.call + ")"));
        ExpectVector(c.expected, m_object.appliedForce);
        EXPECT_FALSE(m_object.setPosition.has_value());

        EXPECT_EQ("false", Eval(std::string("SetPosition(nil, ") + c.call + ")"));
        EXPECT_EQ("false", Eval(std::string("ApplyForce(nil, ") + c.call + ")"));
    }
}

TEST_F(ObjectFunctionsTest, SetRotationBuildsTheQuaternionFromAxisAndAngle)
{
    // The vector part is the unit axis times the sine of half the angle, and w is the cosine of
    // that half, in radians. For 3, 0, 4 with angle 2 the length is 5, so the axis is 0.6, 0, 0.8
    // and the half angle is 1.
    const struct
    {
        const char* args;
        CQuaternion expected;
    } cases[] = {
        // The axis is normalised, and the vector part comes first.
        {"0, 2, 0, 1.5707963", {0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
        {"3, 0, 4, 2", {0.6f * std::sin(1.0f), 0, 0.8f * std::sin(1.0f), std::cos(1.0f)}},
        {"0, 0, 1, 0", {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        m_object.setRotation.reset();
        EXPECT_EQ("true", Eval(std::string("SetRotation(h, ") + c.args + ")"));
        ASSERT_TRUE(m_object.setRotation.has_value());
        EXPECT_NEAR(c.expected.x, m_object.setRotation->x, 1e-6f);
        EXPECT_NEAR(c.expected.y, m_object.setRotation->y, 1e-6f);
        EXPECT_NEAR(c.expected.z, m_object.setRotation->z, 1e-6f);
        EXPECT_NEAR(c.expected.w, m_object.setRotation->w, 1e-6f);
    }

    m_object.setRotation.reset();
    // Unlike the other setters, SetRotation answers true even when there is no object to turn.
    EXPECT_EQ("true", Eval("SetRotation(nil, 0, 1, 0, 1)"));
    EXPECT_FALSE(m_object.Touched());
}

TEST_F(ObjectFunctionsTest, SetForwardPassesOnTheDirectionOnly)
{
    // The length is divided out: 3, 0, 4 has length 5 and arrives as 0.6, 0, 0.8.
    EXPECT_EQ("true", Eval("SetForward(h, 3, 0, 4)"));
    ExpectVector({0.6f, 0, 0.8f}, m_object.setForward);
    EXPECT_EQ("true", Eval("SetForward(h, 0, -0.25, 0)"));
    ExpectVector({0, -1, 0}, m_object.setForward);

    // No direction to pass on: the object keeps its own.
    m_object.setForward.reset();
    // A zero vector cannot be normalised, yet the call still counts as a success.
    EXPECT_EQ("true", Eval("SetForward(h, 0, 0, 0)"));
    EXPECT_FALSE(m_object.setForward.has_value());
    EXPECT_EQ("false", Eval("SetForward(nil, 1, 0, 0)"));
}

TEST_F(ObjectFunctionsTest, NumbersThatWouldPoisonTheWorldAreRefused)
{
    // Lua numbers follow floating point rules, so these divisions give NaN and infinity instead of
    // raising an error.
    ASSERT_EQ("", Run("nan = 0/0 inf = 1/0"));
    const char* calls[] = {
        "SetPosition(h, nan, 0, 0)", "SetPosition(h, {1, inf})",      "ApplyForce(h, 0, -inf, 0)",
        "ApplyForce(h, {nan})",      "SetForward(h, 1, nan, 0)",      "SetForward(h, inf, 0, 0)",
        "SetRotation(h, 0, 1, 0, nan)", "SetRotation(h, inf, 0, 0, 1)",
    };
    for (const char* call : calls)
        EXPECT_EQ("false", Eval(call)) << call;
    // Nothing resets the probe in the loop, so this one check covers every refused call.
    EXPECT_FALSE(m_object.Touched());
}

// With a wrong count, the last argument itself becomes the error. Each case therefore ends in its
// own tag, and a digit in the tag is the number of arguments passed: 'sp3' is the third.
TEST_F(ObjectFunctionsTest, WrongArgumentCountsRaiseTheLastArgument)
{
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"GetPosition(h, 'gp')", "gp"},
        {"GetForward(h, 'gf')", "gf"},
        {"SetPosition(h, 1, 'sp3')", "sp3"},
        {"SetPosition(h, 1, 2, 3, 'sp5')", "sp5"},
        {"SetPosition('sp1')", "sp1"},
        {"ApplyForce(h, 1, 'af3')", "af3"},
        {"ApplyForce(h, 1, 2, 3, 'af5')", "af5"},
        {"ApplyForce('af1')", "af1"},
        {"SetRotation(h, 0, 1, 'sr4')", "sr4"},
        {"SetRotation(h, 0, 1, 0, 1, 'sr6')", "sr6"},
        {"SetForward(h, 1, 'sf3')", "sf3"},
        {"SetForward(h, 1, 0, 0, 'sf5')", "sf5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error, Run(c.call)) << c.call;
    // With no arguments there is no last one to raise, so any error text will do.
    for (const char* call : {"GetPosition()", "GetForward()", "SetPosition()", "ApplyForce()", "SetRotation()",
                             "SetForward()"})
        EXPECT_NE("", Run(call)) << call;
    EXPECT_FALSE(m_object.Touched());
}

TEST_F(ObjectFunctionsTest, HandlesOfGoneOrOtherThingsReadAsNull)
{
    auto gone = std::make_unique<CProbeObject>();
    SetHandle("gone", gone.get());
    // The script global outlives the object, so its handle now refers to something destroyed.
    gone.reset();
    CMaterial material;
    SetHandle("material", &material);
    ASSERT_EQ("", Run("entity = CreateScriptableEntity()"));
    // Makes sure the loop tests a real handle of another kind and not a nil left by a failed
    // creation.
    ASSERT_EQ("userdata", Eval("type(entity)"));

    // These are Lua expressions: three names of globals, then a number, a string and a table that
    // are no handles at all.
    for (const char* handle : {"gone", "material", "entity", "42", "'h'", "{}"}) {
        SCOPED_TRACE(handle);
        const std::string h(handle);
        EXPECT_EQ("false", Eval("GetPosition(" + h + ")"));
        EXPECT_EQ("false", Eval("GetForward(" + h + ")"));
        EXPECT_EQ("false", Eval("SetPosition(" + h + ", 1, 2, 3)"));
        EXPECT_EQ("false", Eval("SetPosition(" + h + ", {1, 2, 3})"));
        EXPECT_EQ("false", Eval("ApplyForce(" + h + ", 1, 2, 3)"));
        EXPECT_EQ("false", Eval("SetForward(" + h + ", 1, 0, 0)"));
        EXPECT_EQ("true", Eval("SetRotation(" + h + ", 0, 1, 0, 1)"));
    }
    // The live object's handle still works alongside them.
    EXPECT_EQ("true", Eval("SetPosition(h, 7, 8, 9)"));
    ExpectVector({7, 8, 9}, m_object.setPosition);
}

} // namespace
