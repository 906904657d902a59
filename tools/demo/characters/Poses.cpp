/*
 * Computes the figure's pose for a moment t of each animation. Poses are built up from Stand,
 * directly or through Crouched, Lowered or Gait, by changing just the fields that move. The
 * looping motions are driven by sines and cosines of a whole turn over t, so their ends meet; the
 * others scale offsets by an eased weight, blend two poses or run through key poses with Keyed.
 * Nothing is kept between calls, so times can be asked for in any order.
 */
#include "Poses.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace figure::poses {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kLeft = 0, kRight = 1;

float Smooth(float t)
{
    // The clamp turns times outside the range into a plain 0 or 1, which Bump depends on.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// 0 before a, rising to 1 at b, held, falling back to 0 from c to d.
float Bump(float t, float a, float b, float c, float d)
{
    // Needs a < b and c < d, as both spans are divided by. In Bash, t = 0.175 is half way from 0
    // to 0.35: the first factor is 0.5, the second still 1.
    return Smooth((t - a) / (b - a)) * (1 - Smooth((t - c) / (d - c)));
}

enum class EEase
{
    Smooth, // gentle start and end: a deliberate movement
    In,     // speeding up: falling under gravity
    Out,    // slowing down: a jolt that dies away
};

struct SKey
{
    float t;
    SPose pose;
    EEase ease = EEase::Smooth; // how the way from the key before to this one is travelled
};

SPose Keyed(const std::vector<SKey>& keys, float t)
{
    // keys must hold at least one entry and be sorted by time. Times outside their range get the
    // nearest end pose.
    if (t <= keys.front().t)
        return keys.front().pose;
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (t > keys[k].t)
            continue;
        // k is the first key at or after t, and t lies beyond key k - 1, so the span is above
        // zero. In Jump, t = 0.375 is half way from 0.25 to 0.5, and Out turns s = 0.5 into w =
        // 0.75.
        const float s = (t - keys[k - 1].t) / (keys[k].t - keys[k - 1].t);
        const float w = keys[k].ease == EEase::In    ? s * s
                        : keys[k].ease == EEase::Out ? 1 - (1 - s) * (1 - s)
                                                     : Smooth(s);
        return Blend(keys[k - 1].pose, keys[k].pose, w);
    }
    return keys.back().pose;
}

// One leg of a stride at phase psi: the thigh swings forward while sin(psi) rises, the knee
// folds as the foot comes through and straightens before it lands, the foot kept near level.
SLegPose Stride(float psi, float reach, float fold, float bias)
{
    SLegPose leg;
    leg.swing = bias + reach * std::sin(psi);
    // The cosine is positive while the thigh swings forward; the added 0.4 shifts the lift
    // earlier, so the knee is back at 0.12 before the thigh is furthest forward.
    const float lift = std::max(0.0f, std::cos(psi + 0.4f));
    leg.knee = 0.12f + fold * lift * lift;
    // An ankle of knee - swing would hold the foot level; 0.7 of it comes near. In Walk at psi =
    // pi/2, swing is 0.46, knee 0.12 and ankle about -0.24.
    leg.ankle = 0.7f * (leg.knee - leg.swing) - 0.1f * lift;
    leg.spread = 0.03f;
    return leg;
}

// Both legs striding at time t of a cycle, the right leg leading, with the hips and
// shoulders turning against each other: the free left arm swings with the shoulders.
SPose Gait(float t, float reach, float fold, float bias, float twist, float lean)
{
    SPose pose = Stand();
    const float phi = 2 * kPi * t;
    pose.legs[kRight] = Stride(phi, reach, fold, bias);
    pose.legs[kLeft] = Stride(phi + kPi, reach, fold, bias);
    pose.pelvisTurn = {0.03f * std::sin(phi) * reach, 0.4f * twist * std::sin(phi), 0};
    // The waist hangs from the pelvis and inherits its turn, so the shoulders' net twist is 0.4 -
    // 1 = -0.6 of twist. A positive lean tips the torso forward, hence the minus.
    pose.waistTurn = {0, -twist * std::sin(phi), -lean};
    return pose;
}

