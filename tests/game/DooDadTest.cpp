// Props: one geometry per model-level template, a shared space for several,
// placed and turned as one, never testing against each other.

#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/WorldTest.h"

#include "core/Log.h"
#include "game/DooDad.h"
#include "physics/GeomInfo.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"

#include <algorithm>

namespace {

using test::Console;

// Builds props through the script function CreateDooDad and checks the ODE geometries behind them:
// their class, space, collide bits, owner and pose. A test writes a model definition over a small
// mesh, makes a prop of it as the script global p, then reads that prop back as a C++ object.
// Prop() returns whatever p holds at that moment, so a new prop has to be made before it is asked
// for. Later tests throw a body and cast a ray at props, and check that a failed creation leaves
// nothing behind.
class DooDadTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        // The second triple is half sizes: body spans -1 to 1 on each axis, and lid spans 0.9 to
        // 1.1 in height, so it sticks out 0.1 above the body. The ray test depends on that
        // difference.
        test::WriteBoxMesh("data/crate.obj", {{"lid", {0, 1, 0}, {1, 0.1f, 1}}, {"body", {0, 0, 0}, {1, 1, 1}}});
    }

    // Writes data/<name>.ozm over the crate mesh with these elements and makes a prop of it as
    // the global p; the console lines printed meanwhile.
    std::vector<std::string> Make(const std::string& name, const std::string& elements)
    {
        test::WriteModelDefinition("data/" + name + ".ozm", "crate.obj", elements);
        // A script error is recorded here but does not end the test, so callers still check Prop()
        // for null before using it.
        return Console([&] { EXPECT_EQ("", Run("p = CreateDooDad('" + name + ".ozm')")); });
    }

    // Null when p is nil or holds another kind of object, because the cast is checked at run time.
    CDooDad* Prop() { return dynamic_cast<CDooDad*>(Global("p")); }

    // Compares pointers only and never looks inside the object.
    static bool InWorld(CObject* object)
    {
        const auto& objects = CPhysicsSpace::Get().GetObjects();
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
};

TEST_F(DooDadTest, OneBoxIsTheGeometryItselfAndMovesWithThePrimitiveFunctions)
{
    Make("one", "<box_geom name='shell' subgroup='body' size_x='2' size_y='2' size_z='2'/>");
    CDooDad* prop = Prop();
    ASSERT_NE(nullptr, prop);
    ASSERT_EQ(1u, prop->GetParts().size());
    dGeomID box = prop->GetParts()[0].geom;
    EXPECT_EQ(box, prop->GetGeom()) << "no space for a single geometry";
    EXPECT_EQ(dBoxClass, dGeomGetClass(box));
    EXPECT_EQ("body", prop->GetParts()[0].name);
    // A prop has geometry but no rigid body, so the simulation never moves it; its pose changes
    // only when it is set.
    EXPECT_EQ(nullptr, prop->GetBody());
    EXPECT_EQ(CPhysicsSpace::Get().GetSpaceID(), dGeomGetSpace(box));
    // ODE tests a pair when either geometry's collide bits match the other's category bits. With 0
    // on both sides two props never match, while a moving object whose own bits include the prop's
    // category still does.
    EXPECT_EQ(0u, dGeomGetCollideBits(box)) << "props never test against props";
    EXPECT_EQ(prop, GetGeomInfo(box)->owner);
    EXPECT_TRUE(InWorld(prop));
    // In the object list but not among the thinkers: a prop has nothing to do per frame.
    EXPECT_EQ(CPhysicsSpace::Get().GetThinkers().end(),
              std::find(CPhysicsSpace::Get().GetThinkers().begin(), CPhysicsSpace::Get().GetThinkers().end(), prop));

    EXPECT_EQ("true", Eval("SetPosition(p, 4, 5, 6)"));
    EXPECT_EQ("4 5 6", Eval("GetPosition(p)[1] .. ' ' .. GetPosition(p)[2] .. ' ' .. GetPosition(p)[3]"));
    EXPECT_EQ("true", Eval("SetRotation(p, 0, 1, 0, math.pi / 2)"));
    const CQuaternion q = GetGeomRotation(box);
    // A turn of pi/2 about y has y = sin(pi/4) and w = cos(pi/4), both 0.7071.
    EXPECT_NEAR(0.7071f, q.y, 1e-4);
    EXPECT_NEAR(0.7071f, q.w, 1e-4);
}

