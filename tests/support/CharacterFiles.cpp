/*
 * Builds a test character's models and configuration in memory with the md3 writers, then writes
 * them to paths relative to the current directory.
 */
#include "support/CharacterFiles.h"

#include "BoxModel.h"
#include "MD3Writer.h"
#include "support/TempDir.h"

namespace test {

void WritePlayerCharacter(const std::string& name, const std::vector<md3::SAnimation>& animations, int frames)
{
    const std::string dir = "data/models/players/" + name + "/";
    // Only the frame count is set; the other box options keep their defaults.
    md3::SBoxOptions common;
    common.frames = frames;
    for (const md3::SBoxOptions& box : md3::BoxCharacterParts(common))
        WriteFile(dir + box.name + ".md3", md3::WriteModel(md3::MakeBox(box)));
    md3::SAnimationConfig config;
    config.animations = animations;
    WriteFile(dir + "animation.cfg", md3::WriteAnimationConfig(config));
    WriteFile("data/" + name + ".oz3", "<character name=\"" + name + "\" type=\"player\"/>");
}

} // namespace test