SPose Crouched()
{
    // The pelvis isn't shifted, so within the pose the hips keep their height and the feet come
    // up.
    SPose pose = Stand();
    for (SLegPose& leg : pose.legs) {
        leg.swing = 0.75f;
        leg.knee = 1.35f;
        // Knee less swing, 1.35 - 0.75, so the feet stay level.
        leg.ankle = 0.6f;
        leg.spread = 0.12f;
    }
    pose.waistTurn = {0, 0, -0.35f};
    return pose;
}

// The launcher held low, muzzle toward the ground.
SPose Lowered()
{
    SPose pose = Stand();
    pose.weaponAt = {0.12f, -0.15f, 0.28f};
    pose.weaponTurn = {0.1f, 0, -0.6f};
    pose.rightElbow = {-1, -0.2f, 0.4f};
    return pose;
}

SPose Breathing(SPose pose, float t)
{
    // 0 at both ends of the cycle and 1 in the middle, so the loop closes on the pose passed in.
    const float b = (1 - std::cos(2 * kPi * t)) / 2;
    pose.chestShift.y += 0.008f * b;
    pose.chestTurn.z += 0.03f * b;
    pose.neckTurn.z -= 0.035f * b;
    pose.neckTurn.y += 0.05f * std::sin(2 * kPi * t);
    return pose;
}

} // namespace

SPose Stand()
{
    SPose pose;
    pose.weaponAt = {0.1f, -0.03f, 0.26f};
    pose.leftHand = {0.12f, -0.26f, -0.32f};
    // SPose starts out with the left hand on the fore grip, so it has to be let go here.
    pose.leftOnGrip = 0;
    pose.leftElbow = {-1, 0, -0.25f};
    pose.rightElbow = {-1, -0.3f, 0.3f};
    for (SLegPose& leg : pose.legs) {
        leg.spread = 0.04f;
        leg.twist = 0.08f;
        leg.knee = 0.04f;
        leg.ankle = 0.04f;
    }
    return pose;
}

SPose Breathe(float t)
{
    return Breathing(Stand(), t);
}

SPose BreatheLowered(float t)
{
    return Breathing(Lowered(), t);
}

SPose Recoil(float t)
{
    // Kicked up in the first eighth, then eased back.
    const float r = t < 0.12f ? Smooth(t / 0.12f) : 1 - Smooth((t - 0.12f) / 0.88f);
    SPose pose = Stand();
    pose.weaponTurn.z += 0.5f * r;
    pose.weaponAt = pose.weaponAt + SVec3{-0.1f, 0.04f, 0} * r;
    pose.chestTurn.z += 0.14f * r;
    pose.chestShift.x -= 0.03f * r;
    pose.neckTurn.z += 0.15f * r;
    // Unlike in Stand, the left hand is on the fore grip during a shot; at the peak it gives 30%
    // of the way toward leftHand.
    pose.leftOnGrip = 1 - 0.3f * r;
    return pose;
}

SPose Bash(float t)
{
    const float b = Bump(t, 0.0f, 0.35f, 0.5f, 1.0f);
    SPose pose = Stand();
    // The right hand is solved from the launcher's position, so moving the launcher takes the
    // right arm along.
    pose.weaponAt = pose.weaponAt + SVec3{0.22f, -0.12f, -0.08f} * b;
    pose.weaponTurn.z -= 0.3f * b;
    pose.chestTurn = pose.chestTurn + SVec3{0, 0.25f, -0.2f} * b;
    pose.neckTurn.y -= 0.15f * b;
    return pose;
}

SPose Lower(float t)
{
    return Blend(Stand(), Lowered(), Smooth(t));
}

SPose Raise(float t)
{
    // The same as Lower(1 - t), since Smooth is symmetric about its middle.
    return Blend(Lowered(), Stand(), Smooth(t));
}