TEST_F(DooDadTest, SeveralGeometriesShareANewSpaceAndThePoseOfTheFirstByName)
{
    // The ball stands first in the definition but second by name, so the order of the parts below
    // can only come from the names.
    Make("two", "<sphere_geom name='b_ball' subgroup='lid' radius='0.5'/>"
                "<box_geom name='a_box' subgroup='body' size_x='2' size_y='2' size_z='2'/>");
    CDooDad* prop = Prop();
    ASSERT_NE(nullptr, prop);
    ASSERT_EQ(2u, prop->GetParts().size());
    dGeomID first = prop->GetParts()[0].geom;
    dGeomID second = prop->GetParts()[1].geom;
    EXPECT_EQ(dBoxClass, dGeomGetClass(first)) << "parts are made in name order";
    EXPECT_EQ(dSphereClass, dGeomGetClass(second));
    ASSERT_TRUE(dGeomIsSpace(prop->GetGeom()));
    // An ODE space is itself a geometry, so the handle may be cast, but only once dGeomIsSpace has
    // confirmed it.
    const dSpaceID space = reinterpret_cast<dSpaceID>(prop->GetGeom());
    EXPECT_EQ(space, dGeomGetSpace(first));
    EXPECT_EQ(space, dGeomGetSpace(second));
    EXPECT_EQ(0u, dGeomGetCollideBits(prop->GetGeom()));
    EXPECT_EQ(prop, GetGeomInfo(prop->GetGeom())->owner);
    EXPECT_EQ(GetGeomInfo(first), GetGeomInfo(second)) << "one info for every part";

    Run("SetPosition(p, {7, 8, 9})");
    // Both parts land on the same point: setting the position gives it to each part and keeps no
    // offset between them.
    EXPECT_EQ(CVector3(7, 8, 9), GetGeomPosition(first));
    EXPECT_EQ(CVector3(7, 8, 9), GetGeomPosition(second));
    // Moves the second part behind the prop's back, so the two parts disagree and the answer shows
    // which one is asked.
    dGeomSetPosition(second, 1, 1, 1);
    EXPECT_EQ(CVector3(7, 8, 9), prop->GetPosition()) << "the position is the first part's";
}

