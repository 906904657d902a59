// The joint script functions, driven from Lua against real ODE joints.

#include "PhysicsFixture.h"

#include "physics/Joint.h"
#include "support/ScriptTest.h"

#include <lua.hpp>

namespace {

using test::CProbeObject;
using test::EvalLua;
using test::RunLua;
using Shape = CProbeObject::EShape;

// The tests drive the joint script functions from Lua and then read the result back through ODE's
// own getters, so both the script's answer and the real joint are checked. SetUp builds two boxes
// with bodies, one static box, and a hinge and a hinge2 between the first two, and publishes all
// five as Lua globals wrapped in handles. RunLua runs statements and gives an empty string on
// success or the error text. EvalLua gives the text of an expression's value, such as "true" or
// "nil".
class JointFunctionsTest : public test::CPhysicsTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it starts the script host, world and space that the rest of
        // SetUp uses.
        CPhysicsTest::SetUp();
        a = Make(Shape::BOX, {10, 10, 10});
        b = Make(Shape::BOX, {12, 10, 10});
        // Static, so it has a geometry but GetBody returns null.
        prop = Make(Shape::BOX, {20, 10, 10}, false);
        hinge = CPhysicsWorld::Get().CreateJoint(a->GetBody(), b->GetBody(), JOINT_HINGE);
        hinge2 = CPhysicsWorld::Get().CreateJoint(a->GetBody(), b->GetBody(), JOINT_HINGE2);
        // PushHandle takes a void*, which forgets the type, so the pointer is converted to the
        // target base here, while the compiler can still adjust the address.
        SetGlobal("a", EHandleKind::Target, static_cast<CScriptableEntityTarget*>(a));
        SetGlobal("b", EHandleKind::Target, static_cast<CScriptableEntityTarget*>(b));
        SetGlobal("prop", EHandleKind::Target, static_cast<CScriptableEntityTarget*>(prop));
        SetGlobal("hinge", EHandleKind::Joint, hinge);
        SetGlobal("hinge2", EHandleKind::Joint, hinge2);
    }

    static void SetGlobal(const char* name, EHandleKind kind, void* object)
    {
        lua_State* L = CScriptSystem::Get().GetState();
        // PushHandle leaves the handle on top of the Lua stack and lua_setglobal pops it, so the
        // stack ends as it began.
        CScriptSystem::PushHandle(L, kind, object);
        lua_setglobal(L, name);
    }

    CProbeObject *a = nullptr, *b = nullptr, *prop = nullptr;
    dJointID hinge = nullptr, hinge2 = nullptr;
};

TEST_F(JointFunctionsTest, SlidersJoinObjectsAndDriveAsMotors)
{
    ASSERT_EQ("", RunLua("slider = CreateSliderJoint(a, b)"));
    ASSERT_EQ("userdata", EvalLua("type(slider)"));
    // The comma expression pushes the global first and then yields -1, the index of the stack top,
    // for GetHandleRef to read. The lua_pop below balances that push.
    dJointID slider = static_cast<dJointID>(CHandleRegistry::Get().Resolve(
        CScriptSystem::GetHandleRef(CScriptSystem::Get().GetState(), (lua_getglobal(CScriptSystem::Get().GetState(), "slider"), -1)),
        EHandleKind::Joint));
    lua_pop(CScriptSystem::Get().GetState(), 1);
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(dJointTypeSlider, dJointGetType(slider));
    EXPECT_EQ(a->GetBody(), dJointGetBody(slider, 0));
    EXPECT_EQ(b->GetBody(), dJointGetBody(slider, 1));

    // The axis has length 2 on purpose: ODE stores it normalized, so (0, 2, 0) reads back as (0,
    // 1, 0).
    EXPECT_EQ("true", EvalLua("SetSliderJointAxis(slider, 0, 2, 0)"));
    dVector3 axis;
    dJointGetSliderAxis(slider, axis);
    EXPECT_NEAR(1.0, axis[1], 1e-9);
    EXPECT_EQ("true", EvalLua("SetSliderMotorVelocity(slider, 3)"));
    EXPECT_EQ("true", EvalLua("SetSliderMotorMaxForce(slider, 40)"));
    // Set directly in ODE before the script call, so that a SetSliderStop which also touched the
    // lower stop would show up below.
    dJointSetSliderParam(slider, dParamLoStop, -2);
    EXPECT_EQ("true", EvalLua("SetSliderStop(slider, 5)"));
    EXPECT_EQ(3.0, dJointGetSliderParam(slider, dParamVel));
    EXPECT_EQ(40.0, dJointGetSliderParam(slider, dParamFMax));
    EXPECT_EQ(5.0, dJointGetSliderParam(slider, dParamHiStop));
    EXPECT_EQ(-2.0, dJointGetSliderParam(slider, dParamLoStop)) << "only the upper stop is set";

    // One side may be the static world; with no body on either side there is no joint.
    ASSERT_EQ("", RunLua("grounded = CreateSliderJoint(a, nil)"));
    EXPECT_EQ("userdata", EvalLua("type(grounded)"));
    EXPECT_EQ("nil", EvalLua("CreateSliderJoint(prop, nil)"));
    EXPECT_EQ("nil", EvalLua("CreateSliderJoint(nil, nil)"));
    EXPECT_EQ("nil", EvalLua("CreateSliderJoint(a, a)")) << "a body cannot be joined to itself";
}

