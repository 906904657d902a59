#pragma once

#include <filesystem>
#include <vector>

class CBenchBox;
class CTerrainBlock;

// The whole engine started as the game starts it (every subsystem and script function, on SDL's
// dummy video driver, no window) in a temporary folder of its own, with the 256 terrain blocks
// and a camera standing at the terrain's west edge looking east over it. One per process.
class CBenchWorld
{
public:
    // Starts the engine and builds the terrain and the camera; throws std::runtime_error when the
    // engine cannot start.
    CBenchWorld();
    // Shuts the engine down (deleting every object still in the world) and removes the folder.
    ~CBenchWorld();
    CBenchWorld(const CBenchWorld&) = delete;
    CBenchWorld& operator=(const CBenchWorld&) = delete;

    // The camera's six planes, as DrawVisible reads them; owned by the camera's holder, which
    // lives as long as this world.
    const float* GetFrustumPlanes() const;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_previous;
    CBenchBox* m_cameraHolder = nullptr;
};
