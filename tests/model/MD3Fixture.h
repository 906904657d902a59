#pragma once

#include "AnimationConfig.h"
#include "MD3Writer.h"
#include "model/ModelLoader_MD3.h"
#include "support/LoadingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

// A temporary game folder with the log and file system running, where MD3 files written
// by code are loaded and their console lines kept.
class CMD3Test : public ::testing::Test
{
protected:
    // Loads name; the loader, or null when its constructor refused (with "Unable to load!").
    std::unique_ptr<CModelLoader_MD3> Load(const std::string& name, std::vector<std::string>* console = nullptr)
    {
        std::unique_ptr<CModelLoader_MD3> loader;
        const std::vector<std::string> printed = Console([&] {
            try {
                loader = std::make_unique<CModelLoader_MD3>(name);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ("Unable to load!", error.what());
            }
        });
        if (console)
            *console = printed;
        return loader;
    }

    // Writes bytes to name and loads them.
    std::unique_ptr<CModelLoader_MD3> WriteAndLoadBytes(const std::string& name, const std::string& bytes,
                                                        std::vector<std::string>* console = nullptr)
    {
        WriteFile(name, bytes);
        return Load(name, console);
    }

    // Writes model to name and loads it.
    std::unique_ptr<CModelLoader_MD3> WriteAndLoad(const std::string& name, const md3::SModel& model,
                                                   std::vector<std::string>* console = nullptr)
    {
        WriteFile(name, md3::WriteModel(model));
        return Load(name, console);
    }

    CLoadingScope m_loading;
};

inline md3::SVertex Vertex(std::int16_t x, std::int16_t y, std::int16_t z, std::uint8_t n0 = 0, std::uint8_t n1 = 0)
{
    md3::SVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.normal = {n0, n1};
    return v;
}

// A surface of vertexCount vertices over frameCount frames, vertex v of frame f stored at
// (f * 1000 + v, -v, f), with one triangle per three vertices.
inline md3::SSurface NumberedSurface(const std::string& name, int vertexCount, int frameCount)
{
    md3::SSurface surface;
    surface.name = name;
    for (int f = 0; f < frameCount; ++f) {
        std::vector<md3::SVertex> frame;
        for (int v = 0; v < vertexCount; ++v)
            frame.push_back(Vertex(static_cast<std::int16_t>(f * 1000 + v), static_cast<std::int16_t>(-v),
                                   static_cast<std::int16_t>(f)));
        surface.frames.push_back(frame);
    }
    for (int v = 0; v < vertexCount; ++v)
        surface.texCoords.push_back({v * 0.5f, -v * 0.25f});
    for (int v = 0; v + 2 < vertexCount; v += 3)
        surface.triangles.push_back({v, v + 1, v + 2});
    return surface;
}

// 25 animations, entry i starting at frame 10 * i, except that entry 6 (the first torso
// animation) starts at 90 and entry 13 (the first legs one) at 153.
inline std::vector<md3::SAnimation> TwentyFiveAnimations()
{
    std::vector<md3::SAnimation> animations;
    for (int i = 0; i < 25; ++i)
        animations.push_back({10 * i, i + 1, i % 3, 15 + i, ""});
    animations[6].firstFrame = 90;
    animations[13].firstFrame = 153;
    return animations;
}

inline std::string AnimationText(const std::vector<md3::SAnimation>& animations)
{
    md3::SAnimationConfig config;
    config.animations = animations;
    return md3::WriteAnimationConfig(config);
}

// The little-endian int32 at offset at of bytes.
inline std::int32_t ReadInt32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + k]);
    return static_cast<std::int32_t>(value);
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace test
