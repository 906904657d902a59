// Smoke trails and bursts: when puffs are released, how they grow and fade,
// the culling box around them, and when a system removes itself.

#include "support/WorldTest.h"

#include "core/Timer.h"
#include "game/LinearParticleSystem.h"
#include "game/ObjectProbe.h"
#include "game/RadialParticleSystem.h"
#include "physics/GeomInfo.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Runs particle systems in a test world whose clock the tests set in milliseconds through Frame.
// The tests register systems with the physics space and never delete them, because a system with
// nothing left marks itself dead and is then swept out.
class ParticleSystemTest : public test::CWorldTest
{
protected:
    // Enters the system in both lists: the objects that InWorld searches and the thinkers.
    // Returning the concrete type keeps its own methods within reach of the caller.
    template <class System>
    static System* Register(System* system)
    {
        CPhysicsSpace::Get().AddObject(system);
        CPhysicsSpace::Get().AddThinker(system);
        return system;
    }

    // Compares addresses only and never follows the pointer, so it can be asked about a system
    // that has already been swept.
    static bool InWorld(const CObject* object)
    {
        const auto& objects = CPhysicsSpace::Get().GetObjects();
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }

    // The billboards system queues when drawn now.
    static std::vector<CBillboard> Drawn(CParticleSystem* system)
    {
        CRenderer::Get().DrawBillboards(); // empties the queue: no window
        // Draw adds to whatever is queued, so without the flush above, earlier billboards would be
        // counted too.
        system->Draw();
        return CRenderer::Get().GetBillboards();
    }
};

TEST_F(ParticleSystemTest, ATrailReleasesAPuffAtMostOncePerIntervalAndOncePerFrame)
{
    test::CProbeObject target;
    target.position = CVector3(100, 20, 100);
    auto* trail = Register(new CLinearParticleSystem(&target, nullptr, 0.1f));
    // With an interval of 100 ms, the frame at 1100 is exactly on it and releases nothing, while
    // 1101 does. The long gap to 1500 yields one puff, not several, and the next interval counts
    // from 1500, so 1602 releases the fourth.
    const struct
    {
        std::uint32_t ms;
        std::size_t puffs;
    } frames[] = {{1000, 1}, {1050, 1}, {1100, 1}, {1101, 2}, {1150, 2}, {1500, 3}, {1501, 3}, {1602, 4}};
    for (const auto& f : frames) {
        Frame(f.ms);
        EXPECT_EQ(f.puffs, trail->GetParticles().size()) << f.ms;
    }
    for (const CParticle& puff : trail->GetParticles()) {
        // Each puff is shifted from the target by up to 0.25 on each axis, towards positive values
        // only.
        for (float offset : {puff.position.x - 100, puff.position.y - 20, puff.position.z - 100}) {
            EXPECT_GE(offset, 0.0f);
            EXPECT_LE(offset, 0.25f);
        }
        EXPECT_EQ(0.5f, puff.size);
        EXPECT_EQ(CVector3(), puff.velocity) << "trail puffs stay where they were left";
    }
    // New puffs are added at the back and stamped with the time of their frame.
    EXPECT_EQ(1602u, trail->GetParticles().back().birthTime);
}

TEST_F(ParticleSystemTest, APuffOneSecondOldIsThreeTimesItsSizeAtHalfAlpha)
{
    // Sets the clock before the burst is built, because its puffs are born in the constructor.
    Frame(5000);
    auto* burst = Register(new CRadialParticleSystem({10, 10, 10}, nullptr, 1));
    // Size is 0.5 * (1 + 2 * age) and alpha is 1 - age / 2, with age in seconds. At 6500 the age
    // is 1.5, which gives 2.0 and 0.25.
    const struct
    {
        std::uint32_t ms;
        float size, alpha;
    } ages[] = {{5000, 0.5f, 1.0f}, {6000, 1.5f, 0.5f}, {6500, 2.0f, 0.25f}, {7000, 2.5f, 0.0f}};
    for (const auto& age : ages) {
        // Only the clock and timer advance, with no world frame, so the size and alpha must be
        // worked out while drawing.
        SetClock(age.ms);
        CTimer::Get().Update();
        const std::vector<CBillboard> drawn = Drawn(burst);
        ASSERT_EQ(1u, drawn.size());
        EXPECT_FLOAT_EQ(age.size, drawn[0].size) << age.ms;
        EXPECT_FLOAT_EQ(age.alpha, drawn[0].alpha) << age.ms;
        EXPECT_EQ(nullptr, drawn[0].material);
    }
}

