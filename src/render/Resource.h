#pragma once

#include "script/ScriptableEntity.h"

#include <string>

// Anything loaded from a file and shared by name (materials, fonts, models).
// Owned by the manager it was registered with, until process exit.
class CResource : public CScriptableEntityTarget
{
public:
    CResource() = default;
    ~CResource() override = default;

    // Reads the resource from fileName; 0 on success, non-zero on failure.
    virtual int Load(const std::string& fileName) = 0;
    // The name it is registered under; empty until registered.
    std::string GetName() const { return m_name; }

protected:
    friend class CResourceManager;
    std::string m_name;
};