SPose Wave(float t)
{
    const float up = Bump(t, 0.0f, 0.25f, 0.75f, 1.0f);
    SPose pose = Stand();
    // This weight carries the hand from the fore grip to the raised point and back; leftHand
    // itself stays up throughout.
    pose.leftOnGrip = 1 - up;
    // The sine makes three full swings over t, and up fades them in and out with the raised hand.
    pose.leftHand = SVec3{0.12f, 0.62f, -0.42f} + SVec3{0, 0, 0.09f} * (std::sin(6 * kPi * t) * up);
    pose.leftElbow = {0, -0.3f, -1};
    pose.neckTurn.y += 0.35f * up;
    pose.chestTurn.y += 0.12f * up;
    return pose;
}

SPose Idle(float t)
{
    const float phi = 2 * kPi * t;
    SPose pose = Stand();
    pose.pelvisShift.z = 0.015f * std::sin(phi);
    pose.pelvisTurn = {0.025f * std::sin(phi), 0.02f * std::sin(phi), 0};
    pose.waistTurn = {-0.03f * std::sin(phi), 0, 0.02f * std::cos(phi)};
    // The leg that takes the weight straightens, the other one eases at the knee.
    pose.legs[kLeft].knee = 0.05f + 0.08f * (1 + std::sin(phi)) / 2;
    pose.legs[kRight].knee = 0.05f + 0.08f * (1 - std::sin(phi)) / 2;
    for (SLegPose& leg : pose.legs) {
        leg.spread = 0.06f;
        // The thighs don't swing here, so an ankle equal to the knee keeps the foot level; the
        // knees must be set before this.
        leg.ankle = leg.knee;
    }
    return pose;
}

SPose IdleCrouched(float t)
{
    SPose pose = Crouched();
    pose.waistTurn.z += 0.03f * std::sin(2 * kPi * t);
    return pose;
}

SPose Walk(float t)
{
    return Gait(t, 0.42f, 0.9f, 0.04f, 0.18f, 0.05f);
}

SPose WalkCrouched(float t)
{
    // The bias keeps the thighs forward, between 0.4 and 1.0; with the 1.0 added below, the knees
    // never bend less than 1.12.
    SPose pose = Gait(t, 0.3f, 0.7f, 0.7f, 0.12f, 0.35f);
    for (SLegPose& leg : pose.legs)
        leg.knee += 1.0f;
    return pose;
}

SPose Run(float t)
{
    return Gait(t, 0.78f, 1.5f, 0.12f, 0.45f, 0.22f);
}

SPose WalkBackward(float t)
{
    // The walk with time running backwards swings the legs the other way: each foot now
    // lifts and reaches behind, and the body leans back a little to follow it.
    SPose pose = Gait(1 - t, 0.36f, 0.8f, 0.0f, 0.14f, -0.06f);
    return pose;
}

SPose Swim(float t)
{
    const float phi = 2 * kPi * t;
    SPose pose = Stand();
    pose.pelvisTurn.z = -1.2f;
    // Against the pelvis's -1.2 this leaves the torso pitched -0.7 from upright, while the legs,
    // hung from the pelvis, trail behind.
    pose.waistTurn.z = 0.5f;
    pose.legs[kRight].swing = -0.15f + 0.3f * std::sin(phi);
    pose.legs[kLeft].swing = -0.15f - 0.3f * std::sin(phi);
    for (SLegPose& leg : pose.legs) {
        leg.knee = 0.3f + 0.2f * std::cos(phi);
        leg.ankle = -0.6f;
    }
    return pose;
}

SPose Jump(float t)
{
    SPose tucked = Stand();
    for (SLegPose& leg : tucked.legs) {
        leg.swing = 0.9f;
        leg.knee = 1.6f;
        leg.ankle = 0.2f;
    }
    SPose pushed = Stand();
    for (SLegPose& leg : pushed.legs) {
        leg.ankle = -0.5f;
        leg.swing = -0.1f;
    }
    return Keyed({{0, Stand()}, {0.25f, Crouched()}, {0.5f, pushed, EEase::Out}, {1, tucked}}, t);
}

