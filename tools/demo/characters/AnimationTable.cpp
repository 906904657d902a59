/*
 * Holds the table of animations and derives from it the frame order of the meshes, the pose of
 * each frame and the numbers for animation.cfg. Row positions serve as animation numbers in SFrame
 * and in holds, so moving a row changes all of these together. MeshFrames lists frames in table
 * order, and AnimationConfig counts them in that same order, which keeps the configuration in step
 * with the meshes.
 */
#include "AnimationTable.h"

#include "Poses.h"

namespace figure {

namespace {

// Must equal the number of rows in the table below, since MeshFrames uses it as its loop bound.
constexpr int kAnimationCount = 25;

// Held poses are left out although their frames field is 1: they reuse a frame of their death and
// add none to a mesh.
bool Belongs(const SAnimationEntry& entry, EPart part)
{
    return entry.holds < 0 && (entry.part == EPart::Both || entry.part == part);
}

} // namespace

const std::vector<SAnimationEntry>& Animations()
{
    using namespace poses;
    // The rates keep a step of the figure visible on screen: 15 to 20 frames a second.
    // The run covers a stride in half a second, the pace the character's wheel rolls at.
    static const std::vector<SAnimationEntry> animations = {
        {"BOTH_DEATH1", EPart::Both, 20, 20, false, EGround::Body, FallBackward},
        {"BOTH_DEAD1", EPart::Both, 1, 20, false, EGround::Body, nullptr, 0},
        {"BOTH_DEATH2", EPart::Both, 20, 20, false, EGround::Body, Crumple},
        {"BOTH_DEAD2", EPart::Both, 1, 20, false, EGround::Body, nullptr, 2},
        {"BOTH_DEATH3", EPart::Both, 20, 20, false, EGround::Body, SpinAndFall},
        {"BOTH_DEAD3", EPart::Both, 1, 20, false, EGround::Body, nullptr, 4},
        {"TORSO_GESTURE", EPart::Torso, 24, 16, false, EGround::Free, Wave},
        {"TORSO_ATTACK", EPart::Torso, 8, 20, false, EGround::Free, Recoil},
        {"TORSO_ATTACK2", EPart::Torso, 10, 20, false, EGround::Free, Bash},
        {"TORSO_DROP", EPart::Torso, 6, 20, false, EGround::Free, Lower},
        {"TORSO_RAISE", EPart::Torso, 6, 20, false, EGround::Free, Raise},
        {"TORSO_STAND", EPart::Torso, 30, 15, true, EGround::Free, Breathe},
        {"TORSO_STAND2", EPart::Torso, 30, 15, true, EGround::Free, BreatheLowered},
        {"LEGS_WALKCR", EPart::Legs, 12, 15, true, EGround::Feet, WalkCrouched},
        {"LEGS_WALK", EPart::Legs, 12, 16, true, EGround::Feet, Walk},
        {"LEGS_RUN", EPart::Legs, 10, 20, true, EGround::Feet, Run},
        {"LEGS_BACK", EPart::Legs, 12, 16, true, EGround::Feet, WalkBackward},
        {"LEGS_SWIM", EPart::Legs, 16, 15, true, EGround::Free, Swim},
        {"LEGS_JUMP", EPart::Legs, 8, 15, false, EGround::Free, Jump},
        {"LEGS_LAND", EPart::Legs, 8, 15, false, EGround::Feet, Land},
        {"LEGS_JUMPB", EPart::Legs, 8, 15, false, EGround::Free, JumpBackward},
        {"LEGS_LANDB", EPart::Legs, 8, 15, false, EGround::Feet, LandBackward},
        {"LEGS_IDLE", EPart::Legs, 30, 15, true, EGround::Feet, Idle},
        {"LEGS_IDLECR", EPart::Legs, 30, 15, true, EGround::Feet, IdleCrouched},
        {"LEGS_TURN", EPart::Legs, 10, 15, true, EGround::Feet, TurnInPlace},
    };
    return animations;
}

// Walks the table once, giving 174 frames for the torso (60 of deaths, 114 of its own) and 224 for
// the legs (the same 60, then 164).
std::vector<SFrame> MeshFrames(EPart part)
{
    std::vector<SFrame> frames;
    const std::vector<SAnimationEntry>& all = Animations();
    for (int a = 0; a < kAnimationCount; ++a)
        if (Belongs(all[std::size_t(a)], part))
            for (int f = 0; f < all[std::size_t(a)].frames; ++f)
                frames.push_back({a, f});
    return frames;
}

// Turns the frame number into a time t for the entry's pose function. A loop divides by its frame
// count, so the 10 frames of LEGS_RUN run from 0 to 0.9; other animations divide by one less, so
// the 8 frames of TORSO_ATTACK end exactly at 1.
SPose PoseOf(const SFrame& frame)
{
    const SAnimationEntry& entry = Animations()[std::size_t(frame.animation)];
    // Held entries have a null pose function, so they must be redirected before the call at the
    // end. The death they name holds nothing itself, so the recursion stops after one step.
    if (entry.holds >= 0)
        return PoseOf({entry.holds, Animations()[std::size_t(entry.holds)].frames - 1});
    // A loop's last frame leads back into its first, so the cycle never shows a frame twice.
    const float t = entry.loops        ? float(frame.frame) / float(entry.frames)
                    : entry.frames > 1 ? float(frame.frame) / float(entry.frames - 1)
                                       : 0.0f;
    return entry.pose(t);
}

md3::SAnimationConfig AnimationConfig()
{
    const std::vector<SAnimationEntry>& all = Animations();
    // Where each animation starts in the numbering animation.cfg uses: deaths, then the
    // torso's animations, then the legs' as if the torso's frames came before them.
    std::vector<int> first(all.size(), 0);
    // The deaths take 0 to 59, the torso 60 to 173, and the legs start at 174, although
    // LEGS_WALKCR sits at frame 60 of the legs mesh.
    int next = 0;
    for (EPart part : {EPart::Both, EPart::Torso, EPart::Legs})
        for (std::size_t a = 0; a < all.size(); ++a)
            if (all[a].part == part && all[a].holds < 0) {
                first[a] = next;
                next += all[a].frames;
            }

    md3::SAnimationConfig config;
    config.sex = "m";
    config.headOffset = "0 0 0";
    config.footsteps = "boot";
    for (std::size_t a = 0; a < all.size(); ++a) {
        const SAnimationEntry& entry = all[a];
        md3::SAnimation line;
        if (entry.holds >= 0) {
            const SAnimationEntry& death = all[std::size_t(entry.holds)];
            // The last frame of the death: BOTH_DEAD2 holds row 2, which starts at 20 and has 20
            // frames, so it shows frame 39.
            line.firstFrame = first[std::size_t(entry.holds)] + death.frames - 1;
        } else {
            line.firstFrame = first[a];
        }
        line.numFrames = entry.frames;
        // A loop repeats in full; 0 marks an animation that does not loop.
        line.loopingFrames = entry.loops ? entry.frames : 0;
        line.fps = entry.fps;
        line.comment = entry.name;
        config.animations.push_back(line);
    }
    return config;
}

} // namespace figure
