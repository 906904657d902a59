/*
 * Works out where the bones land for a pose, and blends two poses. Solve goes down the hierarchy,
 * each bone being its parent's transform times an offset and a turn: pelvis, legs, waist, chest,
 * then neck and weapon. The arms come last and work the other way round, bent to reach targets
 * that depend on the finished chest and weapon.
 */
#include "Skeleton.h"

#include <algorithm>
#include <cmath>

namespace figure {

namespace {

float Mixf(float a, float b, float t)
{
    return a + (b - a) * t;
}

SLegPose Blend(const SLegPose& a, const SLegPose& b, float t)
{
    // Positional, so the order must match SLegPose's fields.
    return {Mixf(a.swing, b.swing, t), Mixf(a.spread, b.spread, t), Mixf(a.twist, b.twist, t), Mixf(a.knee, b.knee, t),
            Mixf(a.ankle, b.ankle, t)};
}

SVec3 Side(const SVec3& v, bool right)
{
    // The offsets in rig are the right side's; the left is their mirror image in z.
    return {v.x, v.y, right ? v.z : -v.z};
}

void SolveLeg(SSkeleton& s, const SLegPose& leg, bool right)
{
    const int thigh = right ? kThighRight : kThighLeft;
    const float out = right ? -leg.spread : leg.spread;
    const float twist = right ? leg.twist : -leg.twist;
    s.bones[thigh] = s.bones[kPelvis] * Translation(Side(rig::kHip, right)) * RotationY(twist) * RotationZ(leg.swing) *
                     RotationX(out);
    // Relies on shin and foot following their thigh in EBone. The pitches add up to swing - knee +
    // ankle, which is 0 for a level foot.
    s.bones[thigh + 1] = s.bones[thigh] * Translation({0, -rig::kThigh, 0}) * RotationZ(-leg.knee);
    s.bones[thigh + 2] = s.bones[thigh + 1] * Translation({0, -rig::kShin, 0}) * RotationZ(leg.ankle);
}

// Upper arm, forearm and hand from the shoulder toward a hand centre, the elbow bent toward
// pole: the two-bone reach of a fixed-length arm (an unreachable target gets a straight arm).
void SolveArm(SSkeleton& s, const SVec3& handCentre, const SVec3& pole, bool right)
{
    const int upper = right ? kUpperArmRight : kUpperArmLeft;
    const SVec3 shoulder = s.bones[kChest].Apply(Side(rig::kShoulder, right));
    const SVec3 toHand = Normalized(handCentre - shoulder, {0, -1, 0});
    // The forearm ends at the wrist, so the target is pulled back by half a hand.
    const SVec3 wrist = handCentre - toHand * (rig::kHand / 2);
    const float a = rig::kUpperArm, b = rig::kForearm;
    const SVec3 u = Normalized(wrist - shoulder, {0, -1, 0});
    // Keeps the triangle solvable: with bones of 0.31 and 0.27, d stays between 0.041 and 0.5799.
    const float d = std::clamp(Length(wrist - shoulder), std::fabs(a - b) + 1e-3f, a + b - 1e-4f);
    // Law of cosines: the elbow sits along down the shoulder-wrist line and across away from it. d
    // = 0.5 gives about 0.273 and 0.147.
    const float along = (a * a - b * b + d * d) / (2 * d);
    const float across = std::sqrt(std::max(0.0f, a * a - along * along));
    // Only the part of pole at right angles to that line is used, so it turns the elbow without
    // changing the reach.
    const SVec3 w = Normalized(pole - u * Dot(pole, u), Normalized(Cross(u, {0, 0, 1}), {1, 0, 0}));
    const SVec3 elbow = shoulder + u * along + w * across;
    const SVec3 reached = shoulder + u * d;
    const SVec3 front = w * -1.0f;
    s.bones[upper] = LimbFrame(shoulder, elbow - shoulder, front);
    s.bones[upper + 1] = LimbFrame(elbow, reached - elbow, front);
    s.bones[upper + 2] = LimbFrame(reached, reached - elbow, front);
}

} // namespace

SPose Blend(const SPose& a, const SPose& b, float t)
{
    // out starts with the defaults, so a field not mixed here would lose its value in every blend.
    // Angles mix as plain numbers, without wrapping.
    SPose out;
    out.fall = Mix(a.fall, b.fall, t);
    out.pivot = Mix(a.pivot, b.pivot, t);
    out.place = Mix(a.place, b.place, t);
    out.pelvisShift = Mix(a.pelvisShift, b.pelvisShift, t);
    out.pelvisTurn = Mix(a.pelvisTurn, b.pelvisTurn, t);
    for (int i = 0; i < 2; ++i)
        out.legs[i] = Blend(a.legs[i], b.legs[i], t);
    out.waistTurn = Mix(a.waistTurn, b.waistTurn, t);
    out.chestShift = Mix(a.chestShift, b.chestShift, t);
    out.chestTurn = Mix(a.chestTurn, b.chestTurn, t);
    out.neckTurn = Mix(a.neckTurn, b.neckTurn, t);
    out.weaponAt = Mix(a.weaponAt, b.weaponAt, t);
    out.weaponTurn = Mix(a.weaponTurn, b.weaponTurn, t);
    out.leftHand = Mix(a.leftHand, b.leftHand, t);
    out.leftOnGrip = Mixf(a.leftOnGrip, b.leftOnGrip, t);
    out.leftElbow = Mix(a.leftElbow, b.leftElbow, t);
    out.rightElbow = Mix(a.rightElbow, b.rightElbow, t);
    return out;
}

SSkeleton Solve(const SPose& pose)
{
    SSkeleton s;
    // Read from right to left: pivot to the origin, turn, then back again plus place. The pivot
    // point itself thus moves only by place.
    const STransform body =
        Translation(pose.place + pose.pivot) * Rotation(pose.fall) * Translation(pose.pivot * -1.0f);
    s.bones[kPelvis] = body * Translation(SVec3{0, rig::kPelvisY, 0} + pose.pelvisShift) * Rotation(pose.pelvisTurn);
    SolveLeg(s, pose.legs[0], false);
    SolveLeg(s, pose.legs[1], true);
    s.bones[kWaist] = s.bones[kPelvis] * Translation({0, rig::kWaistUp, 0}) * Rotation(pose.waistTurn);
    s.bones[kChest] =
        s.bones[kWaist] * Translation(SVec3{0, rig::kChestUp, 0} + pose.chestShift) * Rotation(pose.chestTurn);
    s.bones[kNeck] = s.bones[kChest] * Translation({0, rig::kNeckUp, 0}) * Rotation(pose.neckTurn);
    s.bones[kWeapon] = s.bones[kChest] * Translation(pose.weaponAt) * Rotation(pose.weaponTurn);

    const SVec3 foreGrip = s.bones[kWeapon].Apply(rig::kForeGrip);
    const SVec3 freeHand = s.bones[kChest].Apply(pose.leftHand);
    SolveArm(s, Mix(freeHand, foreGrip, std::clamp(pose.leftOnGrip, 0.0f, 1.0f)), s.bones[kChest].Turn(pose.leftElbow),
             false);
    // The launcher doesn't follow the hand: if it is out of reach, the arm stops short and the
    // launcher stays where the pose put it.
    SolveArm(s, s.bones[kWeapon].origin, s.bones[kChest].Turn(pose.rightElbow), true);
    return s;
}

} // namespace figure
