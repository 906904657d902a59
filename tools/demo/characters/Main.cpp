// velmar-demo-characters: writes the demo game's characters and their weapon (MD3 meshes,
// skins, animation.cfg and the .oz3 files naming them) into a data folder.

#include "DemoCharacters.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::cerr << "Usage: velmar-demo-characters OUTDIR\n"
                     "Writes hero.oz3, guard.oz3 and launcher.oz3 and the models/ they need into OUTDIR.\n";
        return argc == 2 ? 0 : 2;
    }
    std::string error;
    const auto written = figure::WriteDemoCharacters(argv[1], error);
    if (!error.empty()) {
        std::cerr << "velmar-demo-characters: " << error << "\n";
        return 1;
    }
    std::cout << "velmar-demo-characters: " << written.size() << " files written to " << argv[1] << "\n";
    return 0;
}
