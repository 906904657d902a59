#pragma once

#include "Image.h"
#include "Mesh.h"
#include "ModelDefinition.h"
#include "OutputFolder.h"

#include <string>
#include <vector>

// Everything one model of the demo world consists of, under file names that follow
// from its name: its definition NAME.ozm at the data folder's root, its mesh
// models/FOLDER/NAME.obj with the library models/FOLDER/NAME.mtl beside it, and its
// texture textures/NAME.tga. Every model draws with that one texture (an atlas where
// it has several kinds of surface).
namespace demo {

struct SModelAsset
{
    // A model without parts, whose definition carries comment and names the mesh.
    SModelAsset(const std::string& name, const std::string& folder, const std::string& comment);

    // A new part drawn with the model's texture; the reference holds until the next part is added.
    SMeshPart& AddPart(const std::string& partName);

    std::string DefinitionFile() const { return name + ".ozm"; }
    std::string MaterialLibrary() const { return "models/" + folder + "/" + name + ".mtl"; }
    std::string TextureFile() const { return "textures/" + name + ".tga"; }

    std::string name;
    std::string folder;
    SModelDefinition definition;
    std::vector<SMeshPart> parts;
    CImage texture{1, 1};
};

// Writes the definition, the mesh (its normals leaned towards the engine's light,
// see LeanNormalsTowardsLight), the library and the texture.
void WriteModelAsset(COutputFolder& folder, const SModelAsset& asset);

} // namespace demo
