/*
 * Keeps the fog settings and sets the direction of one light, with script functions to change the
 * fog. Each setter stores its value first and passes it to OpenGL only when the renderer has a
 * window, so settings made earlier are not lost. ApplyFog sends the whole stored state at once.
 */
#include "render/Environment.h"

#include "render/Renderer.h"
#include "script/ScriptSystem.h"

#include <GL/gl.h>

#include <iostream>

namespace {

using S = CScriptSystem;

int ScriptEnableFog(lua_State*)
{
    CEnvironment::Get().EnableFog();
    return 0;
}

int ScriptDisableFog(lua_State*)
{
    CEnvironment::Get().DisableFog();
    return 0;
}

int ScriptSetFogColor(lua_State* L)
{
    S::CheckArgCount(L, 3);
    // Indices count back from the stack top, so -3 is the first argument, red; all three are read
    // before the push below shifts them.
    CEnvironment::Get().SetFogColor(S::GetNumber(L, -3), S::GetNumber(L, -2), S::GetNumber(L, -1));
    S::PushBoolean(L, true);
    return 1;
}

int ScriptSetFogNear(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CEnvironment::Get().SetFogStart(S::GetNumber(L, -1));
    return 0;
}

int ScriptSetFogFar(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CEnvironment::Get().SetFogEnd(S::GetNumber(L, -1));
    return 0;
}

// GL calls need a context; without one the values are only held.
bool HasContext()
{
    return CRenderer::Get().HasWindow();
}

} // namespace

CEnvironment& CEnvironment::Get()
{
    static CEnvironment environment;
    return environment;
}

int CEnvironment::Init()
{
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("EnableFog", ScriptEnableFog);
    script.RegisterFunction("DisableFog", ScriptDisableFog);
    script.RegisterFunction("SetFogColor", ScriptSetFogColor);
    script.RegisterFunction("SetFogNear", ScriptSetFogNear);
    script.RegisterFunction("SetFogFar", ScriptSetFogFar);
    // All of them: a reloaded game starts from the fog a first start has.
    DisableFog();
    SetFogStart(0.0f);
    SetFogEnd(2000.0f);
    SetFogColor(0.7f, 0.8f, 0.9f);
    if (HasContext())
        glHint(GL_FOG_HINT, GL_DONT_CARE);
    std::cout << "Oh no!" << '\n';
    return 0;
}

int CEnvironment::UpdateLights()
{
    if (!HasContext())
        return 0;
    // The fourth component, 0, makes this a directional light shining from +Y. OpenGL transforms
    // it by the model-view matrix current at this call, so the light stays fixed in the world only
    // if the camera's view is already loaded.
    const GLfloat position[] = {0.0f, 1.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    return 0;
}

void CEnvironment::SetFogColor(float r, float g, float b)
{
    m_fogColor[0] = r;
    m_fogColor[1] = g;
    m_fogColor[2] = b;
    m_fogColor[3] = 1.0f;
    if (HasContext())
        glFogfv(GL_FOG_COLOR, m_fogColor);
}

void CEnvironment::EnableFog()
{
    m_fogEnabled = true;
    if (HasContext())
        glEnable(GL_FOG);
}

void CEnvironment::DisableFog()
{
    m_fogEnabled = false;
    if (HasContext())
        glDisable(GL_FOG);
}

void CEnvironment::SetFogStart(float distance)
{
    m_fogStart = distance;
    if (HasContext())
        glFogf(GL_FOG_START, distance);
}

void CEnvironment::SetFogEnd(float distance)
{
    m_fogEnd = distance;
    if (HasContext())
        glFogf(GL_FOG_END, distance);
}

// Makes no window check, unlike the setters, so the caller needs a current context. The hint is
// repeated because Init skips it without a window.
void CEnvironment::ApplyFog() const
{
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogfv(GL_FOG_COLOR, m_fogColor);
    glFogf(GL_FOG_START, m_fogStart);
    glFogf(GL_FOG_END, m_fogEnd);
    if (m_fogEnabled)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
}