// A box thrown at a prop stops at the prop's near face, whichever of its parts that face belongs to:
// with several parts the one in the way may be any of them, and the parts of a mesh stand apart.
TEST_F(DooDadTest, AMovingBodyStopsAtAPropOfOneOrOfSeveralGeometries)
{
    // Each post is 1 wide, centred at z = -3 and z = 3, which leaves a gap from -2.5 to 2.5. A box
    // flying at z = 3 can meet only the right post, the second part.
    test::WriteBoxMesh("data/posts.obj", {{"left", {0, 0, -3}, {0.5f, 5, 0.5f}}, {"right", {0, 0, 3}, {0.5f, 5, 0.5f}}});
    test::WriteModelDefinition("data/box.ozm", "crate.obj",
                               "<box_body name='b' mass='10' x='1' y='1' z='1'>"
                               "<box_geom name='g' subgroup='body' size_x='1' size_y='1' size_z='1'/></box_body>");
    // CreateNPC needs its model loaded beforehand; CreateDooDad is called below without that step.
    ASSERT_EQ("", Run("LoadModel('box.ozm')"));
    const struct
    {
        const char* label;
        const char* mesh;
        const char* elements;
        float z;    // where the box flies past the prop's centre
        float face; // the near face's distance before the prop's centre
    } cases[] = {
        {"one box", "crate.obj", "<box_geom name='wall' subgroup='body' size_x='1' size_y='20' size_z='20'/>", 0, 0.5f},
        {"a small box in a large sphere", "crate.obj",
         "<box_geom name='a_core' subgroup='body' size_x='0.2' size_y='0.2' size_z='0.2'/>"
         "<sphere_geom name='b_shell' subgroup='lid' radius='2'/>",
         0, 2},
        {"the second of two mesh posts", "posts.obj",
         "<trimesh_geom name='a' subgroup='left'/><trimesh_geom name='b' subgroup='right'/>", 3, 0.5f},
    };
    Frame(1000);
    float x = 300;
    std::uint32_t now = 1000;
    for (const auto& c : cases) {
        // The cases stand at x = 400, 500 and 600. Earlier props are not removed, and this spacing
        // keeps them out of the later boxes' way.
        const CVector3 centre(x += 100, 100, 500);
        test::WriteModelDefinition(std::string("data/") + c.label + ".ozm", c.mesh, c.elements);
        ASSERT_EQ("", Run(std::string("p = CreateDooDad('") + c.label + ".ozm') b = CreateNPC('box.ozm')"));
        ASSERT_NE(nullptr, Prop()) << c.label;
        Prop()->SetPosition(centre);
        CObject* box = Global("b");
        ASSERT_NE(nullptr, box);
        // For the first case 400 - 0.5 - 0.5 = 399: half the wall's thickness, then half the
        // flying box. The box starts at 396 and at 20 units a second would reach 406.
        const float stop = centre.x - c.face - 0.5f; // the box's centre against the face
        box->SetPosition({stop - 3, centre.y, centre.z + c.z});
        box->SetLinearVelocity({20, 0, 0});
        // Half a second: unstopped it ends 7 units past the face.
        float farthest = box->GetPosition().x;
        for (int step = 0; step < 50; ++step) {
            Frame(now += 10);
            farthest = std::max(farthest, box->GetPosition().x);
        }
        // Contacts come after a sub-step's travel (0.2 units) into the face, then push the box back out.
        EXPECT_GE(farthest, stop - 0.01f) << c.label << ": it reached the prop";
        EXPECT_LE(farthest, stop + 0.21f) << c.label << ": and went no further";
        // Tells a box that was pushed back out from one that stopped while still sunk into the
        // face.
        EXPECT_LE(box->GetPosition().x, stop + 0.01f) << c.label << ": nor stayed inside";
    }
}

TEST_F(DooDadTest, AModelWithoutModelLevelGeometriesMakesAnEmptyProp)
{
    // The only geometry belongs to a body, and a prop takes just the geometries placed directly
    // under the model.
    Make("bare", "<box_body name='b' mass='1'><box_geom name='g' subgroup='body' size_x='1' size_y='1' "
                 "size_z='1'/></box_body>");
    CDooDad* prop = Prop();
    ASSERT_NE(nullptr, prop) << "the prop exists, it just has no parts";
    EXPECT_TRUE(prop->GetParts().empty());
    EXPECT_EQ(nullptr, prop->GetGeom());
    EXPECT_EQ("0", Eval("GetPosition(p)[1] + GetPosition(p)[2] + GetPosition(p)[3]"));
    EXPECT_EQ("true", Eval("SetPosition(p, 1, 2, 3)"));
    // No empty space was put into the world on behalf of a prop without parts.
    EXPECT_EQ(0, dSpaceGetNumGeoms(CPhysicsSpace::Get().GetSpaceID()));
    prop->Draw(); // nothing to draw, and no window needed for that
}

TEST_F(DooDadTest, ATriangleMeshTemplateCollidesOverItsMeshPart)
{
    Make("mesh", "<trimesh_geom name='hull' subgroup='body'/>");
    CDooDad* prop = Prop();
    ASSERT_NE(nullptr, prop);
    ASSERT_EQ(1u, prop->GetParts().size());
    EXPECT_EQ(dTriMeshClass, dGeomGetClass(prop->GetGeom()));
    EXPECT_EQ("body", prop->GetParts()[0].name);

    // A ray from above lands on the mesh's top face.
    Run("SetPosition(p, 500, 0, 500)");
    // Starts at y = 10 and points straight down at the prop's new place. A hit at y = 1 is the
    // body's top; had the lid been part of the collision mesh, the ray would have stopped at 1.1.
    dGeomID ray = CreateRayGeom({500, 10, 500}, {0, -1, 0});
    CVector3 hit;
    EXPECT_EQ(prop, CPhysicsSpace::Get().CastRay(ray, &hit, nullptr));
    EXPECT_NEAR(1.0f, hit.y, 1e-4);
    // The test made the ray, so the test destroys it.
    DestroyGeom(ray);
}

