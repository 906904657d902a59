// Weapons: made from a model, held weakly by their holder, aiming with it,
// and raising "OnFire" at most once a second.

#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/WorldTest.h"

#include "game/ObjectProbe.h"
#include "game/Weapon.h"
#include "physics/PhysicsSpace.h"

#include <algorithm>

namespace {

// Drives one ranged weapon from both sides: scripts create it and read its aim, while the tests
// call the C++ object behind the script global w. SetUp writes the mesh and model files before it
// runs the creating script, so each test starts with a fresh w and a counter at zero. A shot shows
// in FireAt only once AttachFireCounter has run, because the counting is done by a scriptable
// entity's event function.
class WeaponTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        test::WriteBoxMesh("data/gun.obj", {{"barrel", {0, 0, 0}, {1, 0.1f, 0.1f}}});
        test::WriteModelDefinition("data/gun.ozm", "gun.obj", "");
        // The counter has to be a number before the first shot, since Fired adds to it and adding
        // to nil is a Lua error.
        ASSERT_EQ("", Run("fired = 0 function Fired(e) fired = fired + 1 end\n"
                          "w = CreateRangedWeapon('gun.ozm', 'Blaster', 'cross.tga')"));
    }

    CWeapon* Weapon() { return dynamic_cast<CWeapon*>(Global("w")); }

    void AttachFireCounter()
    {
        ASSERT_EQ("", Run("e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, w)\n"
                          "SetScriptableEntityEventFunction(e, 'OnFire', 'Fired')"));
    }

    // Fires the weapon with the clock at ms; how many times "OnFire" has run so far.
    std::string FireAt(std::uint32_t ms)
    {
        // The clock is set by hand, so the interval is tested to the millisecond without waiting.
        SetClock(ms);
        Weapon()->Fire();
        return Eval("fired");
    }
};

TEST_F(WeaponTest, ARangedWeaponKeepsItsNamesAndStaysOutOfEveryList)
{
    CWeapon* weapon = Weapon();
    ASSERT_NE(nullptr, weapon);
    EXPECT_FALSE(weapon->IsMelee());
    EXPECT_EQ("Blaster", weapon->GetWeaponName());
    EXPECT_EQ("cross.tga", weapon->GetCrosshairName());
    EXPECT_EQ(nullptr, weapon->GetCrosshair()) << "an image that cannot be loaded: no crosshair";
    EXPECT_NE(nullptr, weapon->GetModel());
    EXPECT_EQ(nullptr, weapon->GetGeom());
    EXPECT_EQ(nullptr, weapon->GetBody());
    const CPhysicsSpace& space = CPhysicsSpace::Get();
    for (const auto* list : {&space.GetObjects(), &space.GetThinkers(), &space.GetSteppers()})
        EXPECT_EQ(list->end(), std::find(list->begin(), list->end(), weapon));
}

TEST_F(WeaponTest, OnFireAtMostOncePerIntervalAndOnlyWithAnEntity)
{
    EXPECT_EQ("0", FireAt(5000)) << "no entity: nothing fires";
    // Had the refused shot stored 5000, the next one, also at 5000, would fall inside the interval
    // and be refused too.
    EXPECT_EQ(0u, Weapon()->GetLastFireTime()) << "and the last fire time stays";

    AttachFireCounter();
    EXPECT_EQ("1", FireAt(5000)) << "the first shot fires at once";
    // 999 ms after the shot at 5000 is too early and 1000 ms is enough: the limit itself counts as
    // elapsed.
    EXPECT_EQ("1", FireAt(5999));
    EXPECT_EQ("2", FireAt(6000)) << "1000 ms after the last shot";
    // A refused shot must not move the last fire time, or steady firing would keep pushing the
    // next shot back.
    EXPECT_EQ("2", FireAt(6500));
    EXPECT_EQ(6000u, Weapon()->GetLastFireTime());
}

TEST_F(WeaponTest, AimAndPoseFollowTheHolderWhileItLives)
{
    EXPECT_EQ("1 0 0", Eval("(function(v) return v[1] .. ' ' .. v[2] .. ' ' .. v[3] end)(GetWeaponForward(w))"));
    EXPECT_EQ("0", Eval("GetPosition(w)[1] + GetPosition(w)[2] + GetPosition(w)[3]"));

    auto* holder = new test::CProbeObject;
    holder->forward = CVector3(0, 0, -1);
    holder->position = CVector3(3, 4, 5);
    Weapon()->SetHolder(holder);
    EXPECT_EQ("0 0 -1", Eval("(function(v) return v[1] .. ' ' .. v[2] .. ' ' .. v[3] end)(GetWeaponForward(w))"));
    EXPECT_EQ(CVector3(3, 4, 5), Weapon()->GetPosition());
    EXPECT_EQ(holder, Weapon()->GetHolder());

    // Nothing tells the weapon beforehand: GetHolder has to notice the deletion by itself, and the
    // aim falls back to +x.
    delete holder;
    EXPECT_EQ(nullptr, Weapon()->GetHolder()) << "a deleted holder reads as none";
    EXPECT_EQ(CVector3(1, 0, 0), Weapon()->GetForward());
}

TEST_F(WeaponTest, WrongArgumentsAndKindsAreRefused)
{
    test::WriteModelDefinition("data/broken.ozm", "missing.obj", "");
    EXPECT_EQ("nil", Eval("CreateRangedWeapon('broken.ozm', 'x', 'cross.tga')")) << "model that cannot load";
    EXPECT_EQ("nil", Eval("CreateRangedWeapon(nil, 'x', 'cross.tga')"));
    EXPECT_EQ("nil", Eval("CreateRangedWeapon('gun.ozm', {}, 'cross.tga')"));
    EXPECT_EQ("nil", Eval("CreateRangedWeapon('gun.ozm', 'x', nil)"));
    // A wrong number of arguments is a script error, which Run returns as text; a wrong type only
    // answers nil.
    EXPECT_NE("", Run("CreateRangedWeapon('gun.ozm', 'x')"));
    EXPECT_NE("", Run("GetWeaponForward()"));

    // A handle of any other kind reads as no weapon: the zero vector.
    EXPECT_EQ("", Run("e = CreateScriptableEntity() prop = CreateDooDad('gun.ozm')"));
    for (const char* other : {"nil", "e", "prop", "42"})
        EXPECT_EQ("0 0 0", Eval(std::string("(function(v) return v[1] .. ' ' .. v[2] .. ' ' .. v[3] end)"
                                            "(GetWeaponForward(") + other + "))"))
            << other;

    // CreateMeleeWeapon takes anything and answers nothing at all.
    EXPECT_EQ("0", Eval("select('#', CreateMeleeWeapon('gun.ozm', 1, {}))"));
    // select('#') counts returned values, so a returned nil would give 1; 0 means no value came
    // back.
    EXPECT_EQ("0", Eval("select('#', CreateMeleeWeapon())"));
}

} // namespace
