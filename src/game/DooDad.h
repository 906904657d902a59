#pragma once

#include "game/Object.h"
#include "physics/GeomInfo.h"

#include <string>
#include <vector>

class CModel;
struct lua_State;

// A prop: static scenery made from a model's model-level collision geometries.
// It has no body, so only SetPosition and SetRotation move it; each part is
// drawn as the mesh part its geometry template names, at that geometry's pose.
class CDooDad : public CObject
{
public:
    const char* GetKindName() const override { return "prop"; }
    // One geometry and the mesh part it is drawn as.
    struct SPart
    {
        dGeomID geom = nullptr;
        std::string name;
    };

    // Builds the geometries from model's model-level templates (model may be null: no parts).
    // The doodad owns its geometries, their space and their shared info.
    explicit CDooDad(CModel* model);
    // Leaves the collision space and destroys the geometries.
    ~CDooDad() override;

    void Draw() override;
    // One part's geometry, a simple space holding every part, or null without parts.
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return nullptr; }
    // Moves every part to position.
    void SetPosition(const CVector3& position) override;
    // The first part's position, or (0, 0, 0) without parts.
    CVector3 GetPosition() override;
    // Turns every part to rotation.
    void SetRotation(const CQuaternion& rotation) override;

    const std::vector<SPart>& GetParts() const { return m_parts; }

private:
    std::vector<SPart> m_parts;
    CModel* m_model = nullptr; // owned by the model manager
    dGeomID m_geom = nullptr;
    dSpaceID m_space = nullptr;
    CGeomInfo m_info;
};

// Script function CreateDooDad(modelName): the new prop's handle, or nil.
int ScriptCreateDooDad(lua_State* L);