SPose Land(float t)
{
    // Starting from the jump's own last pose joins the two animations without a step, even if the
    // tuck is changed.
    SPose tucked = Jump(1);
    // In lets the drop gather speed until the crouch at 0.3 catches it; the way up is gentle.
    return Keyed({{0, tucked}, {0.3f, Crouched(), EEase::In}, {1, Stand()}}, t);
}

SPose JumpBackward(float t)
{
    SPose tucked = Stand();
    for (SLegPose& leg : tucked.legs) {
        leg.swing = -0.2f;
        leg.knee = 1.8f;
        leg.ankle = -0.3f;
    }
    tucked.waistTurn.z = 0.25f;
    return Keyed({{0, Stand()}, {0.25f, Crouched()}, {1, tucked, EEase::Out}}, t);
}

SPose LandBackward(float t)
{
    return Keyed({{0, JumpBackward(1)}, {0.3f, Crouched(), EEase::In}, {1, Stand()}}, t);
}

SPose TurnInPlace(float t)
{
    const float phi = 2 * kPi * t;
    SPose pose = Stand();
    for (int side : {kLeft, kRight}) {
        // The right foot is up in the first half of the cycle, the left in the second, and max
        // keeps the other one planted. At the peak swing 0.35, knee 0.74 and ankle 0.39 leave the
        // foot level.
        const float lift = std::max(0.0f, std::sin(side == kRight ? phi : phi + kPi));
        pose.legs[side].swing = 0.35f * lift;
        pose.legs[side].knee = 0.7f * lift + 0.04f;
        pose.legs[side].ankle = pose.legs[side].knee - pose.legs[side].swing;
    }
    pose.pelvisTurn.y = 0.12f * std::sin(phi);
    return pose;
}

SPose FallBackward(float t)
{
    const SVec3 heel = {-0.2f, rig::kGround, 0};
    SPose stand = Stand();
    // Set before the other keys are copied from stand, so they all share it; a differing pivot
    // would be blended and make the body slide as it turns.
    stand.pivot = heel;

    SPose hit = stand;
    hit.fall.z = 0.25f;
    hit.chestTurn.z = 0.35f;
    hit.neckTurn.z = 0.35f;
    hit.weaponTurn = {0.2f, 0, 0.9f};
    hit.weaponAt = stand.weaponAt + SVec3{-0.05f, 0.12f, 0.05f};
    hit.leftOnGrip = 0;
    hit.leftHand = {0.15f, 0.45f, -0.5f};
    hit.leftElbow = {-1, 0, -1};
    for (SLegPose& leg : hit.legs) {
        leg.knee = 0.45f;
        leg.swing = 0.2f;
        leg.ankle = 0.2f;
    }

    SPose down = hit;
    // Just past a quarter turn (about 1.571); bounce comes back to 1.5 and rest settles at 1.57,
    // flat on the back.
    down.fall.z = 1.62f;
    down.chestTurn.z = 0.05f;
    down.neckTurn.z = -0.15f;
    down.weaponAt = {0.05f, 0.3f, 0.5f};
    down.weaponTurn = {0.6f, -0.9f, 0.3f};
    down.leftHand = {-0.05f, 0.35f, -0.62f};
    // In SLegPose's field order: swing, spread, twist, knee, ankle.
    down.legs[kLeft] = {0.55f, 0.15f, 0.1f, 0.9f, 0.3f};
    down.legs[kRight] = {0.25f, 0.1f, 0.2f, 0.35f, 0.1f};

    SPose bounce = down;
    bounce.fall.z = 1.5f;
    bounce.neckTurn.z = 0.1f;

    SPose rest = down;
    rest.fall.z = 1.57f;
    rest.neckTurn.z = 0.25f;
    rest.neckTurn.y = -0.35f;
    rest.legs[kLeft] = {0.45f, 0.2f, 0.2f, 0.75f, 0.25f};

    return Keyed(
        {{0, stand}, {0.18f, hit, EEase::Out}, {0.62f, down, EEase::In}, {0.76f, bounce, EEase::Out}, {1, rest}}, t);
}

