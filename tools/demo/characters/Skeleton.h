#pragma once

#include "Transform.h"

// The demo figure's bones, the numbers that pose them, and where the bones land for a pose.
// Figure space is the character's own: the engine draws it at the centre of the character's
// upper physics sphere, facing +x, so the soles stand kGround below the origin.
namespace figure {

enum EBone
{
    kPelvis,
    kThighLeft,
    kShinLeft,
    kFootLeft,
    kThighRight,
    kShinRight,
    kFootRight,
    kWaist, // where the torso hangs: the legs mesh's tag_torso
    kChest,
    kNeck, // where the head hangs: the torso mesh's tag_head
    kUpperArmLeft,
    kForearmLeft,
    kHandLeft,
    kUpperArmRight,
    kForearmRight,
    kHandRight,
    kWeapon, // the launcher's grip, held by the right hand: the torso mesh's tag_weapon
    kBoneCount
};

// Sizes of the figure, in world units. Limbs hang from their joint along their bone's -y.
namespace rig {
// The character's two physics spheres (radius 0.6) sit 0.5 apart, the lower one carrying it:
// its bottom is the ground.
inline constexpr float kGround = -1.1f;
inline constexpr float kPelvisY = -0.08f;
inline constexpr SVec3 kHip = {0, -0.02f, 0.1f}; // from the pelvis; z is the right hip's side
inline constexpr float kThigh = 0.46f, kShin = 0.45f, kAnkleToSole = 0.09f;
inline constexpr float kWaistUp = 0.08f, kChestUp = 0.2f, kNeckUp = 0.32f;
inline constexpr SVec3 kShoulder = {0, 0.27f, 0.25f}; // from the chest; z is the right side
inline constexpr float kUpperArm = 0.31f, kForearm = 0.27f, kHand = 0.11f;
// The launcher's fore grip in the weapon's frame (its rear grip is the frame's origin).
inline constexpr SVec3 kForeGrip = {0.17f, 0, 0};
} // namespace rig

// One leg: angles in radians.
struct SLegPose
{
    float swing = 0;  // thigh forward (+) or back
    float spread = 0; // thigh out to its side (+)
    float twist = 0;  // thigh turned about the vertical, toes out for + on the right leg
    float knee = 0;   // heel toward the back (+)
    float ankle = 0;  // toes up (+)
};

// Everything that moves. Turns are (roll about x, yaw about y, pitch about z) in radians,
// applied as described for Rotation(). Points and directions marked "chest" are in the
// chest's frame.
struct SPose
{
    // The whole body turned about pivot (figure space): how a character falls over; then
    // moved by place, which sets it down on the ground.
    SVec3 fall;
    SVec3 pivot;
    SVec3 place;
    SVec3 pelvisShift, pelvisTurn;
    SLegPose legs[2]; // left, right
    SVec3 waistTurn;  // the torso against the hips: lean and twist
    SVec3 chestShift, chestTurn;
    SVec3 neckTurn;
    SVec3 weaponAt, weaponTurn;  // the launcher's grip (chest)
    SVec3 leftHand;              // the free left hand (chest)
    float leftOnGrip = 1;        // 1: the left hand holds the fore grip instead
    SVec3 leftElbow, rightElbow; // which way the elbows point (chest)
};

// a + (b - a) * t, field by field.
SPose Blend(const SPose& a, const SPose& b, float t);

// Where every bone is for a pose, in figure space.
struct SSkeleton
{
    STransform bones[kBoneCount];
};

// The bones of pose, the arms bent to reach where its hands should be.
SSkeleton Solve(const SPose& pose);

} // namespace figure
