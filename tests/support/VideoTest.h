#pragma once

#include "support/TempDir.h"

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

// The engine started in a temporary folder holding the default font, so tests
// can open a real OpenGL window (under the X server the test command starts),
// draw and read the pixels back. Shut down in order at the end.
class CVideoTest : public ::testing::Test
{
protected:
    static constexpr unsigned kWidth = 320;
    static constexpr unsigned kHeight = 240;

    void SetUp() override;
    void TearDown() override;

    // Sets the kWidth x kHeight video mode through the script function; asserts it worked.
    void OpenWindow();
    // Runs code as a chunk; "" when it ran, else the error text.
    std::string Run(const std::string& code);
    // Clears the frame to the clear colour.
    void ClearFrame();
    // What was drawn since the last clear.
    SImage ReadFrame() const;
    // Writes a width x height 32-bit BMP whose pixel (x, y) from the top-left is colour(x, y) (0xRRGGBB).
    template <class F>
    static void WriteBmp(const std::string& path, int width, int height, F colour)
    {
        std::vector<std::uint32_t> pixels(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * width + x] = colour(x, y);
        WriteBmpPixels(path, width, height, pixels);
    }

private:
    static void WriteBmpPixels(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels);

    CTempDir m_dir;
};

// Copies the engine's default font into data/ of the working directory.
void CopyDefaultFont();

// True when the colour 0xRRGGBBAA is within tolerance of (r, g, b) on each channel.
bool Near(std::uint32_t rgba, int r, int g, int b, int tolerance = 3);
// "(r, g, b)" of a 0xRRGGBBAA colour, for failure messages.
std::string ColourText(std::uint32_t rgba);

// The sky-blue clear colour (0.7, 0.8, 0.9) in bytes.
constexpr int kSkyR = 178, kSkyG = 204, kSkyB = 229;

} // namespace test
