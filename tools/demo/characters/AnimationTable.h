#pragma once

#include "AnimationConfig.h"
#include "Skeleton.h"

#include <functional>
#include <vector>

// The demo figure's 25 animations, in the order animation.cfg lists them and the engine
// numbers them (deaths, torso, legs), and where their frames lie in the torso and legs
// meshes. Each mesh holds the deaths first, then its own animations one after another.
namespace figure {

enum class EPart
{
    Both,  // a death: torso and legs play the same frames
    Torso, // upper.md3 only
    Legs,  // lower.md3 only
};

// How a frame's pose is set down on the ground.
enum class EGround
{
    Free, // as posed (jumps, swimming)
    Feet, // moved up or down until the lower sole touches the ground
    Body, // moved up or down until the lowest point of the body touches it (a fall)
};

struct SAnimationEntry
{
    const char* name;
    EPart part;
    int frames;
    int fps;
    bool loops;
    EGround ground;
    std::function<SPose(float t)> pose;
    // Set for a dead pose: the animation whose last frame it holds (and it has no frames
    // of its own).
    int holds = -1;
};

// The 25 animations in the engine's order.
const std::vector<SAnimationEntry>& Animations();

// One frame of a mesh: which animation it shows and how far into it.
struct SFrame
{
    int animation = 0;
    int frame = 0;
};

// The frames of the torso (part Torso) or legs (part Legs) mesh, in file order.
std::vector<SFrame> MeshFrames(EPart part);

// The pose of one frame (ground not yet applied).
SPose PoseOf(const SFrame& frame);

// The animation.cfg lines: legs animations numbered as if their frames followed the torso's,
// which is how the engine expects them before it moves them onto the legs mesh.
md3::SAnimationConfig AnimationConfig();

} // namespace figure
