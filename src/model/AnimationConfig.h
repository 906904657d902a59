#pragma once

#include <string>
#include <vector>

// Writes the animation.cfg text that lies beside a character's MD3 files.
namespace md3 {

// One animation line, in the file's column order.
struct SAnimation
{
    int firstFrame = 0;
    int numFrames = 0;
    int loopingFrames = 0;
    int fps = 0;
    std::string comment; // written after the numbers as "// comment" when not empty
};

// The whole file. Each optional line is written only when its value is not empty.
struct SAnimationConfig
{
    std::string sex;        // "sex <value>", e.g. "m"
    std::string headOffset; // "headoffset <value>", e.g. "0 0 0"
    std::string footsteps;  // "footsteps <value>", e.g. "normal"
    std::vector<SAnimation> animations;
};

// The text of config: a comment line, the optional lines, then one line per animation.
std::string WriteAnimationConfig(const SAnimationConfig& config);

// The 25 player animations in the order the engine numbers them (deaths, torso, legs),
// each named in its comment, each playing frames 0 .. frameCount - 1 at fps; deaths do
// not loop, the others loop over all their frames.
std::vector<SAnimation> StandardAnimations(int frameCount, int fps);

} // namespace md3
