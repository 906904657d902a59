// velmar-md3: makes simple MD3 meshes and animation.cfg files, so game folders and
// tests can have characters and props without a modelling program.

#include "AnimationConfig.h"
#include "BoxModel.h"
#include "MD3Writer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

// The limits quoted here, and the defaults for frames, fps and sex, are typed by hand and repeat
// what main sets and checks, so a change there needs the same change in this text.
void PrintUsage(std::ostream& out)
{
    out << "Usage: velmar-md3 box --out FILE [options]   writes a textured cube as an MD3 mesh\n"
           "       velmar-md3 anim --out FILE [options]  writes an animation.cfg of 25 animations\n"
           "       velmar-md3 --help\n"
           "box options:\n"
           "  --frames N     animation frames, 1 to 1000 (default 1)\n"
           "  --size S       edge length in world units, above 0 and at most 20 (default 1)\n"
           "  --lift L       how far each frame rises over the one before, world units (default 0.1)\n"
           "  --shader NAME  material file of the surface (default textures/box.tga)\n"
           "  --tag NAME     adds a tag to every frame; tag_weapon sits on the front face,\n"
           "                 others on the top face; repeat for more tags\n"
           "  --name NAME    the model name stored in the file (default box)\n"
           "anim options:\n"
           "  --frames N     frames each animation plays, 1 to 100000 (default 1)\n"
           "  --fps F        frames per second, 1 to 1000 (default 15)\n"
           "  --sex S        adds a \"sex S\" line (default m)\n";
}

// Accepts a number only when the whole text is one: "12x" stops strtol at the x, so *end is not
// the terminator and the result is empty. Both bounds are allowed values.
std::optional<long> ParseInt(const std::string& text, long low, long high)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(const std::string& text, float low, float high)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Empty text converts to 0 with end at the terminator, which the --lift range would accept,
    // hence the separate test. Overflow gives infinity, and NaN compares false with both bounds,
    // so isfinite has to catch it.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

// Returns the exit status for a bad command line, so that main can report and leave in one
// statement.
int Fail(const std::string& message)
{
    std::cerr << "velmar-md3: " << message << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(std::cerr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        PrintUsage(std::cout);
        return 0;
    }
    // Past this check the command is one of two, so later code may treat whatever is not box as
    // anim.
    if (command != "box" && command != "anim")
        return Fail("unknown command \"" + command + "\"; see --help");

    std::string out;
    md3::SBoxOptions box;
    long frames = 1, fps = 15;
    std::string sex = "m";
    // Every option but help takes a value, so arguments are consumed in pairs. A word right after
    // an option is always its value: "--out --help" names a file called --help.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            return 0;
        }
        // rfind with position 0 tests only for a leading "--", which separates an option lacking
        // its value from a stray word.
        if (i + 1 >= argc)
            return Fail(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unexpected argument \"" + arg + "\"");
        const std::string value = argv[++i];
        if (arg == "--out") {
            out = value;
        } else if (arg == "--frames") {
            const auto n = ParseInt(value, 1, command == "box" ? 1000 : 100000);
            if (!n)
                return Fail("--frames: \"" + value + "\" is not an allowed frame count");
            frames = *n;
        } else if (arg == "--fps" && command == "anim") {
            // An option belonging to the other command fails its command test and falls through to
            // the unknown option message.
            const auto n = ParseInt(value, 1, 1000);
            if (!n)
                return Fail("--fps: \"" + value + "\" is not between 1 and 1000");
            fps = *n;
        } else if (arg == "--sex" && command == "anim") {
            sex = value;
        } else if (arg == "--size" && command == "box") {
            const auto s = ParseFloat(value, 1e-3f, 20.0f);
            if (!s)
                return Fail("--size: \"" + value + "\" is not above 0 and at most 20");
            box.size = *s;
        } else if (arg == "--lift" && command == "box") {
            const auto l = ParseFloat(value, -1.0f, 1.0f);
            if (!l)
                return Fail("--lift: \"" + value + "\" is not between -1 and 1");
            box.liftPerFrame = *l;
        } else if (arg == "--shader" && command == "box") {
            box.shader = value;
        } else if (arg == "--tag" && command == "box") {
            // Tags accumulate in the order given, while a repeated single-value option keeps its
            // last value.
            box.tags.push_back(value);
        } else if (arg == "--name" && command == "box") {
            box.name = value;
        } else {
            return Fail("unknown option \"" + arg + "\" for " + command + "; see --help");
        }
    }
    if (out.empty())
        return Fail("--out FILE is required");

    std::string bytes;
    if (command == "box") {
        box.frames = static_cast<int>(frames);
        // Positions are stored as int16 file units: keep every frame's box inside what they hold.
        const float reach = box.size / 2 + std::fabs(box.liftPerFrame) * static_cast<float>(frames - 1);
        // Checked after the loop because size, lift and frames may come in any order. With size 1
        // and lift 0.1, 200 frames reach 0.5 + 19.9 = 20.4 and pass, while 300 reach 30.4 and are
        // refused.
        if (reach > 25.0f)
            return Fail("the box would reach past 25 world units from the origin; use fewer frames or a smaller lift");
        bytes = md3::WriteModel(md3::MakeBox(box));
    } else {
        md3::SAnimationConfig config;
        config.sex = sex;
        config.animations = md3::StandardAnimations(static_cast<int>(frames), static_cast<int>(fps));
        bytes = md3::WriteAnimationConfig(config);
    }
    // The output path is first used here, after all checks, so a rejected command line leaves an
    // existing file untouched. A failed write exits with 1, apart from the 2 of usage errors.
    if (!md3::WriteBytes(out, bytes)) {
        std::cerr << "velmar-md3: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
