#include "model/Model.h"

#include "model/ModelLoader_MD3.h"
#include "model/ModelLoader_OBJ.h"
#include "vfs/FileSystem.h"

#include <GL/gl.h>

#include <algorithm>

#include <iostream>

CVertexArrays::CVertexArrays()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

CVertexArrays::~CVertexArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

CModel::CModel()
{
    m_name = "EMPTY MODEL";
}

CModel::~CModel() = default;

int CModel::Load(const std::string& fileName)
{
    // A broken definition still makes a (empty) model; only a mesh that cannot be read fails.
    LoadDefinition(fileName);
    return 0;
}

void CModel::DrawSubgroup(const std::string& name, const CVector3& position, const CQuaternion& rotation)
{
    CVertexArrays arrays;
    if (CModel_Subgroup* part = FindSubgroup(name))
        part->Draw(position, rotation);
    else
        std::cout << "Unable to find " << name << '\n';
}

void CModel::Draw(const CVector3& position, const CQuaternion& rotation)
{
    CVertexArrays arrays;
    for (CModel_Subgroup* part : m_subgroups)
        part->Draw(position, rotation);
}

CModel_Subgroup* CModel::FindSubgroup(const std::string& name) const
{
    const auto it = m_subgroupsByName.find(name);
    return it == m_subgroupsByName.end() ? nullptr : it->second.get();
}

int CModel::LoadMesh(const std::string& fileName)
{
    std::unique_ptr<IModelLoader> loader;
    switch (CFileSystem::GetFileType(fileName)) {
    case FILETYPE_OBJ:
        loader = std::make_unique<CModelLoader_OBJ>(fileName);
        break;
    case FILETYPE_MD3:
        loader = std::make_unique<CModelLoader_MD3>(fileName);
        break;
    default:
        return -1;
    }

    const int count = loader->GetSubgroupCount();
    for (int i = 0; i < count; ++i) {
        auto part = std::make_unique<CModel_Subgroup>();
        const int vertexCount = std::max(loader->GetVertexCount(i), 0);
        const int indexCount = std::max(loader->GetIndexCount(i), 0);
        // A loader that makes its arrays to the part's counts hands them over: a large mesh is
        // not copied once more.
        if (loader->TakeArrays(i, part->m_vertices, part->m_texCoords, part->m_normals, part->m_indices)) {
            AddPart(std::move(part), vertexCount, loader->GetSubgroupMaterial(i), loader->GetSubgroupName(i));
            continue;
        }
        const float* vertices = loader->GetVertices(i);
        const float* normals = loader->GetNormals(i);
        const float* texCoords = loader->GetTexCoords(i);
        const std::uint32_t* indices = loader->GetIndices(i);
        // Every array covers every vertex, so drawing never reads past one a loader left out.
        part->m_vertices.assign(std::size_t(vertexCount) * 3, 0.0f);
        part->m_normals.assign(std::size_t(vertexCount) * 3, 0.0f);
        if (vertices)
            std::copy(vertices, vertices + part->m_vertices.size(), part->m_vertices.begin());
        if (normals)
            std::copy(normals, normals + part->m_normals.size(), part->m_normals.begin());
        // An MD3 holds texture coordinates for one frame only, while its vertex count covers every
        // frame; indices only name first-frame vertices, so the rest stays zero and is never read.
        std::size_t texCoordCount = std::size_t(vertexCount);
        if (auto* md3 = dynamic_cast<CModelLoader_MD3*>(loader.get()))
            texCoordCount = std::size_t(std::max(md3->GetFrameVertexCount(i), 0));
        part->m_texCoords.assign(std::size_t(vertexCount) * 2, 0.0f);
        if (texCoords)
            std::copy(texCoords, texCoords + std::min(texCoordCount, std::size_t(vertexCount)) * 2,
                      part->m_texCoords.begin());
        if (indices)
            part->m_indices.assign(indices, indices + indexCount);
        AddPart(std::move(part), vertexCount, loader->GetSubgroupMaterial(i), loader->GetSubgroupName(i));
    }
    return 0;
}

void CModel::AddPart(std::unique_ptr<CModel_Subgroup> part, int vertexCount, CMaterial* material, std::string name)
{
    part->m_indexCount = int(part->m_indices.size());
    part->m_vertexCount = vertexCount;
    part->m_material = material;
    part->m_name = std::move(name);
    // The first part of a name wins; a later one of the same name is dropped.
    if (m_subgroupsByName.count(part->m_name) != 0)
        return;
    m_subgroups.push_back(part.get());
    const std::string key = part->m_name;
    m_subgroupsByName[key] = std::move(part);
}

int CModel::AddBody(std::unique_ptr<CModel_Body>& body)
{
    return AddNamed(m_bodies, body);
}

int CModel::AddGeom(std::unique_ptr<CModel_Geom>& geom)
{
    return AddNamed(m_geoms, geom);
}

int CModel::AddJoint(std::unique_ptr<CModel_Joint>& joint)
{
    return AddNamed(m_joints, joint);
}
