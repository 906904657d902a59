// velmar-demo-sounds: writes the demo game's sounds (Ogg Vorbis, made by synthesis from fixed
// seeds) into a data folder.

#include "DemoSounds.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::cerr << "Usage: velmar-demo-sounds OUTDIR\n"
                     "Writes the demo's sounds (launch, hiss, blast, hum, steps and music, as .ogg) into OUTDIR/sounds/.\n";
        return 2;
    }
    std::string error;
    const auto written = sfx::WriteDemoSounds(argv[1], error);
    if (!error.empty()) {
        std::cerr << "velmar-demo-sounds: " << error << "\n";
        return 1;
    }
    std::cout << "velmar-demo-sounds: " << written.size() << " files written to " << argv[1] << "\n";
    return 0;
}
