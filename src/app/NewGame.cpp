// The starter game of `velmar --new`. Design notes:
// - Refusing a folder that holds anything keeps an author's work safe from a mistyped name; an
//   empty folder (made beforehand, say by a file manager) is as good as a new one.
// - Exit status 1, not 2, for a refused folder: the command line was right, the folder was not.
// - Every file is made by code (images, meshes, the player), so the game needs nothing but the
//   engine; the frame-rate label's font is the installed engine's.

#include "app/NewGame.h"

#include "model/AnimationConfig.h"
#include "model/BoxModel.h"
#include "model/MD3Writer.h"
#include "render/TgaWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Builds a small playable game in memory as a list of relative paths and file contents, then
// writes that list into a folder. WriteNewGame checks the folder before touching the disk, takes
// the game's name from its path, asks StarterGameFiles for the list and stops at the first file it
// cannot write. Images come from small per-pixel functions handed to MakeTgaBytes, box meshes from
// BoxMesh. The pieces refer to each other by name and size: the script loads files the list must
// hold, and its positions rely on the ground and box sizes chosen here.
const char* const kStartupScript = R"(-- Your first game. Run it with "velmar" and this file's folder.
-- Every function is described in the engine's docs/scripting.md.

-- A window, and fog the colour of the sky so that far hills fade into it.
SetVideoMode(800, 600, 32)
SetFogColor(0.7, 0.8, 0.9)
SetFogNear(150)
SetFogFar(900)
EnableFog()

-- The ground: a grey height map, 10 units a pixel, the grey level the height.
LoadTerrainHeightmap("heightmap.tga")
SetTerrainMaterial("grass.tga")

-- The player, in the middle of the map; the camera rides on it.
-- Mouse: look around. Up arrow: run. Space or left button: fire.
LoadModel("hero.oz3")
local hero = CreatePlayerCharacter("hero.oz3")
SetPosition(hero, 1280, 35, 1280)
SetPlayerObject(hero)

-- A crate two units on a side, 15 units ahead of the player, resting on the ground (height 32).
local crate = CreateDooDad("crate.ozm")
SetPosition(crate, 1295, 33, 1280)

-- The launcher: firing raises "OnFire", and Shoot makes a rocket.
local launcher = CreateRangedWeapon("launcher.ozm", "launcher", "crosshair.tga")
SetNPCCurrentWeapon(hero, launcher)

function Shoot(entity)
  local weapon = GetScriptableEntityTarget(entity)
  local aim = GetWeaponForward(weapon)
  local eye = GetPosition(weapon)
  local rocket = CreateRangedWeaponProjectile("rocket.ozm", 100,
      aim[1] * 30, aim[2] * 30, aim[3] * 30, 1, 0.2, 4, weapon)
  SetPosition(rocket, eye[1] + aim[1] * 2, eye[2] + aim[2] * 2, eye[3] + aim[3] * 2)
  local fuse = CreateScriptableEntity()
  AttachScriptableEntityToTarget(fuse, rocket)
  SetScriptableEntityEventFunction(fuse, "OnDetonate", "Explode")
end

-- A rocket that hits something leaves a puff of smoke.
function Explode(entity)
  local at = GetPosition(GetScriptableEntityTarget(entity))
  CreateRadialParticleSystem(at[1], at[2], at[3], "smoke.tga", 20)
end

local trigger = CreateScriptableEntity()
AttachScriptableEntityToTarget(trigger, launcher)
SetScriptableEntityEventFunction(trigger, "OnFire", "Shoot")
print("Your first game is running: close the window to stop it.")
)";

// Three lines; NAME is the game folder's name.
const char* const kReadme = R"(Run this game with "velmar NAME" from the folder that holds it (or "velmar" inside it); close the window to stop.
Change startup.lua to change the game; the engine's docs/scripting.md describes every function it calls.
Images, meshes and models are in data/; after a run, log.html tells what the engine did and what went wrong.
)";

// The height of the ground at pixel (x, y): a plain at 32 with three soft hills, none near the
// middle where the player starts.
std::uint32_t GroundHeight(int x, int y)
{
    // Positions and radii are in pixels, heights in grey levels added to the plain. At one radius
    // from its centre a hill keeps about 37% of its height: 22 pixels from (60, 60) the first adds
    // about 44 of its 120.
    const struct
    {
        double x, y, radius, height;
    } hills[] = {{60, 60, 22, 120}, {205, 75, 26, 90}, {75, 205, 18, 150}};
    double h = 32;
    for (const auto& hill : hills) {
        const double dx = x - hill.x, dy = y - hill.y;
        h += hill.height * std::exp(-(dx * dx + dy * dy) / (hill.radius * hill.radius));
    }
    // The fraction is dropped, so the tiny remains of the hills at the middle pixel (128, 128)
    // still give exactly 32, the level the script's crate rests on. The cap keeps the value in one
    // byte if hills are raised or overlap; the tallest now peaks at 182.
    return std::uint32_t(std::min(255.0, h));
}