TEST_F(JointFunctionsTest, HingeFunctionsAnswerFalseForOtherJointKinds)
{
    struct Case
    {
        const char* call;
        const char* answer;
    };
    // Rows run in order against the same joints. The accepted calls leave 7 and 1.5 on the hinge,
    // and the later refused ones carry other values (9 and 1), so a refused call that got through
    // would change what is read after the loop.
    const Case cases[] = {
        {"AddTorqueToHingeJoint(hinge, 2)", "true"},
        {"SetHingeMotorForce(hinge, 7)", "true"},
        {"SetHingeMotorVelocity(hinge, 1.5)", "true"},
        {"AddTorqueToHingeJoint(hinge2, 2)", "false"},
        {"SetHingeMotorForce(hinge2, 7)", "false"},
        {"SetHingeMotorVelocity(nil, 1)", "false"},
        {"AddHinge2Torques(hinge2, 1, 2)", "true"},
        {"AddHinge2Torques(hinge, 1, 2)", "false"},
        {"SetHinge2MotorForce(hinge, 1, 9)", "false"},
        {"SetHinge2MotorVelocity(a, 1, 9)", "false"},
        {"SetSliderMotorVelocity(hinge, 1)", "false"},
        {"SetSliderJointAxis(nil, 1, 0, 0)", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, EvalLua(c.call)) << c.call;
    EXPECT_EQ(7.0, dJointGetHingeParam(hinge, dParamFMax));
    EXPECT_EQ(1.5, dJointGetHingeParam(hinge, dParamVel));
    // Still ODE's default of 0, although SetHingeMotorForce(hinge2, 7) was tried above.
    EXPECT_EQ(0.0, dJointGetHinge2Param(hinge2, dParamFMax)) << "a refused call changes nothing";
}

TEST_F(JointFunctionsTest, Hinge2MotorsPickTheSecondAxisOnlyForTwo)
{
    // The axis is text pasted into the Lua call. 2 and 2.7 reach the second axis, while 0, 1 and 3
    // fall to the first.
    const struct
    {
        const char* axis;
        int parameter;
    } cases[] = {{"1", dParamVel}, {"0", dParamVel}, {"3", dParamVel}, {"2", dParamVel2}, {"2.7", dParamVel2}};
    // Each case gets its own velocity, 2 to 6, so a value left by an earlier case cannot pass for
    // the current one.
    float value = 1.0f;
    for (const auto& c : cases) {
        value += 1.0f;
        const std::string call = std::string("SetHinge2MotorVelocity(hinge2, ") + c.axis + ", " + std::to_string(value) + ")";
        EXPECT_EQ("true", EvalLua(call)) << call;
        EXPECT_FLOAT_EQ(value, float(dJointGetHinge2Param(hinge2, c.parameter))) << call;
    }
    EXPECT_EQ("true", EvalLua("SetHinge2MotorForce(hinge2, 2, 30)"));
    EXPECT_EQ(30.0, dJointGetHinge2Param(hinge2, dParamFMax2));
}

TEST_F(JointFunctionsTest, UnusableNumbersAreRefusedAndTheWorldStaysSound)
{
    // Lua divides as floating point, so 0/0 gives NaN and 1/0 infinity instead of an error.
    ASSERT_EQ("", RunLua("slider = CreateSliderJoint(a, b) nan = 0/0 inf = 1/0"));
    const char* refused[] = {
        "SetSliderJointAxis(slider, 0, 0, 0)", "SetSliderJointAxis(slider, nan, 1, 0)",
        "SetSliderMotorVelocity(slider, nan)", "SetSliderMotorMaxForce(slider, inf)",
        "SetSliderStop(slider, -inf)",         "AddTorqueToHingeJoint(hinge, nan)",
        "SetHingeMotorVelocity(hinge, inf)",   "AddHinge2Torques(hinge2, 1, nan)",
        "SetHinge2MotorForce(hinge2, 2, nan)", "SetHinge2MotorVelocity(hinge2, nan, 3)",
    };
    // One row is the exception: there NaN is the axis number and the velocity 3 is finite, so the
    // call is accepted and answers true.
    for (const char* call : refused)
        EXPECT_EQ(std::string(call).find("hinge2, nan, 3") != std::string::npos ? "true" : "false", EvalLua(call))
            << call;
    // Torques and motor settings act on the bodies only when the world steps.
    StepFrames(20);
    EXPECT_TRUE(a->GetPosition().IsFinite());
    EXPECT_TRUE(b->GetPosition().IsFinite());
}

TEST_F(JointFunctionsTest, WrongArgumentCountsRaiseErrors)
{
    // Several rows pass a hinge to a slider function. With the right count that would answer
    // false, so an error here shows that the count is what was rejected.
    const char* calls[] = {
        "CreateSliderJoint(a)", "SetSliderJointAxis(hinge, 1, 0)", "SetSliderMotorVelocity(hinge)",
        "SetSliderMotorMaxForce()", "SetSliderStop(hinge, 1, 2)", "AddTorqueToHingeJoint(hinge)",
        "SetHingeMotorForce(hinge, 1, 2)", "SetHingeMotorVelocity()", "AddHinge2Torques(hinge2, 1)",
        "SetHinge2MotorForce(hinge2, 1)", "SetHinge2MotorVelocity(hinge2, 1, 2, 3)",
    };
    for (const char* call : calls)
        EXPECT_NE("", RunLua(call)) << call;
    EXPECT_EQ("last", RunLua("SetSliderStop(hinge, 1, 'last')")) << "the last argument is the error value";
}

TEST_F(JointFunctionsTest, JointHandlesReadNullOnceTheJointIsGone)
{
    EXPECT_EQ("true", EvalLua("SetHingeMotorForce(hinge, 1)"));
    DestroyJoint(hinge);
    EXPECT_EQ("false", EvalLua("SetHingeMotorForce(hinge, 1)"));
    // Kill only marks the objects; DeleteDeadObjects below runs their destructors, which destroy
    // the bodies.
    for (CObject* object : CPhysicsSpace::Get().GetObjects())
        object->Kill();
    CPhysicsSpace::Get().DeleteDeadObjects(); // bodies go before their world
    CPhysicsWorld::Get().Shutdown();
    // Destroying a body only detaches its joints in ODE, so hinge2 lasted until the world's
    // shutdown.
    EXPECT_EQ("false", EvalLua("AddHinge2Torques(hinge2, 1, 1)")) << "the world took its joints with it";
    // Started again because TearDown shuts the world down once more.
    CPhysicsWorld::Get().Init();
}

} // namespace
