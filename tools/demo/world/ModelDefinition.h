#pragma once

#include "math/Vector3.h"

#include <optional>
#include <string>
#include <vector>

// Model definition files (".ozm"): the XML that names a model's mesh and gives its
// physics template. Geometries carry no offset: a body's geometries sit at the
// body's centre and model-level ones at the object's origin, so meshes are built
// around those points.
namespace demo {

// A collision geometry standing for the mesh part subgroup.
struct SGeomDefinition
{
    enum EKind
    {
        SPHERE, // radius = size.x
        BOX,    // edge lengths = size
        MESH,   // the triangles of the mesh part itself
    };
    EKind kind = BOX;
    std::string name;
    std::string subgroup;
    CVector3 size;
};

struct SBodyDefinition
{
    enum EKind
    {
        SPHERE, // radius = size.x
        BOX,    // edge lengths = size
    };
    EKind kind = BOX;
    std::string name;
    float mass = 1.0f;
    CVector3 size;
    bool root = false;
    CVector3 position; // in the model's own coordinates
    std::vector<SGeomDefinition> geoms;
};

// A hinge between two bodies, its anchor in the model's own coordinates; with a second
// axis, a hinge-2 (turning about axis, then about axis2 as a car's wheel steers and spins).
struct SHingeDefinition
{
    std::string name;
    std::string body1, body2;
    CVector3 anchor;
    CVector3 axis{1, 0, 0};
    std::optional<float> loStop, hiStop; // radians, about axis
    std::optional<CVector3> axis2;
};

struct SModelDefinition
{
    std::string comment; // written before the root element
    std::string meshFile;
    std::vector<SBodyDefinition> bodies;
    std::vector<SGeomDefinition> geoms; // model-level: what props are made of
    std::vector<SHingeDefinition> hinges;
};

// The file's text.
std::string DefinitionXml(const SModelDefinition& definition);

} // namespace demo
