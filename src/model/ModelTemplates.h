#pragma once

#include "math/Vector3.h"
#include "physics/GeomInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The physics template of a model, read from its definition file: bodies,
// their collision geometries and the joints between them. Objects built from
// the model make real bodies, geometries and joints from these, one set each;
// the templates themselves never touch the physics world. Owned by the model.

// Stores item in map under its name; 0, or -1 for null or a taken name (item is then left to the caller).
template <class T>
int AddNamed(std::map<std::string, std::unique_ptr<T>>& map, std::unique_ptr<T>& item)
{
    if (!item || map.count(item->m_name) != 0)
        return -1;
    const std::string name = item->m_name;
    map[name] = std::move(item);
    return 0;
}

enum EBodyKind
{
    BODY_BOX = 0,
    BODY_CAPPED_CYLINDER = 1,
    BODY_CYLINDER = 2,
    BODY_SPHERE = 3,
};

enum EGeomKind
{
    GEOM_SPHERE = 2,
    GEOM_BOX = 3,
    GEOM_TRIMESH = 8,
};

// One collision geometry: a sphere, a box, or a triangle mesh over a mesh part's arrays.
struct CModel_Geom
{
    int m_kind = GEOM_BOX;
    std::string m_name;
    // The mesh part this geometry stands for: objects draw that part at the geometry's pose.
    std::string m_subgroup;
    // Sphere: x = radius; box: the edge lengths; mesh: zero.
    CVector3 m_size;
    // Defaults that objects copy for each geometry they make.
    std::unique_ptr<CGeomInfo> m_info = std::make_unique<CGeomInfo>();
    // Mesh only: borrowed from the model's part, valid as long as the model.
    int m_vertexCount = 0;
    int m_indexCount = 0;
    const float* m_vertices = nullptr;
    const float* m_normals = nullptr;
    const std::uint32_t* m_indices = nullptr;
};

// One rigid body: its mass distribution, initial position and geometries.
struct CModel_Body
{
    int m_kind = BODY_BOX;
    std::string m_name;
    bool m_root = false;
    // Box: edge lengths; sphere: x = radius; cylinder: x = radius, y = length.
    CVector3 m_size;
    CVector3 m_position;
    // A cylinder's axis: 1 = x, 2 = y, 3 = z.
    int m_direction = 0;
    float m_mass = 0.0f;
    std::map<std::string, std::unique_ptr<CModel_Geom>> m_geoms;

    // Takes geom under its name; 0, or -1 for null or a taken name (the caller keeps it then).
    int AddGeom(std::unique_ptr<CModel_Geom>& geom);
};

// One joint between two bodies of the same object, named by body name.
struct CModel_Joint
{
    int m_kind = 0; // JOINT_HINGE, JOINT_HINGE2 or JOINT_AMOTOR
    CVector3 m_axes[3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    CVector3 m_anchor;
    // High and low stop per axis; infinite means no stop.
    float m_hiStop[3];
    float m_loStop[3];
    std::string m_body1, m_body2;
    std::string m_name;

    CModel_Joint();
};
