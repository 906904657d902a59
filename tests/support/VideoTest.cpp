/*
 * Opens the test window through the script function SetVideoMode, clears and reads back its frame,
 * and compares or prints packed colours. OpenWindow must succeed before ClearFrame or ReadFrame,
 * which need the GL context.
 */
#include "support/VideoTest.h"

#include "support/ScriptTest.h"

#include "app/Engine.h"
#include "script/ScriptSystem.h"

#include <GL/gl.h>
#include <SDL.h>
#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace test {

void CVideoTest::OpenWindow()
{
    std::ostringstream code;
    code << "refused = SetVideoMode(" << kWidth << ", " << kHeight << ", 32)";
    // A failed ASSERT returns from OpenWindow only; the calling test goes on unless it checks for
    // the failure.
    ASSERT_EQ("", Run(code.str()));
    lua_State* L = CScriptSystem::Get().GetState();
    lua_getglobal(L, "refused");
    const bool refused = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    ASSERT_FALSE(refused) << "no OpenGL window: " << SDL_GetError();
    ASSERT_TRUE(CRenderer::Get().HasWindow());
}

void CVideoTest::ClearFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

SImage CVideoTest::ReadFrame() const
{
    glFinish();
    return CRenderer::Get().ReadFrameBuffer();
}

bool Near(std::uint32_t rgba, int r, int g, int b, int tolerance)
{
    // Red sits in the top byte and alpha is ignored: 0xB2CCE5FF splits into 178, 204 and 229.
    const int cr = int(rgba >> 24), cg = int((rgba >> 16) & 0xff), cb = int((rgba >> 8) & 0xff);
    return std::abs(cr - r) <= tolerance && std::abs(cg - g) <= tolerance && std::abs(cb - b) <= tolerance;
}

std::string ColourText(std::uint32_t rgba)
{
    std::ostringstream out;
    out << "(" << (rgba >> 24) << ", " << ((rgba >> 16) & 0xff) << ", " << ((rgba >> 8) & 0xff) << ")";
    return out.str();
}

} // namespace test
