// velmar-demo-world OUTDIR: writes the demo game's world into OUTDIR, laid out as a
// data folder: the height map and the definitions of every model, the smoke and
// crosshair pictures at the root, meshes under models/ and textures under
// textures/. The same bytes every run.

#include "ContraptionModels.h"
#include "FlyingModels.h"
#include "HeightField.h"
#include "OutputFolder.h"
#include "PropModels.h"
#include "Sprites.h"
#include "TerrainTexture.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::cerr << "Usage: velmar-demo-world OUTDIR\n"
                     "Writes the demo world (terrain, props, robot, rocket, walker, cart, radar, smoke, crosshair)\n"
                     "into OUTDIR, laid out as a game's data folder.\n";
        return 2;
    }
    try {
        demo::COutputFolder folder(argv[1]);
        folder.Write("heightmap.tga", demo::GreyTgaBytes(demo::kMapSide, demo::HeightMapLevels()));
        folder.Write("textures/terrain.tga", demo::TgaBytes(demo::PaintTerrainTexture(2048), false));
        for (const demo::SModelAsset& asset : {demo::MakeCrate(), demo::MakeRock(), demo::MakeGate(), demo::MakeRobot(),
                                                demo::MakeRocket(), demo::MakeWalker(), demo::MakeCart(), demo::MakeRadar()})
            demo::WriteModelAsset(folder, asset);
        folder.Write("smoke.tga", demo::TgaBytes(demo::PaintSmoke(), true));
        folder.Write("crosshair.tga", demo::TgaBytes(demo::PaintCrosshair(), true));
        std::cout << "velmar-demo-world: " << folder.Count() << " files in " << argv[1] << "\n";
    } catch (const std::exception& error) {
        std::cerr << "velmar-demo-world: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
