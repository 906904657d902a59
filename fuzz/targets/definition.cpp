// Model definitions (".ozm"): the XML naming a model's mesh and describing its bodies,
// geometries and joints; then what the game makes of one: a prop from the model-level
// geometries and a character from the bodies and joints, stepped in the physics world.
//
// Input: the text of "model.ozm". Two meshes are there to be named: "mesh.obj" (parts "body",
// "head" and "wheel") and "mesh.md3" (surfaces "lower" and "upper", two frames).
//
// Checked: mesh geometries point at the arrays of the part they name with its counts; nothing
// that a definition says makes ODE stop the process (it aborts on sizes, masses and joint
// settings it cannot use) or makes the simulation step read freed memory.

#include "FuzzSupport.h"

#include "game/DooDad.h"
#include "game/NPC.h"
#include "model/Model.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

const char* const kMesh = "g body\n"
                          "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                          "vn 0 0 1\nvt 0 0\nvt 1 1\n"
                          "f 1/1/1 2/2/1 3/1/1\nf 1/1/1 3/1/1 4/2/1\nf 5/1/1 6/2/1 7/1/1\nf 5/1/1 7/1/1 8/2/1\n"
                          "f 1/1/1 5/2/1 8/1/1\nf 1/1/1 8/1/1 4/2/1\n"
                          "g head\nf 2/1/1 6/2/1 7/1/1\nf 2/1/1 7/1/1 3/2/1\n"
                          "g wheel\nf 4/1/1 3/2/1 7/1/1\nf 4/1/1 7/1/1 8/2/1\n";

// An MD3 of two surfaces with a quad each, two frames.
std::string Md3Mesh()
{
    std::string b;
    auto i32 = [&](std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto i16 = [&](std::int16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    auto name = [&](const char* text) {
        std::string field(64, '\0');
        field.replace(0, std::strlen(text), text);
        b += field;
    };
    const std::int32_t frames = 2, surfaces = 2, vertices = 4, triangles = 2;
    const std::int32_t surfaceSize = 108 + 68 + triangles * 12 + vertices * 8 + frames * vertices * 8;
    b += "IDP3";
    i32(15);
    name("mesh");
    i32(0);          // flags
    i32(frames);     // frames
    i32(0);          // tags
    i32(surfaces);   // surfaces
    i32(0);          // skins
    i32(108);        // frames at
    i32(108 + frames * 56); // tags at (none)
    i32(108 + frames * 56); // surfaces at
    i32(108 + frames * 56 + surfaces * surfaceSize);
    b.append(std::size_t(frames) * 56, '\0');
    for (const char* surface : {"lower", "upper"}) {
        b += "IDP3";
        name(surface);
        i32(0);
        i32(frames);
        i32(1); // shaders
        i32(vertices);
        i32(triangles);
        i32(108 + 68);                                   // triangles at
        i32(108);                                        // shaders at
        i32(108 + 68 + triangles * 12);                  // texture coordinates at
        i32(108 + 68 + triangles * 12 + vertices * 8);   // vertices at
        i32(surfaceSize);
        name("");
        i32(0);
        for (std::int32_t v : {0, 1, 2, 0, 2, 3})
            i32(v);
        for (int v = 0; v < vertices * 2; ++v)
            i32(0);
        for (int f = 0; f < frames; ++f)
            for (int v = 0; v < vertices; ++v) {
                i16(std::int16_t((v & 1) * 64 + f));
                i16(std::int16_t((v >> 1) * 64));
                i16(0);
                i16(0);
            }
    }
    return b;
}

void CheckTemplates(const CModel& model)
{
    auto check = [&](const CModel_Geom& geom) {
        if (geom.m_kind != GEOM_TRIMESH)
            return;
        const CModel_Subgroup* part = model.FindSubgroup(geom.m_subgroup);
        FUZZ_CHECK(part != nullptr, "a mesh geometry names a part the model lacks");
        FUZZ_CHECK(geom.m_vertices == part->m_vertices.data() && geom.m_indices == part->m_indices.data() &&
                       geom.m_vertexCount == part->m_vertexCount && geom.m_indexCount == part->m_indexCount,
                   "a mesh geometry does not stand for its part's arrays");
    };
    for (const auto& [name, geom] : model.GetGeoms())
        check(*geom);
    for (const auto& [name, body] : model.GetBodies())
        for (const auto& [geomName, geom] : body->m_geoms)
            check(*geom);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Engine);
    fuzz::WriteFile("mesh.obj", kMesh);
    fuzz::WriteFile("mesh.md3", Md3Mesh());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::WriteFile("model.ozm", {reinterpret_cast<const char*>(data), size});

    auto model = std::make_unique<CModel>();
    try {
        model->Load("model.ozm");
    } catch (const std::exception&) {
        return 0; // a mesh that cannot be read: the model manager gives no model
    }
    CheckTemplates(*model);

    CPhysicsSpace& space = CPhysicsSpace::Get();
    auto* prop = new CDooDad(model.get());
    space.AddObject(prop);
    prop->SetPosition(CVector3(0.0f, -1.0f, 0.0f));
    CNPC* character = MakeCharacter<CNPC>(model.get());
    if (character != nullptr) {
        space.AddObject(character);
        space.AddStepper(character);
        space.AddThinker(character);
        character->SetPosition(CVector3(0.0f, 1.0f, 0.0f));
        character->SetLinearVelocity(CVector3(0.0f, -5.0f, 1.0f));
    }
    for (int frame = 0; frame < 3; ++frame)
        CPhysicsWorld::Get().Advance(0.02f);
    delete character;
    delete prop;
    return 0;
}
