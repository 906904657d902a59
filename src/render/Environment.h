#pragma once

// The scene's atmosphere: linear distance fog and the sun-like light that
// stays fixed along the world's +Y axis. Fog settings made before a window
// exists are held and applied when the GL state is set up.
class CEnvironment
{
public:
    // The process-wide environment; lives until process exit.
    static CEnvironment& Get();

    // Sets every fog value to its start-up value (fog off) and registers the fog script functions; 0.
    int Init();
    // Re-specifies light 0's direction under the current view transform; 0.
    int UpdateLights();

    // Fog colour (r, g, b, 1).
    void SetFogColor(float r, float g, float b);
    void EnableFog();
    void DisableFog();
    void SetFogStart(float distance);
    void SetFogEnd(float distance);
    // Hands every fog setting to GL; the renderer calls it when a new GL context is ready.
    void ApplyFog() const;

    bool IsFogEnabled() const { return m_fogEnabled; }

private:
    CEnvironment() = default;

    bool m_fogEnabled = false;
    float m_fogStart = 0.0f;
    float m_fogEnd = 1.0f;
    float m_fogColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