// A cheap, fixed speckle for textures: 0..15.
std::uint32_t Speckle(int x, int y)
{
    // Unsigned arithmetic wraps, so large products are well defined and a pixel gets the same
    // value on every run.
    std::uint32_t n = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    n = (n ^ (n >> 13)) * 1274126177u;
    return (n >> 24) & 15;
}

// Packs a colour as 0xRRGGBB, so (60, 120, 45) becomes 0x3c782d. Nothing is masked: a channel
// above 255 would spill into the next one, so callers must keep base plus speckle within a byte.
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

// An OBJ box of size (sx, sy, sz) centred on its origin, in group `group` with material `material`
// from `library`.
std::string BoxMesh(const std::string& library, const std::string& group, const std::string& material, float sx,
                    float sy, float sz)
{
    std::string text = "# A box centred on its origin, written by velmar --new.\nmtllib " + library + "\n";
    char line[96];
    // The bits of i pick the side on x, y and z. For i = 5 that is +x, -y, +z, written as vertex 6
    // because OBJ counts from 1; the face table depends on this order.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(line, sizeof line, "v %g %g %g\n", (i & 1 ? 0.5f : -0.5f) * sx, (i & 2 ? 0.5f : -0.5f) * sy,
                      (i & 4 ? 0.5f : -0.5f) * sz);
        text += line;
    }
    // One set of four texture corners serves all six faces, so each face shows the whole image.
    text += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    text += "vn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\nvn 0 0 1\nvn 0 0 -1\n";
    text += "g " + group + "\nusemtl " + material + "\n";
    // Each face's corners counter-clockwise seen from outside, as vertex numbers (1-based).
    const int faces[6][4] = {{2, 4, 8, 6}, {1, 5, 7, 3}, {3, 7, 8, 4}, {1, 2, 6, 5}, {5, 6, 8, 7}, {1, 3, 4, 2}};
    // Face f uses normal f + 1, so the face table and the normals must stay in the same order.
    // Each face is split into corners 1-2-3 and 1-3-4: the first gives "f 2/1/1 4/2/1 8/3/1" and
    // "f 2/1/1 8/3/1 6/4/1".
    for (int f = 0; f < 6; ++f) {
        const int* c = faces[f];
        std::snprintf(line, sizeof line, "f %d/1/%d %d/2/%d %d/3/%d\nf %d/1/%d %d/3/%d %d/4/%d\n", c[0], f + 1, c[1],
                      f + 1, c[2], f + 1, c[0], f + 1, c[2], f + 1, c[3], f + 1);
        text += line;
    }
    return text;
}

struct SNewFile
{
    // Relative to the game folder, with forward slashes.
    std::string name;
    std::string bytes;
};

