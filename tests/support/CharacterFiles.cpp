#include "support/CharacterFiles.h"

#include "BoxModel.h"
#include "MD3Writer.h"
#include "support/TempDir.h"

namespace test {

void WritePlayerCharacter(const std::string& name, const std::vector<md3::SAnimation>& animations, int frames)
{
    const std::string dir = "data/models/players/" + name + "/";
    const struct
    {
        const char* part;
        float size;
        std::vector<std::string> tags;
    } parts[] = {{"head", 0.5f, {}}, {"upper", 0.8f, {"tag_weapon", "tag_head"}}, {"lower", 1.0f, {"tag_torso"}}};
    for (const auto& part : parts) {
        md3::SBoxOptions box;
        box.name = part.part;
        box.size = part.size;
        box.frames = frames;
        box.tags = part.tags;
        WriteFile(dir + part.part + ".md3", md3::WriteModel(md3::MakeBox(box)));
    }
    md3::SAnimationConfig config;
    config.animations = animations;
    WriteFile(dir + "animation.cfg", md3::WriteAnimationConfig(config));
    WriteFile("data/" + name + ".oz3", "<character name=\"" + name + "\" type=\"player\"/>");
}

} // namespace test
