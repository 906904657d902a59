/*
 * Describes a cube as an MD3 model and supplies the settings for a three-part character made of
 * such cubes. MakeBox lays out triangles and texture coordinates once, then computes vertices and
 * tags for each frame in world space and converts them with the writer's helpers. The face and
 * corner loops must run in the same order in both stages, because a vertex is known only by its
 * position in the list.
 */
#include "model/BoxModel.h"

#include <algorithm>

namespace md3 {

namespace {

struct SFace
{
    SVec3 normal, u, v; // u x v = normal, so corners in (-u,-v) (+u,-v) (+u,+v) (-u,+v) order wind outward
};

constexpr SFace kFaces[] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

SVec3 Combine(const SVec3& a, float sa, const SVec3& b, float sb, const SVec3& c, float sc)
{
    return {a.x * sa + b.x * sb + c.x * sc, a.y * sa + b.y * sb + c.y * sc, a.z * sa + b.z * sb + c.z * sc};
}

} // namespace

SModel MakeBox(const SBoxOptions& options)
{
    const float h = options.size / 2.0f;
    // Zero or negative frame counts still give one frame, so the surface has vertices for its
    // triangles to index.
    const int frames = std::max(options.frames, 1);
    static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

    SSurface surface;
    surface.name = "box";
    if (!options.shader.empty())
        surface.shaders.push_back(options.shader);
    for (int face = 0; face < 6; ++face) {
        // Each face owns four consecutive vertices, so face 2 starts at 8 and its triangles are 8,
        // 9, 10 and 8, 10, 11.
        const std::int32_t base = face * 4;
        surface.triangles.push_back({base, base + 1, base + 2});
        surface.triangles.push_back({base, base + 2, base + 3});
        // The image's first row is at t = 0, so the face's top edge (+v) takes it.
        for (const auto& c : corners)
            surface.texCoords.push_back({(c[0] + 1) / 2, (1 - c[1]) / 2});
    }

    SModel model;
    model.name = options.name;
    model.frameCount = frames;
    for (int f = 0; f < frames; ++f) {
        const float lift = f * options.liftPerFrame;
        std::vector<SVertex> vertices;
        for (const SFace& face : kFaces)
            for (const auto& c : corners) {
                // Starts at the face centre and moves half an edge along u and v. For size 1,
                // corner (-1, -1) of the +x face is (0.5, -0.5, 0.5).
                SVec3 p = Combine(face.normal, h, face.u, c[0] * h, face.v, c[1] * h);
                p.y += lift;
                vertices.push_back(VertexFromWorld(p, face.normal));
            }
        surface.frames.push_back(std::move(vertices));

        std::vector<STag> tags;
        for (const std::string& name : options.tags) {
            const SVec3 at = name == "tag_weapon" ? SVec3{h, lift, 0} : SVec3{0, h + lift, 0};
            tags.push_back(TagFromWorld(name, at));
        }
        // A frame gets its entry even when there are no tags, which keeps tags indexed by frame
        // number.
        model.tags.push_back(std::move(tags));
    }
    model.surfaces.push_back(std::move(surface));
    return model;
}

std::vector<SBoxOptions> BoxCharacterParts(const SBoxOptions& common)
{
    const struct
    {
        const char* name;
        float size;
        std::vector<std::string> tags;
    } parts[] = {{"head", 0.5f, {}}, {"upper", 0.8f, {"tag_weapon", "tag_head"}}, {"lower", 1.0f, {"tag_torso"}}};
    std::vector<SBoxOptions> options;
    for (const auto& part : parts) {
        // Frames, lift and shader come from common; its name, size and tags are replaced, so tags
        // set there are lost.
        SBoxOptions box = common;
        box.name = part.name;
        box.size = part.size;
        box.tags = part.tags;
        options.push_back(std::move(box));
    }
    return options;
}

} // namespace md3
