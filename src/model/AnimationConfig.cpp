/*
 * Builds the text of an animation configuration and a default animation list to put in it.
 * StandardAnimations fills the records and WriteAnimationConfig turns each into one tab-separated
 * line, so list order becomes line order.
 */
#include "model/AnimationConfig.h"

namespace md3 {

std::string WriteAnimationConfig(const SAnimationConfig& config)
{
    std::string text = "// animation config file\n";
    if (!config.sex.empty())
        text += "sex " + config.sex + "\n";
    if (!config.headOffset.empty())
        text += "headoffset " + config.headOffset + "\n";
    if (!config.footsteps.empty())
        text += "footsteps " + config.footsteps + "\n";
    text += "\n";
    for (const SAnimation& a : config.animations) {
        // The second animation of StandardAnimations(10, 15) becomes 0, 10, 0, 15 and then its
        // name after two slashes.
        text += std::to_string(a.firstFrame) + "\t" + std::to_string(a.numFrames) + "\t" +
                std::to_string(a.loopingFrames) + "\t" + std::to_string(a.fps);
        if (!a.comment.empty())
            text += "\t\t// " + a.comment;
        text += "\n";
    }
    return text;
}

std::vector<SAnimation> StandardAnimations(int frameCount, int fps)
{
    static const char* const names[] = {
        "BOTH_DEATH1", "BOTH_DEAD1",  "BOTH_DEATH2", "BOTH_DEAD2",  "BOTH_DEATH3", "BOTH_DEAD3",
        "TORSO_GESTURE", "TORSO_ATTACK", "TORSO_ATTACK2", "TORSO_DROP", "TORSO_RAISE", "TORSO_STAND",
        "TORSO_STAND2", "LEGS_WALKCR", "LEGS_WALK", "LEGS_RUN", "LEGS_BACK", "LEGS_SWIM",
        "LEGS_JUMP", "LEGS_LAND", "LEGS_JUMPB", "LEGS_LANDB", "LEGS_IDLE", "LEGS_IDLECR",
        "LEGS_TURN",
    };
    std::vector<SAnimation> animations;
    // The bound must match the length of names, and the first six entries must stay the deaths,
    // because position alone decides which animations get zero looping frames.
    for (int i = 0; i < 25; ++i) {
        const bool death = i < 6;
        animations.push_back({0, frameCount, death ? 0 : frameCount, fps, names[i]});
    }
    return animations;
}

} // namespace md3