std::vector<SNewFile> StarterGameFiles(const std::string& name)
{
    std::vector<SNewFile> files;
    files.push_back({"startup.lua", kStartupScript});
    std::string readme = kReadme;
    // Only the first NAME is replaced, and the text must contain one: replace throws when find
    // comes back with npos.
    readme.replace(readme.find("NAME"), 4, name);
    files.push_back({"README", readme});
    // 257 pixels make 256 steps of 10 units, 2560 in all, which puts the middle at the 1280 used
    // by the script.
    files.push_back({"data/heightmap.tga", MakeTgaBytes(257, 257, 8, GroundHeight)});
    files.push_back({"data/grass.tga", MakeTgaBytes(256, 256, 24, [](int x, int y) {
                         const std::uint32_t s = Speckle(x, y);
                         return Rgb(60 + s, 120 + 2 * s, 45 + s);
                     })});
    files.push_back({"data/crate.tga", MakeTgaBytes(64, 64, 24, [](int x, int y) {
                         const bool border = x < 5 || y < 5 || x > 58 || y > 58;
                         // Dividing y by 8 repeats the speckle down eight rows, turning dots into
                         // short upright streaks.
                         const std::uint32_t s = Speckle(x, y / 8);
                         return border ? Rgb(90, 55, 25) : Rgb(160 + s, 110 + s, 60);
                     })});
    // Being centred and 2 units high, the crate needs its origin 1 above the ground, hence the
    // script's 33 over a ground of 32.
    files.push_back({"data/crate.obj", BoxMesh("crate.mtl", "crate", "wood", 2, 2, 2)});
    files.push_back({"data/crate.mtl", "newmtl wood\nmap_Kd crate.tga\n"});
    // The subgroup and sizes repeat the group name and dimensions given to BoxMesh above; change
    // them together.
    files.push_back({"data/crate.ozm", "<model file=\"crate.obj\">\n"
                                       "  <box_geom name=\"shell\" subgroup=\"crate\" size_x=\"2\" size_y=\"2\" size_z=\"2\"/>\n"
                                       "</model>\n"});
    files.push_back({"data/metal.tga", MakeTgaBytes(16, 16, 24, [](int x, int y) {
                         return Rgb(70 + Speckle(x, y), 75 + Speckle(x, y), 85 + Speckle(x, y));
                     })});
    files.push_back({"data/launcher.obj", BoxMesh("launcher.mtl", "launcher", "metal", 1.2f, 0.25f, 0.25f)});
    files.push_back({"data/launcher.mtl", "newmtl metal\nmap_Kd metal.tga\n"});
    files.push_back({"data/launcher.ozm", "<model file=\"launcher.obj\"/>\n"});
    files.push_back({"data/rocket.ozm", "<model file=\"launcher.obj\"/>\n"});
    files.push_back({"data/crosshair.tga", MakeTgaBytes(16, 16, 32, [](int x, int y) {
                         return (x == 7 || y == 7) ? 0xffffffffu : 0u;
                     })});
    files.push_back({"data/smoke.tga", MakeTgaBytes(32, 32, 32, [](int x, int y) {
                         const double r = std::hypot(x - 15.5, y - 15.5) / 16.0;
                         // Opacity fades from about 191 at the middle pixels to 0 at the rim. The
                         // test for r >= 1 matters in the corners, where the result would be
                         // negative and its conversion to unsigned undefined.
                         const std::uint32_t alpha = r >= 1 ? 0 : std::uint32_t(200 * (1 - r));
                         return (alpha << 24) | 0xf0f0f0u;
                     })});

    // The player: three boxes joined at their tags (legs, body, head), animated in place.
    const std::string hero = "data/models/players/hero/";
    md3::SBoxOptions common;
    common.liftPerFrame = 0.0f;
    // Names the texture without the leading data/; the image itself is added further down.
    common.shader = "textures/hero.tga";
    for (const md3::SBoxOptions& box : md3::BoxCharacterParts(common))
        files.push_back({hero + box.name + ".md3", md3::WriteModel(md3::MakeBox(box))});
    md3::SAnimationConfig animations;
    animations.animations = md3::StandardAnimations(1, 10);
    files.push_back({hero + "animation.cfg", md3::WriteAnimationConfig(animations)});
    files.push_back({"data/textures/hero.tga", MakeTgaBytes(32, 32, 24, [](int x, int y) {
                         return Rgb(40 + Speckle(x, y), 80 + Speckle(x, y), 170);
                     })});
    files.push_back({"data/hero.oz3", "<character name=\"hero\" type=\"player\"/>\n"});
    return files;
}

// Returns the exit status so that callers can report and leave in one statement; a failed write
// uses it too.
int RefuseFolder(const std::string& folder, const std::string& why)
{
    std::fprintf(stderr, "velmar: no new game written in \"%s\": %s\n", folder.c_str(), why.c_str());
    return 1;
}

} // namespace

int WriteNewGame(const std::string& folder)
{
    // Passing this makes the filesystem calls report failure here instead of throwing.
    std::error_code error;
    const fs::path root(folder);
    if (fs::exists(root, error)) {
        if (!fs::is_directory(root, error))
            return RefuseFolder(folder, "it is a file, not a folder");
        // A folder whose contents cannot be read is refused as well.
        if (!fs::is_empty(root, error) || error)
            return RefuseFolder(folder, "the folder is not empty (a new game goes into a new or empty folder)");
    }
    const fs::path absolute = fs::absolute(root, error);
    // A trailing slash leaves the filename empty, so the parent is used: "games/first/" still
    // gives "first".
    const std::string name = (absolute.filename().empty() ? absolute.parent_path() : absolute).filename().string();
    for (const SNewFile& file : StarterGameFiles(name)) {
        const fs::path path = root / file.name;
        // Also makes the game folder itself. A failure here shows up when the stream below cannot
        // open.
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), std::streamsize(file.bytes.size()));
        // Closing before the test flushes the buffer, so a full disk is noticed; a failed open
        // leaves the stream failed too.
        out.close();
        if (!out)
            return RefuseFolder(folder, "cannot write " + path.string());
    }
    std::printf("A new game is in %s: run it with velmar %s\n", folder.c_str(), folder.c_str());
    return 0;
}
