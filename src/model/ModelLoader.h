#pragma once

#include "core/ArrayBlock.h"

#include <cstdint>
#include <string>
#include <vector>

class CMaterial;

// A mesh file reader. It reads the whole file when constructed (throwing
// std::runtime_error("Unable to load!") when it cannot) and then answers
// questions about the mesh parts it found, numbered 0 .. count - 1. The arrays
// it hands out stay owned by the loader and live until it is destroyed.
class IModelLoader
{
public:
    virtual ~IModelLoader() = default;

    virtual int GetSubgroupCount() = 0;
    // The part's texture, or null; owned by the material manager.
    virtual CMaterial* GetSubgroupMaterial(int i) = 0;
    // x, y, z per vertex (GetVertexCount vertices).
    virtual const float* GetVertices(int i) = 0;
    // u, v per vertex.
    virtual const float* GetTexCoords(int i) = 0;
    // x, y, z per vertex.
    virtual const float* GetNormals(int i) = 0;
    // Three vertex numbers per triangle (GetIndexCount entries).
    virtual const std::uint32_t* GetIndices(int i) = 0;
    virtual int GetVertexCount(int i) = 0;
    virtual int GetIndexCount(int i) = 0;
    // A copy of the part's name.
    virtual std::string GetSubgroupName(int i) = 0;
    // Reads fileName; 0 on success.
    virtual int Load(const std::string& fileName) = 0;
    // Moves part i's arrays, each covering all GetVertexCount vertices (and the indices
    // GetIndexCount entries), into the given vectors, so that a model keeps them without a
    // copy; part i's arrays are not to be read afterwards. False (vectors untouched) when the
    // loader cannot hand them over, or for a bad i: the caller copies them then.
    virtual bool TakeArrays(int /*i*/, BlockArray<float>& /*vertices*/, BlockArray<float>& /*texCoords*/,
                            BlockArray<float>& /*normals*/, BlockArray<std::uint32_t>& /*indices*/)
    {
        return false;
    }
};
