#pragma once

#include "model/ModelLoader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CMaterial;

// One material of the MTL libraries an OBJ file names.
struct CObjMaterialEntry
{
    std::string m_name;
    CMaterial* m_material = nullptr; // owned by the material manager; null until a texture line loads one
};

// One mesh part of an OBJ file: the faces between one "g" line and the next, as arrays ready to
// draw: one vertex per distinct (position, texture coordinate, normal) corner of the part, in
// first-seen order.
struct CObjGroup
{
    std::string m_name;
    CMaterial* m_material = nullptr; // owned by the material manager; null = untextured
    BlockArray<float> m_vertices;    // x, y, z per corner
    BlockArray<float> m_texCoords;   // u, v per corner, v flipped so that 0 is the image's top
    BlockArray<float> m_normals;     // x, y, z per corner
    BlockArray<std::uint32_t> m_indices;
    int m_vertexCount = 0;
    int m_indexCount = 0;
};

// Reads a Wavefront OBJ mesh and the MTL libraries it names: positions, texture
// coordinates, normals, "g" groups, triangular faces and each material's diffuse
// texture. The file is untrusted: every index is checked before it is used, and
// whatever cannot be used is skipped with a warning naming the file and the
// reason, so a damaged file still loads what it can.
class CModelLoader_OBJ : public IModelLoader
{
public:
    // Loads fileName; throws std::runtime_error("Unable to load!") when it cannot be opened.
    explicit CModelLoader_OBJ(const std::string& fileName);
    // Deletes every group and its arrays; the materials stay with the material manager.
    ~CModelLoader_OBJ() override;
    CModelLoader_OBJ(const CModelLoader_OBJ&) = delete;
    CModelLoader_OBJ& operator=(const CModelLoader_OBJ&) = delete;

    // The number of groups, in the order their "g" lines (or first faces) appear.
    int GetSubgroupCount() override;
    // Group i's texture or null (also for a bad i); owned by the material manager.
    CMaterial* GetSubgroupMaterial(int i) override;
    // Group i's arrays, owned by this loader until it is destroyed; never null, but empty
    // (and not to be read) for a group without corners or a bad i.
    const float* GetVertices(int i) override;
    const float* GetTexCoords(int i) override;
    const float* GetNormals(int i) override;
    const std::uint32_t* GetIndices(int i) override;
    // Group i's corner and index counts; 0 for a bad i.
    int GetVertexCount(int i) override;
    int GetIndexCount(int i) override;
    // A copy of group i's name; empty for a bad i.
    std::string GetSubgroupName(int i) override;
    // Reads fileName, adding its groups; 0, or -1 when it cannot be opened.
    int Load(const std::string& fileName) override;

    // Appends the materials of the MTL file fileName, loading their textures; 0, or -1 when it
    // cannot be opened (warned).
    int LoadMaterialLibrary(const std::string& fileName);

    // The materials read so far, in "newmtl" order; owned by this loader, lives as long as it.
    const std::vector<CObjMaterialEntry>& GetMaterials() const { return m_materials; }

    // Moves group i's arrays into the given vectors, replacing what they held, so that a model
    // keeps them without a copy. The group keeps its counts but not its arrays: GetVertices and
    // the other arrays of group i are not to be read afterwards. False, leaving the vectors
    // alone, for a bad i.
    bool TakeArrays(int i, BlockArray<float>& vertices, BlockArray<float>& texCoords, BlockArray<float>& normals,
                    BlockArray<std::uint32_t>& indices) override;

private:
    CObjGroup* Group(int i);

    std::vector<std::unique_ptr<CObjGroup>> m_groups;
    std::vector<CObjMaterialEntry> m_materials;
    std::unordered_map<std::string, std::size_t> m_materialIndex; // name -> its first entry
    std::unordered_set<std::string> m_libraries;                  // material libraries already read
};
