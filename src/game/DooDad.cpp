/*
 * Turns a model's collision templates into geometries without a body and draws the matching mesh
 * parts at their poses. The constructor fills m_parts, which drawing, moving and destruction then
 * walk, so a template that yields no geometry is not drawn either. The script function loads the
 * model, builds the prop and adds it to the physics space, from which the destructor removes it.
 */
#include "game/DooDad.h"

#include "core/Log.h"
#include "model/Model.h"
#include "model/ModelManager.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "script/ScriptSystem.h"

#include <iostream>
#include <memory>

namespace {

// One geometry for a model-level template, or null for a kind props cannot use (or an unusable size).
dGeomID MakeGeom(const CModel_Geom& geom, CGeomInfo* info)
{
    switch (geom.m_kind) {
    case GEOM_BOX:
        return CreateBoxGeom(geom.m_size.x, geom.m_size.y, geom.m_size.z, info);
    case GEOM_SPHERE:
        return CreateSphereGeom(geom.m_size.x, info);
    case GEOM_TRIMESH: {
        // The template's normals are the mesh part's per-vertex normals, while ODE would read them
        // as one per triangle: ODE works the triangle normals out itself instead.
        dGeomID mesh = CreateTriMeshGeom(geom.m_vertices, reinterpret_cast<const int*>(geom.m_indices),
                                         geom.m_vertexCount, geom.m_indexCount, nullptr);
        // No info was passed at creation, unlike for box and sphere, so it is attached here.
        if (mesh != nullptr)
            SetGeomInfo(mesh, info);
        return mesh;
    }
    default:
        return nullptr;
    }
}

} // namespace

CDooDad::CDooDad(CModel* model) : m_model(model)
{
    m_info.owner = this;
    if (model == nullptr)
        return;
    const auto& templates = model->GetGeoms();
    // Counts templates, not geometries made: with two templates of which one fails, the space
    // still exists and holds a single part.
    if (templates.size() > 1) {
        m_space = CreateSimpleSpace();
        SetGeomInfo(reinterpret_cast<dGeomID>(m_space), &m_info);
    }
    for (const auto& [name, geom] : templates) {
        const bool mesh = geom->m_kind == GEOM_TRIMESH;
        const bool known = mesh || geom->m_kind == GEOM_BOX || geom->m_kind == GEOM_SPHERE;
        if (!known)
            continue;
        dGeomID made = MakeGeom(*geom, &m_info);
        if (made == nullptr) {
            std::cout << "UNABLE TO CREATE GEOM!!!!!!!!!!!!!!!!!!!!!" << '\n';
            continue;
        }
        m_parts.push_back({made, geom->m_subgroup});
        if (geom->m_subgroup.empty())
            std::cout << "OMG OMG OMG It'S NULL!" << '\n';
        if (m_space != nullptr)
            SpaceAddGeom(made, m_space);
        else
            m_geom = made;
    }
    // Null here means that a space stands for the prop, or that nothing was made without one; then
    // m_geom stays null.
    if (m_geom == nullptr)
        m_geom = reinterpret_cast<dGeomID>(m_space);
    // Props never test against each other; everything else still tests against them.
    if (m_geom != nullptr)
        dGeomSetCollideBits(m_geom, 0);
}

CDooDad::~CDooDad()
{
    CPhysicsSpace::Get().RemoveObject(this);
    // The parts go before their space: an ODE space in its default cleanup mode destroys the
    // geometries still in it, which would leave the handles here dangling.
    for (SPart& part : m_parts)
        DestroyGeom(part.geom);
    m_parts.clear();
    if (m_space != nullptr)
        dSpaceDestroy(m_space);
}

void CDooDad::Draw()
{
    if (m_model == nullptr)
        return;
    for (const SPart& part : m_parts)
        m_model->DrawSubgroup(part.name, GetGeomPosition(part.geom), GetGeomRotation(part.geom));
}

void CDooDad::SetPosition(const CVector3& position)
{
    // Each part gets the same position, so no offset between parts is kept.
    for (SPart& part : m_parts)
        dGeomSetPosition(part.geom, position.x, position.y, position.z);
}

CVector3 CDooDad::GetPosition()
{
    return m_parts.empty() ? CVector3() : GetGeomPosition(m_parts.front().geom);
}

void CDooDad::SetRotation(const CQuaternion& rotation)
{
    dQuaternion q;
    rotation.ToODE(q);
    for (SPart& part : m_parts)
        dGeomSetQuaternion(part.geom, q);
}

int ScriptCreateDooDad(lua_State* L)
{
    using S = CScriptSystem;
    S::CheckArgCount(L, 1);
    std::size_t length = 0;
    const char* text = S::GetString(L, -1, &length);
    const std::string name = text ? std::string(text, length) : std::string();
    CModel* model = text ? CModelManager::Get().LoadModel(name) : nullptr;
    CLog& log = CLog::Get();
    log.Message("Creating doodad with model " + name, 1);
    if (model == nullptr) {
        // The message above raised the log's indent by one, and each way out lowers it once: here
        // before the warning, below after the prop is added.
        log.IndentWarning(-1, "Unable to create doodad!");
        S::PushNil(L);
        return 1;
    }
    auto* doodad = new CDooDad(model);
    CPhysicsSpace::Get().AddObject(doodad);
    log.ChangeIndent(-1);
    S::PushHandle(L, doodad);
    return 1;
}
