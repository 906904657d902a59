// Character files (".oz3"): the XML naming a player's or a weapon's MD3 meshes, the meshes and
// the player's animation file; then a character built on the player and stepped.
//
// Input: the text of "char.oz3", then "\n#--\n" and the text of the animation file, then
// "\n#--\n" and the bytes of the MD3 mesh that every mesh name finds: the player "p"
// (models/players/p/head.md3, upper.md3 and lower.md3) and the weapon "w"
// (models/weapons2/w/<any of weapon, hand, flash, barrel>.md3).
//
// Checked: parts keep one link per tag and frames x tags records, surfaces name only vertices
// they hold, and a character built on the model steps through its states and goes again
// without a fault.

#include "FuzzSupport.h"

#include "game/NPC.h"
#include "model/Model_MD3.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"

#include <string>

namespace {

void CheckPart(const CMD3Part& part)
{
    FUZZ_CHECK(part.m_links.size() == std::size_t(std::max(part.m_tagCount, 0)) &&
                   part.m_linkCount == int(part.m_links.size()),
               "part " + part.m_name + " does not keep one link per tag");
    FUZZ_CHECK(part.m_tags.size() ==
                   std::size_t(std::max(part.m_frameCount, 0)) * std::size_t(std::max(part.m_tagCount, 0)),
               "part " + part.m_name + " lost tag records");
    for (const CMD3Surface& s : part.m_surfaces) {
        const std::size_t perFrame = std::size_t(std::max(s.m_vertexCount, 0));
        FUZZ_CHECK(s.m_vertices.size() == perFrame * std::size_t(std::max(s.m_frameCount, 0)) * 3,
                   "a surface's positions do not hold its frames");
        for (const std::uint32_t index : s.m_indices)
            FUZZ_CHECK(index < perFrame, "a surface names a vertex it lacks");
    }
}

// A character whose state the harness sets, as damage and movement would.
class CCharacter : public CNPC
{
public:
    using CNPC::CNPC;
    using CNPC::SetState;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Engine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto pieces = fuzz::Split({reinterpret_cast<const char*>(data), size}, "\n#--\n", 3);
    fuzz::WriteFile("char.oz3", pieces[0]);
    fuzz::Remove("models");
    fuzz::Remove("data/models");
    if (pieces.size() > 1)
        fuzz::WriteFile("models/players/p/animation.cfg", pieces[1]);
    if (pieces.size() > 2) {
        for (const char* part : {"head", "upper", "lower"})
            fuzz::WriteFile(std::string("models/players/p/") + part + ".md3", pieces[2]);
        // Weapon meshes are named from the root ("/models/weapons2/..."), which the data folder holds.
        for (const char* part : {"weapon", "hand", "flash", "barrel"})
            fuzz::WriteFile(std::string("data/models/weapons2/w/") + part + ".md3", pieces[2]);
    }

    CModel_MD3 model;
    if (model.Load("char.oz3") != 0)
        return 0;
    for (int a = -1; a <= 25; ++a)
        model.GetAnimation(a);
    for (const char* name : {"lower", "upper", "head", "normal", "hand", "flash"})
        if (const CMD3Part* part = model.GetPart(name))
            CheckPart(*part);

    if (model.GetCharacterKind() != CModel_MD3::CHARACTER_PLAYER)
        return 0;
    CCharacter* character = MakeCharacter<CCharacter>(&model);
    if (character == nullptr)
        return 0;
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.AddObject(character);
    space.AddStepper(character);
    space.AddThinker(character);
    for (int state : {NPC_RUN, NPC_BACKWARD, NPC_DYING, NPC_IDLE}) {
        character->SetState(state);
        CPhysicsWorld::Get().Advance(0.02f);
    }
    delete character;
    return 0;
}
