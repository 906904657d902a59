#include "DemoCharacters.h"

#include "AnimationConfig.h"
#include "AnimationTable.h"
#include "Figure.h"
#include "Launcher.h"
#include "Skin.h"

#include <filesystem>
#include <fstream>

namespace figure {

namespace {

class CWriter
{
public:
    explicit CWriter(const std::string& folder) : m_folder(folder) {}

    void Write(const std::string& path, const std::string& bytes)
    {
        if (!m_error.empty())
            return;
        const std::filesystem::path full = m_folder / path;
        std::error_code code;
        std::filesystem::create_directories(full.parent_path(), code);
        std::ofstream file(full, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        file.close();
        if (!file)
            m_error = "cannot write " + full.string();
        else
            m_written.push_back(path);
    }

    const std::string& GetError() const { return m_error; }
    const std::vector<std::string>& GetWritten() const { return m_written; }

private:
    std::filesystem::path m_folder;
    std::string m_error;
    std::vector<std::string> m_written;
};

void WritePlayer(CWriter& out, const std::string& name, const SPalette& colours)
{
    const std::string dir = "models/players/" + name + "/";
    const SFigureMeshes meshes = BuildFigure(dir + "skin.tga");
    out.Write(dir + "head.md3", md3::WriteModel(meshes.head));
    out.Write(dir + "upper.md3", md3::WriteModel(meshes.upper));
    out.Write(dir + "lower.md3", md3::WriteModel(meshes.lower));
    out.Write(dir + "skin.tga", PaintSkin(colours).TgaBytes());
    out.Write(dir + "animation.cfg", md3::WriteAnimationConfig(AnimationConfig()));
    out.Write(name + ".oz3", "<character name=\"" + name + "\" type=\"player\"/>\n");
}

void WriteLauncher(CWriter& out)
{
    const std::string dir = "models/weapons2/launcher/";
    out.Write(dir + "launcher.md3", md3::WriteModel(BuildLauncher(dir + "launcher.tga")));
    out.Write(dir + "launcher.tga", PaintLauncher().TgaBytes());
    // The engine reads an animation.cfg beside every MD3 it loads and warns when there is
    // none; a weapon does not animate, so each of its animations is its one frame.
    md3::SAnimationConfig still;
    still.animations = md3::StandardAnimations(1, 15);
    out.Write(dir + "animation.cfg", md3::WriteAnimationConfig(still));
    out.Write("launcher.oz3",
              "<weapon name=\"launcher\" type=\"weapon\">\n  <normal file=\"launcher.md3\"/>\n</weapon>\n");
}

} // namespace

std::vector<std::string> WriteDemoCharacters(const std::string& folder, std::string& error)
{
    CWriter out(folder);
    WritePlayer(out, "hero", HeroColours());
    WritePlayer(out, "guard", GuardColours());
    WriteLauncher(out);
    error = out.GetError();
    return error.empty() ? out.GetWritten() : std::vector<std::string>{};
}

} // namespace figure
