/*
 * Builds the two players and the launcher in memory and sends their files through one
 * COutputFolder, whose record of paths becomes the result. The players share geometry and
 * animations and differ only in name and palette.
 */
#include "DemoCharacters.h"

#include "AnimationConfig.h"
#include "AnimationTable.h"
#include "Figure.h"
#include "Launcher.h"
#include "Skin.h"

#include "OutputFolder.h"

#include <stdexcept>

namespace figure {

namespace {

void WritePlayer(demo::COutputFolder& out, const std::string& name, const SPalette& colours)
{
    const std::string dir = "models/players/" + name + "/";
    // The meshes store this path as their material, so it must match the name the painted skin is
    // written under below.
    const SFigureMeshes meshes = BuildFigure(dir + "skin.tga");
    out.Write(dir + "head.md3", md3::WriteModel(meshes.head));
    out.Write(dir + "upper.md3", md3::WriteModel(meshes.upper));
    out.Write(dir + "lower.md3", md3::WriteModel(meshes.lower));
    out.Write(dir + "skin.tga", PaintSkin(colours).TgaBytes());
    out.Write(dir + "animation.cfg", md3::WriteAnimationConfig(AnimationConfig()));
    out.Write(name + ".oz3", "<character name=\"" + name + "\" type=\"player\"/>\n");
}

void WriteLauncher(demo::COutputFolder& out)
{
    const std::string dir = "models/weapons2/launcher/";
    out.Write(dir + "launcher.md3", md3::WriteModel(BuildLauncher(dir + "launcher.tga")));
    out.Write(dir + "launcher.tga", PaintLauncher().TgaBytes());
    // The engine reads an animation.cfg beside every MD3 it loads and warns when there is
    // none; a weapon does not animate, so each of its animations is its one frame.
    md3::SAnimationConfig still;
    // The weapon's mesh has a single frame, hence the frame count of 1.
    still.animations = md3::StandardAnimations(1, 15);
    out.Write(dir + "animation.cfg", md3::WriteAnimationConfig(still));
    out.Write("launcher.oz3",
              "<weapon name=\"launcher\" type=\"weapon\">\n  <normal file=\"launcher.md3\"/>\n</weapon>\n");
}

} // namespace

// Stops at the first failed write and returns an empty list, but files written before it stay on
// disk.
std::vector<std::string> WriteDemoCharacters(const std::string& folder, std::string& error)
{
    demo::COutputFolder out(folder);
    try {
        WritePlayer(out, "hero", HeroColours());
        WritePlayer(out, "guard", GuardColours());
        WriteLauncher(out);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
        return {};
    }
    // Removes any message left from an earlier call, so error is empty after a success.
    error.clear();
    return out.Written();
}

} // namespace figure