TEST_F(ParticleSystemTest, ABurstAtSixtyFramesASecondStaysPutFadesAndRemovesItself)
{
    Frame(3000);
    auto* burst = Register(new CRadialParticleSystem({50, 60, 70}, nullptr, 20));
    ASSERT_EQ(20u, burst->GetParticles().size());
    for (const CParticle& puff : burst->GetParticles())
        EXPECT_NEAR(500.0f, puff.velocity.Length(), 1e-2) << "every puff starts at full speed";

    std::uint32_t now = 3000;
    // Steps of 17 ms stop at 4989, short of the two second lifetime, so the next frame can land
    // exactly on it.
    while (now + 17 < 5000) {
        Frame(now += 17);
        for (const CParticle& puff : burst->GetParticles())
            EXPECT_EQ(CVector3(50, 60, 70), puff.position) << "braking stops them within a frame";
    }
    Frame(now = 5000);
    EXPECT_EQ(20u, burst->GetParticles().size()) << "two seconds exactly is not yet spent";
    // Leaving takes three frames: at 5017 the puffs and the culling box go, at 5034 the system
    // marks itself dead, and at 5051 it is out of the object list.
    Frame(now += 17);
    EXPECT_TRUE(burst->GetParticles().empty());
    EXPECT_EQ(nullptr, burst->GetGeom());
    Frame(now += 17);
    EXPECT_TRUE(burst->IsDead());
    Frame(now += 17);
    EXPECT_FALSE(InWorld(burst)) << "swept";
}

TEST_F(ParticleSystemTest, OnShortFramesTheBurstSpreadsBeforeItBrakes)
{
    Frame(3000);
    auto* burst = Register(new CRadialParticleSystem({0, 0, 0}, nullptr, 20));
    Frame(3001); // 1 ms: the puffs keep 90 % of their speed for that millisecond
    for (const CParticle& puff : burst->GetParticles()) {
        EXPECT_NEAR(450.0f, puff.velocity.Length(), 1e-2);
        // Braking comes before moving: 450 for 0.001 s is 0.45, where the starting speed of 500
        // would have given 0.5.
        EXPECT_NEAR(0.45f, puff.position.Length(), 1e-4);
    }
}

TEST_F(ParticleSystemTest, TheCullingBoxEnclosesTheLivePuffsAsLargeAsTheyGrowAndTouchesNothing)
{
    test::CProbeObject target;
    // An interval of zero releases a puff on every frame here, so the two frames below leave two
    // puffs at different places.
    auto* trail = Register(new CLinearParticleSystem(&target, nullptr, 0.0f));
    target.position = CVector3(200, 10, 300);
    Frame(1000);
    target.position = CVector3(210, 14, 296);
    Frame(1010);
    dGeomID box = trail->GetGeom();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(CPhysicsSpace::Get().GetSpaceID(), dGeomGetSpace(box));
    const CGeomInfo* info = GetGeomInfo(box);
    EXPECT_EQ(trail, info->owner);
    // The box exists for culling alone, so neither collisions nor rays may respond to it.
    EXPECT_FALSE(info->collidable);
    EXPECT_FALSE(info->rayHittable);
    dReal aabb[6];
    // ODE fills the array as low and high pairs: x in 0 and 1, y in 2 and 3, z in 4 and 5.
    dGeomGetAABB(box, aabb);
    // The starting limits are inverted and far out, so the first puff replaces them all.
    CVector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const CParticle& puff : trail->GetParticles()) {
        low = CVector3(std::min(low.x, puff.position.x), std::min(low.y, puff.position.y),
                       std::min(low.z, puff.position.z));
        high = CVector3(std::max(high.x, puff.position.x), std::max(high.y, puff.position.y),
                        std::max(high.z, puff.position.z));
    }
    // As far as the puffs can grow: five times their size of 0.5.
    EXPECT_NEAR(low.x - 2.5f, aabb[0], 1e-3);
    EXPECT_NEAR(high.x + 2.5f, aabb[1], 1e-3);
    EXPECT_NEAR(low.y - 2.5f, aabb[2], 1e-3);
    EXPECT_NEAR(high.y + 2.5f, aabb[3], 1e-3);
    EXPECT_NEAR(low.z - 2.5f, aabb[4], 1e-3);
    EXPECT_NEAR(high.z + 2.5f, aabb[5], 1e-3);

    // Rays pass through the smoke.
    dGeomID ray = CreateRayGeom({205, 50, 298}, {0, -1, 0});
    // The ray drops from y 50 to -50 through the middle of the box, so the empty result comes from
    // the box being ignored and not from a miss.
    SetRayLength(ray, 100);
    EXPECT_EQ(nullptr, CPhysicsSpace::Get().CastRay(ray, nullptr, nullptr));
    DestroyGeom(ray);
}

