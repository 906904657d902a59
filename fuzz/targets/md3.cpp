// MD3 meshes: the loader on its own, the mesh parts a model copies from it, and the part a
// character builds from it.
//
// Input: the bytes of "models/m/mesh.md3" (no animation file beside it: the animation target
// reads those).
//
// Checked: each surface's arrays hold its frames of vertices, every index names a vertex of one
// frame, triangles come with frames, tags number frames x tags per frame; a model's copy covers
// its vertex count; a character part keeps one link per tag and every tag record.

#include "FuzzSupport.h"

#include "model/Model.h"
#include "model/ModelLoader_MD3.h"
#include "model/Model_MD3.h"

#include <exception>
#include <memory>
#include <string>

namespace {

// Each input becomes one file that is parsed twice, first by a CModelLoader_MD3 built directly and
// later by CModel::LoadMesh. CheckLoader compares the first loader's counts with its arrays, and
// only then does a CModel_MD3 build a part from that same loader, which CheckPart measures against
// the loader's counts. That order matters, because CheckPart turns those counts into unsigned
// sizes and relies on CheckLoader having ruled out negative ones.
const std::string kFile = "models/m/mesh.md3";

void CheckLoader(CModelLoader_MD3& loader)
{
    const int surfaces = loader.GetSubgroupCount();
    FUZZ_CHECK(surfaces >= 0, "negative surface count");
    for (int i = 0; i < surfaces; ++i) {
        const CMD3Surface* s = loader.GetSurface(i);
        FUZZ_CHECK(s != nullptr, "a counted surface is missing");
        // This comes before the casts below: a negative count turned into std::size_t would become
        // a huge size.
        FUZZ_CHECK(s->m_vertexCount >= 0 && s->m_frameCount >= 0 && s->m_indexCount >= 0, "negative count");
        const std::size_t perFrame = std::size_t(s->m_vertexCount);
        // Widened before multiplying, so large counts do not overflow an int. With 8 vertices and
        // 2 frames, all is 16, so positions and normals hold 48 numbers each, while texture
        // coordinates hold 16 because the frames share them.
        const std::size_t all = perFrame * std::size_t(s->m_frameCount);
        FUZZ_CHECK(s->m_vertices.size() == all * 3, "positions do not hold every frame");
        FUZZ_CHECK(s->m_normals.size() == all * 3, "normals do not hold every frame");
        FUZZ_CHECK(s->m_texCoords.size() == perFrame * 2, "texture coordinates do not cover a frame");
        FUZZ_CHECK(s->m_indices.size() == std::size_t(s->m_indexCount), "index count is not the indices'");
        // With no frames the position array is empty although perFrame may still be positive, so
        // the index check below would pass for triangles that have nothing to draw from.
        FUZZ_CHECK(s->m_indices.empty() || s->m_frameCount > 0, "triangles without any frame");
        for (const std::uint32_t index : s->m_indices)
            FUZZ_CHECK(index < perFrame, "index " + std::to_string(index) + " past a frame of " +
                                             std::to_string(perFrame) + " vertices");
        // The accessors' own counts are used from here on, and this one is held against the array
        // before it sets how far the pointers are read.
        const std::size_t reported = std::size_t(loader.GetVertexCount(i));
        FUZZ_CHECK(reported * 3 <= s->m_vertices.size(), "the vertex count reaches past the positions");
        fuzz::TouchAll(loader.GetVertices(i), reported * 3);
        fuzz::TouchAll(loader.GetNormals(i), reported * 3);
        fuzz::TouchAll(loader.GetTexCoords(i), std::size_t(loader.GetFrameVertexCount(i)) * 2);
        fuzz::TouchAll(loader.GetIndices(i), std::size_t(loader.GetIndexCount(i)));
    }
    // The valid indices are 0 to surfaces - 1, so both neighbours of that range must answer null.
    FUZZ_CHECK(loader.GetSurface(surfaces) == nullptr && loader.GetSurface(-1) == nullptr, "a surface past the list");
    // Records are numbered through all frames: 3 frames of 2 tags give records 0 to 5, and record
    // 6 must be null.
    const long long tags = (long long)loader.GetFrameCount() * loader.GetTagCount();
    FUZZ_CHECK(loader.GetFrameCount() >= 0 && loader.GetTagCount() >= 0, "negative frame or tag count");
    for (long long k = 0; k < tags; ++k) {
        FUZZ_CHECK(loader.GetTagAxes(int(k)) != nullptr, "tag record " + std::to_string(k) + " is missing");
        loader.GetTagName(int(k));
    }
    FUZZ_CHECK(loader.GetTagAxes(int(tags)) == nullptr, "a tag record past the list");
}

void CheckPart(const CMD3Part& part, CModelLoader_MD3& loader)
{
    // A negative tag count stands for no links, and without the clamp it would be cast to a huge
    // size.
    FUZZ_CHECK(part.m_links.size() == std::size_t(std::max(part.m_tagCount, 0)), "not one link per tag");
    FUZZ_CHECK(part.m_linkCount == int(part.m_links.size()), "link count is not the links'");
    FUZZ_CHECK(part.m_tags.size() == std::size_t(loader.GetFrameCount()) * std::size_t(loader.GetTagCount()),
               "the part lost tag records");
    FUZZ_CHECK(part.m_surfaces.size() == std::size_t(loader.GetSubgroupCount()), "the part lost surfaces");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::WriteFile(kFile, {reinterpret_cast<const char*>(data), size});

    // Declared outside the try so that it outlives it. Only the construction is guarded: an
    // exception from the later steps is not taken for a refused file.
    std::unique_ptr<CModelLoader_MD3> loader;
    try {
        loader = std::make_unique<CModelLoader_MD3>(kFile);
    } catch (const std::exception&) {
        return 0;
    }
    CheckLoader(*loader);

    CModel_MD3 character;
    CMD3Part part;
    character.BuildPart(*loader, part, "lower");
    CheckPart(part, *loader);
    CMD3Part child;
    // The tag names are fixed while the file's tags come from the input, so a name may match
    // nothing. The first call links no part at all, the second an empty one.
    character.LinkTag(part, nullptr, "tag_weapon");
    character.LinkTag(part, &child, "tag_torso");

    CModel model;
    // The file has not changed since the loader accepted it, so a failure here is no longer an
    // ordinary refusal.
    FUZZ_CHECK(model.LoadMesh(kFile) == 0, "a mesh the loader read once could not be loaded again");
    for (const CModel_Subgroup* copy : model.GetSubgroups()) {
        // The copy is held to its own vertex count, not to the loader's surface. A negative count
        // would become a huge size and fail the comparison below.
        const std::size_t vertices = std::size_t(copy->m_vertexCount);
        FUZZ_CHECK(copy->m_vertices.size() == vertices * 3 && copy->m_normals.size() == vertices * 3 &&
                       copy->m_texCoords.size() == vertices * 2,
                   "a model's copy does not cover its vertices");
        FUZZ_CHECK(copy->m_indices.size() == std::size_t(copy->m_indexCount), "index count is not the indices'");
        for (const std::uint32_t index : copy->m_indices)
            FUZZ_CHECK(index < vertices, "a model's copy names a vertex it lacks");
    }
    return 0;
}
