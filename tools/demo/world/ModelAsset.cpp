/*
 * Ties a model's four files together: the constructor and AddPart fill in names and paths, and
 * WriteModelAsset writes definition, mesh, library and texture under the paths by which they refer
 * to each other.
 */
#include "ModelAsset.h"

#include "ObjWriter.h"

namespace demo {

SModelAsset::SModelAsset(const std::string& name_, const std::string& folder_, const std::string& comment)
    : name(name_), folder(folder_)
{
    definition.comment = comment;
    definition.meshFile = "models/" + folder + "/" + name + ".obj";
}

SMeshPart& SModelAsset::AddPart(const std::string& partName)
{
    SMeshPart& part = parts.emplace_back();
    part.name = partName;
    // Has to equal the material name that WriteModelAsset puts into the library.
    part.material = name;
    return part;
}

void WriteModelAsset(COutputFolder& folder, const SModelAsset& asset)
{
    folder.Write(asset.DefinitionFile(), DefinitionXml(asset.definition));
    // Work on a copy: asset stays as built, so writing it again starts from unleaned normals.
    std::vector<SMeshPart> parts = asset.parts;
    for (SMeshPart& part : parts)
        LeanNormalsTowardsLight(part);
    folder.Write(asset.definition.meshFile, ObjText(parts, asset.MaterialLibrary()));
    folder.Write(asset.MaterialLibrary(), MtlText({{asset.name, asset.TextureFile()}}));
    folder.Write(asset.TextureFile(), TgaBytes(asset.texture, false));
}

} // namespace demo
