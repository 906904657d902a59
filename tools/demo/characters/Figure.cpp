/*
 * Builds the figure once as blocks fixed to bones, then poses it for each frame and stores the
 * resulting vertices and tags as MD3 models. A pose is set on the ground, solved into a skeleton
 * and applied to the blocks of one mesh. The upper and head meshes are stored relative to the bone
 * they hang from, and the mesh that carries them has a tag at that same bone, so the parts meet
 * again when the engine joins them. Changing one of those bones means changing both places.
 */
#include "Figure.h"

#include "AnimationTable.h"
#include "MeshBuilder.h"
#include "Poses.h"
#include "Skeleton.h"
#include "Skin.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace figure {

namespace {

// How far normals lean toward the sky (see Bake).
constexpr float kSkyTilt = 0.45f;

// Indexes SBody's array; kMeshCount gives its size, so it has to stay last.
enum EMesh
{
    kHeadMesh,
    kUpperMesh,
    kLowerMesh,
    kMeshCount
};

// The blocks of each mesh, on the bones that carry them.
struct SBody
{
    CMeshBuilder meshes[kMeshCount];
};

// A rounded limb piece: an octagon from bottom to top, tapering from (x0, z0) to (x1, z1).
SBlock Rounded(float bottom, float top, float x0, float z0, float x1, float z1, ERegion sides, ERegion caps)
{
    SBlock block;
    block.bottom = bottom;
    block.top = top;
    block.halfX0 = x0;
    block.halfZ0 = z0;
    block.halfX1 = x1;
    block.halfZ1 = z1;
    block.bevel = 0.45f;
    block.smooth = true;
    block.sides = RegionUv(sides);
    block.caps = RegionUv(caps);
    return block;
}

// Blocks are given in the space of their bone, with x to the front, y up and z to the side. Limbs
// start slightly above the bone's origin and extend down along negative y.
SBody BuildBody()
{
    SBody body;
    const STransform here;

    CMeshBuilder& legs = body.meshes[kLowerMesh];
    SBlock pelvis = Rounded(-0.13f, 0.05f, 0.11f, 0.165f, 0.12f, 0.175f, ERegion::Pelvis, ERegion::Trousers);
    pelvis.bevel = 0.35f;
    legs.AddBlock(kPelvis, here, pelvis);
    // A little deeper and wider than the pelvis (0.125 and 0.18 against at most 0.12 and 0.175),
    // so the belt stays outside it instead of being hidden.
    SBlock belt = Rounded(0.02f, 0.085f, 0.125f, 0.18f, 0.125f, 0.18f, ERegion::Belt, ERegion::Dark);
    belt.bevel = 0.35f;
    belt.front = RegionUv(ERegion::Buckle);
    legs.AddBlock(kPelvis, here, belt);
    for (int thigh : {kThighLeft, kThighRight}) {
        legs.AddBlock(thigh, here,
                      Rounded(-0.47f, 0.04f, 0.072f, 0.07f, 0.096f, 0.092f, ERegion::Thigh, ERegion::Trousers));
        SBlock shin = Rounded(-0.46f, 0.02f, 0.062f, 0.06f, 0.071f, 0.069f, ERegion::Shin, ERegion::Trousers);
        // Relies on the bones of a leg being numbered in a row: thigh, shin, foot. The arms below
        // depend on the same kind of order, with forearm and hand after the upper arm.
        legs.AddBlock(thigh + 1, here, shin);
        SBlock pad = Rounded(-0.07f, 0.06f, 0.03f, 0.055f, 0.03f, 0.058f, ERegion::KneePad, ERegion::KneePad);
        // Puts the pad at 0.032 to about 0.092 in front of the bone, past the shin's front at
        // about 0.07.
        pad.centreX = 0.062f;
        pad.bevel = 0.4f;
        legs.AddBlock(thigh + 1, here, pad);
        // The bottom lies exactly at the sole height from the rig, and these are the vertices
        // Grounded measures for standing poses.
        SBlock foot = Rounded(-rig::kAnkleToSole, 0.03f, 0.135f, 0.065f, 0.11f, 0.06f, ERegion::Boot, ERegion::Sole);
        foot.centreX = 0.055f;
        foot.bevel = 0.3f;
        legs.AddBlock(thigh + 2, here, foot);
    }

    CMeshBuilder& torso = body.meshes[kUpperMesh];
    SBlock abdomen = Rounded(-0.04f, 0.24f, 0.108f, 0.16f, 0.118f, 0.175f, ERegion::Abdomen, ERegion::Suit);
    abdomen.bevel = 0.4f;
    torso.AddBlock(kWaist, here, abdomen);
    SBlock chest = Rounded(-0.03f, 0.33f, 0.125f, 0.18f, 0.14f, 0.225f, ERegion::ChestSide, ERegion::Armour);
    chest.bevel = 0.35f;
    chest.smooth = false;
    chest.front = RegionUv(ERegion::ChestFront);
    chest.back = RegionUv(ERegion::ChestBack);
    torso.AddBlock(kChest, here, chest);
    SBlock pack = Rounded(0.0f, 0.28f, 0.07f, 0.13f, 0.065f, 0.12f, ERegion::Backpack, ERegion::Dark);
    // Negative x is the back: the pack's near side at about -0.13 lies against the back of the
    // chest.
    pack.centreX = -0.2f;
    pack.bevel = 0.25f;
    pack.smooth = false;
    torso.AddBlock(kChest, here, pack);
    for (int arm : {kUpperArmLeft, kUpperArmRight}) {
        torso.AddBlock(arm, here,
                       Rounded(-0.1f, 0.065f, 0.08f, 0.085f, 0.09f, 0.095f, ERegion::ShoulderPad, ERegion::Armour));
        torso.AddBlock(arm, here,
                       Rounded(-0.32f, 0.02f, 0.052f, 0.052f, 0.062f, 0.062f, ERegion::UpperArm, ERegion::Suit));
        torso.AddBlock(arm + 1, here,
                       Rounded(-0.28f, 0.02f, 0.045f, 0.045f, 0.055f, 0.055f, ERegion::Forearm, ERegion::Glove));
        SBlock hand = Rounded(-rig::kHand, 0.0f, 0.04f, 0.05f, 0.043f, 0.048f, ERegion::Glove, ERegion::Glove);
        hand.bevel = 0.35f;
        torso.AddBlock(arm + 2, here, hand);
    }

    CMeshBuilder& head = body.meshes[kHeadMesh];
    head.AddBlock(kNeck, here, Rounded(-0.03f, 0.09f, 0.055f, 0.06f, 0.055f, 0.06f, ERegion::Neck, ERegion::Neck));
    SBlock skull = Rounded(0.05f, 0.31f, 0.105f, 0.095f, 0.115f, 0.105f, ERegion::HeadSide, ERegion::Neck);
    skull.centreX = 0.01f;
    skull.bevel = 0.3f;
    skull.smooth = false;
    skull.front = RegionUv(ERegion::Face);
    skull.back = RegionUv(ERegion::HeadBack);
    head.AddBlock(kNeck, here, skull);
    // Wider and deeper than the skull along the whole height they share, so the skull does not
    // poke through.
    SBlock helmet = Rounded(0.2f, 0.345f, 0.14f, 0.13f, 0.128f, 0.118f, ERegion::HelmetSide, ERegion::HelmetTop);
    helmet.bevel = 0.4f;
    helmet.front = RegionUv(ERegion::HelmetFront);
    head.AddBlock(kNeck, here, helmet);
    SBlock nose = Rounded(0.12f, 0.175f, 0.016f, 0.016f, 0.014f, 0.012f, ERegion::Neck, ERegion::Neck);
    // Spans 0.112 to 0.144 at its base; the skull's front is near 0.118 there, so the nose's back
    // is sunk into the face and leaves no gap.
    nose.centreX = 0.128f;
    nose.bevel = 0.3f;
    head.AddBlock(kNeck, here, nose);
    return body;
}

bool IsFoot(int bone)
{
    return bone == kFootLeft || bone == kFootRight;
}

// The pose moved up or down so that it stands (or lies) on the ground.
SPose Grounded(SPose pose, EGround ground, const SBody& body)
{
    // Jumps and swimming keep the height their pose gives them, so they skip the measuring.
    if (ground == EGround::Free)
        return pose;
    const SSkeleton s = Solve(pose);
    // Searches the vertices of all three meshes, not just the one being baked, so the torso and
    // legs get the same shift for a shared death frame. For Feet only foot vertices count, which
    // lets the lower foot touch the ground while the other is raised.
    float lowest = std::numeric_limits<float>::max();
    for (const CMeshBuilder& mesh : body.meshes)
        for (const SMeshVertex& v : mesh.GetVertices())
            if (ground == EGround::Body || IsFoot(v.bone))
                lowest = std::min(lowest, s.bones[v.bone].Apply(v.position).y);
    // If the lowest point ends up 0.1 above the ground, the whole pose drops by 0.1. The pose is a
    // copy, so the caller's stays as it was.
    pose.place.y += rig::kGround - lowest;
    return pose;
}

// One mesh over frames: the vertices and tags of each skeleton, seen from the bone the mesh
// hangs at (root; -1 for the figure itself).
md3::SModel Bake(const std::string& name, const CMeshBuilder& mesh, const std::string& skin,
                 const std::vector<SSkeleton>& frames, int root, const std::vector<std::pair<std::string, int>>& tags)
{
    md3::SSurface surface;
    surface.name = name;
    surface.shaders.push_back(skin);
    surface.triangles = mesh.GetTriangles();
    // Texture coordinates and triangles are stored once for all frames. Each frame must therefore
    // list its vertices in the same order as the builder, as the loop below does.
    for (const SMeshVertex& v : mesh.GetVertices())
        surface.texCoords.push_back(v.uv);

    md3::SModel model;
    model.name = name;
    model.frameCount = int(frames.size());
    for (const SSkeleton& s : frames) {
        // Undoes the root bone's own motion. Without it the torso would move twice: once in its
        // vertices and again through the tag it is attached to.
        const STransform seen = root < 0 ? STransform{} : s.bones[root].Inverse();
        std::vector<md3::SVertex> vertices;
        for (const SMeshVertex& v : mesh.GetVertices()) {
            const STransform& bone = s.bones[v.bone];
            // The engine lights from straight above, which leaves every upright face at its
            // ambient light: tilting the normals up a little lights the figure's front and sides.
            const SVec3 normal = Normalized(bone.Turn(v.normal) + SVec3{0, kSkyTilt, 0});
            // The normal is tilted in the figure's space, where y is still up, and only then
            // turned into the root's space.
            vertices.push_back(md3::VertexFromWorld(seen.Apply(bone.Apply(v.position)), seen.Turn(normal)));
        }
        surface.frames.push_back(std::move(vertices));
        std::vector<md3::STag> frameTags;
        for (const auto& [tagName, bone] : tags) {
            // Tags go through the same change of space as the vertices, so tag_head in the upper
            // mesh is the neck as seen from the waist.
            const STransform at = seen * s.bones[bone];
            frameTags.push_back(md3::TagFromWorld(tagName, at.origin, {at.axes[0], at.axes[1], at.axes[2]}));
        }
        model.tags.push_back(std::move(frameTags));
    }
    model.surfaces.push_back(std::move(surface));
    return model;
}

// Solves each pose twice unless its ground is Free: once inside Grounded to find the lowest point,
// and again here with the corrected height.
std::vector<SSkeleton> Skeletons(EPart part, const SBody& body)
{
    std::vector<SSkeleton> skeletons;
    for (const SFrame& frame : MeshFrames(part)) {
        const EGround ground = Animations()[std::size_t(frame.animation)].ground;
        skeletons.push_back(Solve(Grounded(PoseOf(frame), ground, body)));
    }
    return skeletons;
}

} // namespace

SFigureMeshes BuildFigure(const std::string& skin)
{
    const SBody body = BuildBody();
    SFigureMeshes meshes;
    meshes.lower =
        Bake("lower", body.meshes[kLowerMesh], skin, Skeletons(EPart::Legs, body), -1, {{"tag_torso", kWaist}});
    meshes.upper = Bake("upper", body.meshes[kUpperMesh], skin, Skeletons(EPart::Torso, body), kWaist,
                        {{"tag_head", kNeck}, {"tag_weapon", kWeapon}});
    // Nothing ever animates the head: one frame, at rest on its neck.
    meshes.head = Bake("head", body.meshes[kHeadMesh], skin, {Solve(poses::Stand())}, kNeck, {});
    return meshes;
}

} // namespace figure