SPose Crumple(float t)
{
    const SVec3 knees = {0.35f, rig::kGround + 0.1f, 0};
    SPose stand = Stand();
    stand.pivot = knees;

    // fall is left alone in this key, so the legs fold before the body starts to tip about the
    // pivot.
    SPose kneel = stand;
    for (SLegPose& leg : kneel.legs) {
        leg.swing = 0.2f;
        leg.knee = 1.7f;
        leg.ankle = -0.4f;
        leg.spread = 0.1f;
    }
    kneel.chestTurn.z = -0.45f;
    kneel.neckTurn.z = -0.4f;
    kneel.weaponAt = {0.3f, -0.05f, 0.3f};
    kneel.weaponTurn = {0.2f, 0, -0.9f};
    kneel.leftOnGrip = 0;
    kneel.leftHand = {0.25f, -0.3f, -0.28f};
    kneel.leftElbow = {-1, 0, -0.3f};

    // Face down, the arms thrown up past the head and the launcher along the ground.
    SPose down = kneel;
    down.fall.z = -1.2f;
    down.chestTurn.z = -0.1f;
    down.neckTurn = {0, 0.7f, 0.2f};
    down.weaponAt = {0.02f, 0.3f, 0.4f};
    // Cancels the fall's -1.2 and the chest's -0.1, which brings the launcher near level at this
    // key.
    down.weaponTurn = {0.2f, 0, 1.3f};
    down.leftHand = {0.05f, 0.42f, -0.38f};
    down.leftElbow = {0, 0, -1};
    for (SLegPose& leg : down.legs) {
        leg.swing = -0.25f;
        leg.knee = 0.6f;
        leg.ankle = -0.6f;
    }

    SPose rest = down;
    rest.fall.z = -1.45f;

    // kneel appears twice to hold the pose from 0.35 to 0.45 before the body goes over.
    return Keyed(
        {{0, stand}, {0.35f, kneel, EEase::In}, {0.45f, kneel}, {0.8f, down, EEase::In}, {1, rest, EEase::Out}}, t);
}

SPose SpinAndFall(float t)
{
    const SVec3 feet = {0, rig::kGround, -0.15f};
    SPose stand = Stand();
    stand.pivot = feet;

    SPose spun = stand;
    spun.fall.y = 0.7f;
    spun.chestTurn = {0.1f, 0.35f, 0.15f};
    spun.neckTurn = {0.2f, 0.3f, 0.1f};
    spun.leftOnGrip = 0;
    spun.leftHand = {-0.1f, 0.2f, -0.6f};
    spun.leftElbow = {-1, 0.2f, -0.5f};
    spun.weaponTurn = {0.4f, 0.2f, 0.5f};
    for (SLegPose& leg : spun.legs) {
        leg.knee = 0.5f;
        leg.swing = 0.2f;
    }

    // On the left side: the left arm reaches out along the ground, the launcher lies on top.
    SPose down = spun;
    // A negative roll tips the body toward -z, its left; rest completes it to -1.57, a quarter
    // turn.
    down.fall = {-1.45f, 0.9f, 0};
    down.chestTurn = {0.15f, 0.1f, 0.2f};
    down.neckTurn = {0.3f, 0.1f, 0.2f};
    down.weaponAt = {0.3f, 0.02f, 0.3f};
    down.weaponTurn = {0, 0, -0.2f};
    down.leftHand = {0.45f, 0.15f, -0.2f};
    down.leftElbow = {0, -1, 0};
    down.legs[kLeft] = {0.15f, 0.05f, 0, 0.3f, 0};
    down.legs[kRight] = {0.7f, 0.1f, 0, 1.2f, 0.1f};

    SPose rest = down;
    rest.fall.x = -1.57f;
    rest.neckTurn.x = 0.45f;

    return Keyed({{0, stand}, {0.3f, spun, EEase::Out}, {0.75f, down, EEase::In}, {1, rest}}, t);
}

} // namespace figure::poses
