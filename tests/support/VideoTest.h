#pragma once

#include "support/ImageWriter.h"
#include "support/TempDir.h"
#include "support/WorldTest.h"

#include "game/Object.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace test {

// The smallest world object: it only holds the camera.
class CCameraHolder : public CObject
{
public:
    void Draw() override {}
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }
};

// The engine started as for CWorldTest, so tests can open a real OpenGL window
// (under the X server the test command starts), draw and read the pixels back.
class CVideoTest : public CWorldTest
{
protected:
    static constexpr unsigned kWidth = 320;
    static constexpr unsigned kHeight = 240;

    // Sets the kWidth x kHeight video mode through the script function; asserts it worked.
    void OpenWindow();
    // Clears the frame to the clear colour.
    void ClearFrame();
    // What was drawn since the last clear.
    SImage ReadFrame() const;
};

// True when the colour 0xRRGGBBAA is within tolerance of (r, g, b) on each channel.
bool Near(std::uint32_t rgba, int r, int g, int b, int tolerance = 3);
// "(r, g, b)" of a 0xRRGGBBAA colour, for failure messages.
std::string ColourText(std::uint32_t rgba);

// The sky-blue clear colour (0.7, 0.8, 0.9) in bytes.
constexpr int kSkyR = 178, kSkyG = 204, kSkyB = 229;

} // namespace test
