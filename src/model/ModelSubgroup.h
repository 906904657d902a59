#pragma once

#include "core/ArrayBlock.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class CMaterial;

// One drawable mesh part of a model, in the model's own coordinates, with its
// own copies of the vertex arrays. Owned by its model.
class CModel_Subgroup
{
public:
    virtual ~CModel_Subgroup() = default;

    // Draws the part at the pose; the caller has enabled the vertex, texture-coordinate and normal arrays.
    virtual void Draw(const CVector3& position, const CQuaternion& rotation);

    std::string m_name;
    // The loader's arrays, taken over; a large mesh's may share a block of huge pages.
    BlockArray<float> m_vertices;  // three per vertex
    BlockArray<float> m_texCoords; // two per vertex
    BlockArray<float> m_normals;   // three per vertex
    BlockArray<std::uint32_t> m_indices;
    int m_indexCount = 0;
    int m_vertexCount = 0;
    CMaterial* m_material = nullptr; // owned by the material manager
};

// Pushes the model-view matrix and moves it to the pose (translation, then rotation about the
// quaternion's axis); the caller pops it.
void PushPose(const CVector3& position, const CQuaternion& rotation);
