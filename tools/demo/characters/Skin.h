#pragma once

#include "Canvas.h"

// The demo figure's skin: one picture holding every region the figure's blocks map onto
// (face, helmet, armour, cloth, boots...), painted in a character's own colours.
namespace figure {

// The colours that tell one character from another.
struct SPalette
{
    SColour skin, hair, iris, lips;
    SColour helmet, helmetTrim;
    SColour armour, armourTrim, emblem;
    SColour suit, trousers, boots, gloves, belt, buckle, pads, backpack;
    bool visor = false; // a tinted visor over the eyes instead of an open face
    SColour visorGlass;
};

SPalette HeroColours();  // blue armour, open face
SPalette GuardColours(); // red armour, olive cloth, a visor

enum class ERegion
{
    Face,
    HeadSide,
    HeadBack,
    Neck,
    HelmetFront,
    HelmetSide,
    HelmetTop,
    ChestFront,
    ChestBack,
    ChestSide,
    Backpack,
    Abdomen,
    ShoulderPad,
    UpperArm,
    Forearm,
    Glove,
    Belt,
    Buckle,
    Pelvis,
    Thigh,
    KneePad,
    Shin,
    Boot,
    Sole,
    Armour,
    Suit,
    Trousers,
    Dark,
    Count
};

// The skin picture's side in pixels.
inline constexpr int kSkinSize = 256;

// Where region lies in the skin, in pixels and as texture coordinates.
SPixelRect RegionPixels(ERegion region);
SRect RegionUv(ERegion region);

// The whole skin in palette's colours.
CCanvas PaintSkin(const SPalette& palette);

} // namespace figure