TEST_F(DooDadTest, TemplatesThatMakeNoGeometryAreSkippedWithoutHarm)
{
    // An OBJ group without faces gives a part without triangles.
    test::WriteFile("data/empty.obj", "v 0 0 0\ng nothing\n");
    // Sizes ODE cannot use. NaN needs its own case because every ordered comparison with it is
    // false, so a check such as "size <= 0" lets it through.
    const struct
    {
        const char* label;
        const char* mesh;
        const char* elements;
    } cases[] = {
        {"mesh without triangles", "empty.obj", "<trimesh_geom name='g' subgroup='nothing'/>"},
        {"negative box", "crate.obj", "<box_geom name='g' subgroup='body' size_x='-1' size_y='1' size_z='1'/>"},
        {"sphere of NaN radius", "crate.obj", "<sphere_geom name='g' subgroup='body' radius='nan'/>"},
        {"infinite box", "crate.obj", "<box_geom name='g' subgroup='body' size_x='inf' size_y='1' size_z='1'/>"},
    };
    // The label doubles as the file name, which gives each case a model of its own.
    for (const auto& c : cases) {
        test::WriteModelDefinition(std::string("data/") + c.label + ".ozm", c.mesh, c.elements);
        const auto console = Console([&] { Run(std::string("p = CreateDooDad('") + c.label + ".ozm')"); });
        CDooDad* prop = Prop();
        ASSERT_NE(nullptr, prop) << c.label;
        EXPECT_TRUE(prop->GetParts().empty()) << c.label;
        // Exactly one message for the one template: the skip is reported, and reported once.
        EXPECT_EQ(1, std::count(console.begin(), console.end(), "UNABLE TO CREATE GEOM!!!!!!!!!!!!!!!!!!!!!"))
            << c.label;
    }

    Make("unnamed part", "<box_geom name='g' subgroup='' size_x='1' size_y='1' size_z='1'/>");
    ASSERT_NE(nullptr, Prop());
    EXPECT_EQ(1u, Prop()->GetParts().size()) << "a part without a mesh part still collides";
}

TEST_F(DooDadTest, TheLogNestingIsBalancedAfterSuccessAndFailure)
{
    test::WriteModelDefinition("data/good.ozm", "crate.obj", "");
    // Names a mesh that the test does not write, so loading fails midway, after log nesting may
    // have been opened.
    test::WriteModelDefinition("data/broken.ozm", "missing.obj", "");
    const int indent = CLog::Get().GetIndent();
    // Made twice, since the second creation finds a model that has been used before; both ways
    // must close what they open in the log.
    EXPECT_EQ("true", Eval("CreateDooDad('good.ozm') ~= nil"));
    EXPECT_EQ("true", Eval("CreateDooDad('good.ozm') ~= nil"));
    EXPECT_EQ(indent, CLog::Get().GetIndent());
    // Counted after the two good props, so the comparison below shows only what the failed one
    // left.
    const std::size_t objects = CPhysicsSpace::Get().GetObjects().size();
    EXPECT_EQ("nil", Eval("CreateDooDad('broken.ozm')")) << "a mesh that cannot be read fails the model";
    EXPECT_EQ(indent, CLog::Get().GetIndent());
    EXPECT_EQ(objects, CPhysicsSpace::Get().GetObjects().size()) << "nothing half-made is left";
    const std::string log = test::ReadFile("log.html");
    EXPECT_TRUE(test::InOrder(log, {"Creating doodad with model good.ozm", "Creating doodad with model broken.ozm",
                                    "Unable to create doodad!"}));
}

TEST_F(DooDadTest, WrongArgumentsAreRefused)
{
    // A wrong number of arguments raises a script error, whose text Run returns; an argument of
    // the wrong type merely gives nil, as the last line shows.
    EXPECT_NE("", Run("CreateDooDad()"));
    EXPECT_NE("", Run("CreateDooDad('a.ozm', 'b.ozm')"));
    EXPECT_EQ("nil", Eval("CreateDooDad({})"));
}

} // namespace
