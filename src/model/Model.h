#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "model/ModelSubgroup.h"
#include "model/ModelTemplates.h"
#include "render/Resource.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

// A shared model: a mesh cut into named parts plus the physics template
// (bodies, geometries, joints) that objects are built from. Loaded from a
// definition file (".ozm") by the model manager, which owns it until process
// exit; read-only once loaded.
class CModel : public CResource
{
public:
    const char* GetKindName() const override { return "model"; }
    // An empty model named "EMPTY MODEL".
    CModel();
    ~CModel() override;

    // Reads the definition file and its mesh; 0 (a missing or broken definition gives an empty model).
    // A mesh file that cannot be read throws std::runtime_error.
    int Load(const std::string& fileName) override;
    // Draws the part of that name at the pose ("Unable to find <name>" on the console when there is none).
    virtual void DrawSubgroup(const std::string& name, const CVector3& position, const CQuaternion& rotation);
    // Draws every part at the pose, in mesh order.
    virtual void Draw(const CVector3& position, const CQuaternion& rotation);
    // Reads the definition file: the mesh, then the bodies and joints, then the model-level
    // geometries; 0 when it parsed, -1 when it cannot be opened or parsed or names no mesh.
    virtual int LoadDefinition(const std::string& fileName);
    // The geometry elements among parent's children, for body (null: the model itself); 0.
    virtual int ReadGeoms(const TiXmlElement* parent, CModel_Body* body);
    virtual int ReadPosition(const TiXmlElement* element, CModel_Body* body);
    virtual int ReadAxes(const TiXmlElement* element, CModel_Joint* joint);
    virtual int ReadAnchor(const TiXmlElement* element, CModel_Joint* joint);
    virtual int ReadStops(const TiXmlElement* element, CModel_Joint* joint);
    // Loads an OBJ or MD3 mesh and copies its parts; 0, or -1 for another file type.
    // A loader that cannot read its file throws std::runtime_error("Unable to load!").
    virtual int LoadMesh(const std::string& fileName);

    // Take ownership of a template under its name; 0, or -1 for null or a taken name (the caller keeps it).
    int AddBody(std::unique_ptr<CModel_Body>& body);
    int AddGeom(std::unique_ptr<CModel_Geom>& geom);
    int AddJoint(std::unique_ptr<CModel_Joint>& joint);

    const std::map<std::string, std::unique_ptr<CModel_Body>>& GetBodies() const { return m_bodies; }
    // The geometries that belong to no body.
    const std::map<std::string, std::unique_ptr<CModel_Geom>>& GetGeoms() const { return m_geoms; }
    const std::map<std::string, std::unique_ptr<CModel_Joint>>& GetJoints() const { return m_joints; }
    // The mesh parts in drawing order; owned by the model.
    const std::vector<CModel_Subgroup*>& GetSubgroups() const { return m_subgroups; }
    // The part of that name, or null; owned by the model.
    CModel_Subgroup* FindSubgroup(const std::string& name) const;
    const std::string& GetMeshFile() const { return m_meshFile; }

protected:
    // Gives part its counts, material and name and keeps it, unless a part of that name is
    // kept already (the first of a name wins).
    void AddPart(std::unique_ptr<CModel_Subgroup> part, int vertexCount, CMaterial* material, std::string name);

    std::vector<CModel_Subgroup*> m_subgroups;
    std::map<std::string, std::unique_ptr<CModel_Subgroup>> m_subgroupsByName;
    std::map<std::string, std::unique_ptr<CModel_Body>> m_bodies;
    std::map<std::string, std::unique_ptr<CModel_Geom>> m_geoms;
    std::map<std::string, std::unique_ptr<CModel_Joint>> m_joints;
    std::string m_meshFile;
};

// Turns on the vertex, texture-coordinate and normal arrays for the life of the object.
class CVertexArrays
{
public:
    CVertexArrays();
    ~CVertexArrays();
    CVertexArrays(const CVertexArrays&) = delete;
    CVertexArrays& operator=(const CVertexArrays&) = delete;
};