TEST_F(ParticleSystemTest, ATrailOutlivesItsTargetUntilItsPuffsHaveFaded)
{
    // The target is never registered with the world, so the test deletes it itself.
    auto* target = new test::CProbeObject;
    auto* trail = Register(new CLinearParticleSystem(target, nullptr, 0.1f));
    Frame(1000);
    Frame(1200);
    ASSERT_EQ(2u, trail->GetParticles().size());
    delete target;
    // The trail holds its target through a reference that clears itself, so it sees null instead
    // of a dangling pointer.
    EXPECT_EQ(nullptr, trail->GetTarget());
    Frame(1400);
    EXPECT_EQ(2u, trail->GetParticles().size()) << "no new puffs, the old ones stay";
    EXPECT_EQ(2u, Drawn(trail).size());
    // The puffs were born at 1000 and 1200 and last 2000 ms, so 3001 drops the first and 3201 the
    // second.
    Frame(3001);
    EXPECT_EQ(1u, trail->GetParticles().size());
    Frame(3201);
    EXPECT_TRUE(trail->GetParticles().empty());
    EXPECT_FALSE(trail->IsDead());
    // The trail becomes dead one frame after its last puff has gone, and is swept on the frame
    // after that.
    Frame(3300);
    EXPECT_TRUE(trail->IsDead());
    Frame(3400);
    EXPECT_FALSE(InWorld(trail));
}

TEST_F(ParticleSystemTest, SystemsWithNothingToShowRemoveThemselvesAtTheirFirstThink)
{
    auto* orphan = Register(new CLinearParticleSystem(nullptr, nullptr, 0.1f));
    auto* none = Register(new CRadialParticleSystem({0, 0, 0}, nullptr, 0));
    // A negative count is treated like zero and gives an empty burst.
    auto* negative = Register(new CRadialParticleSystem({0, 0, 0}, nullptr, -5));
    auto* huge = Register(new CRadialParticleSystem({0, 0, 0}, nullptr, 1 << 30));
    // The count is capped at the limit, and the burst is already filled before any frame has run.
    EXPECT_EQ(std::size_t(CParticleSystem::kMaxParticles), huge->GetParticles().size());
    Frame(1000);
    EXPECT_TRUE(orphan->IsDead());
    EXPECT_TRUE(none->IsDead());
    EXPECT_TRUE(negative->IsDead());
    EXPECT_FALSE(huge->IsDead());
    Frame(1100);
    EXPECT_FALSE(InWorld(orphan));
    const auto& thinkers = CPhysicsSpace::Get().GetThinkers();
    // The cast gives std::find a pointer of the base type to compare with the list.
    EXPECT_EQ(thinkers.end(), std::find(thinkers.begin(), thinkers.end(), static_cast<CObject*>(none)));
}

TEST_F(ParticleSystemTest, PuffsFollowTheScriptsRandomSeed)
{
    const auto directions = [&] {
        // Seeding through Lua must also restart the numbers the burst draws from. The directions
        // are fixed in the constructor, so the burst needs neither registration nor a frame.
        Run("math.randomseed(7)");
        CRadialParticleSystem burst({0, 0, 0}, nullptr, 3);
        std::vector<CVector3> velocities;
        for (const CParticle& puff : burst.GetParticles())
            velocities.push_back(puff.velocity);
        return velocities;
    };
    EXPECT_EQ(directions(), directions());
}

TEST_F(ParticleSystemTest, TheScriptFunctionsNeedALoadableMaterialAndUsableNumbers)
{
    // Without a window no material loads: both functions answer nil and make nothing.
    const std::size_t objects = CPhysicsSpace::Get().GetObjects().size();
    EXPECT_EQ("nil", Eval("CreateLinearParticleSystem(nil, 'smoke.tga', 0.1)"));
    EXPECT_EQ("nil", Eval("CreateRadialParticleSystem(0, 0, 0, 'smoke.tga', 20)"));
    EXPECT_EQ(objects, CPhysicsSpace::Get().GetObjects().size());
    // A missing argument is a script error, unlike a material that fails to load, which quietly
    // answers nil. The radial call below lacks one coordinate.
    EXPECT_NE("", Run("CreateLinearParticleSystem(nil, 'smoke.tga')"));
    EXPECT_NE("", Run("CreateRadialParticleSystem(0, 0, 'smoke.tga', 20)"));
}

} // namespace
