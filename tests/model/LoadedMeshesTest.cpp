// The OBJ and MD3 loaders were rewritten for speed with their results unchanged. These tests pin
// every array, name, material, tag and console line they give on fixtures made by code, as a
// digest recorded from the loaders before the rewrite (commit e10ad84): a change in any element of
// any array changes its digest. A mismatch prints the digest now given, and the fixture can be
// compared element by element by loading it with a build of that commit.
#include "model/MD3Fixture.h"
#include "model/ModelLoader_OBJ.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// FNV-1a over everything added, each piece preceded by its length so that pieces cannot run together.
class CDigest
{
public:
    void Bytes(const void* data, std::size_t size)
    {
        Add(&size, sizeof size);
        Add(data, size);
    }
    template <class T>
    void Array(const T* data, std::size_t count)
    {
        Bytes(data, data ? count * sizeof(T) : 0);
    }
    void Text(const std::string& text) { Bytes(text.data(), text.size()); }
    void Number(std::int64_t value) { Bytes(&value, sizeof value); }
    std::string Hex() const
    {
        char text[19];
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(m_hash));
        return text;
    }

private:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k)
            m_hash = (m_hash ^ bytes[k]) * 0x100000001b3ull;
    }
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

void AddConsole(CDigest& digest, const std::vector<std::string>& console)
{
    digest.Number(static_cast<std::int64_t>(console.size()));
    for (const std::string& line : console)
        digest.Text(line);
}

struct SFixture
{
    const char* label;
    std::string text;
    const char* digest; // as recorded before the rewrite
    bool inBlock = false; // whether its arrays come in a block of huge pages
};

class LoadedMeshesTest : public test::CMD3Test
{
};

std::string ObjDigest(CModelLoader_OBJ& loader, const std::vector<std::string>& console)
{
    CDigest digest;
    AddConsole(digest, console);
    const std::vector<CObjMaterialEntry>& materials = loader.GetMaterials();
    digest.Number(static_cast<std::int64_t>(materials.size()));
    for (const CObjMaterialEntry& m : materials)
        digest.Text(m.m_name);
    digest.Number(loader.GetSubgroupCount());
    for (int g = 0; g < loader.GetSubgroupCount(); ++g) {
        digest.Text(loader.GetSubgroupName(g));
        std::int64_t material = -1;
        for (std::size_t m = 0; m < materials.size() && material < 0; ++m)
            if (loader.GetSubgroupMaterial(g) && materials[m].m_material == loader.GetSubgroupMaterial(g))
                material = static_cast<std::int64_t>(m);
        digest.Number(material);
        const auto vertices = static_cast<std::size_t>(loader.GetVertexCount(g));
        const auto indices = static_cast<std::size_t>(loader.GetIndexCount(g));
        digest.Array(loader.GetVertices(g), vertices * 3);
        digest.Array(loader.GetTexCoords(g), vertices * 2);
        digest.Array(loader.GetNormals(g), vertices * 3);
        digest.Array(loader.GetIndices(g), indices);
    }
    return digest.Hex();
}

TEST_F(LoadedMeshesTest, ObjMeshesAreTheOnesTheLoaderGaveBeforeItsRewrite)
{
    const std::string library = "newmtl m0\nmap_Kd grid-m0.ozf\nnewmtl m1\nnewmtl m2\nmap_Kd grid-m2.ozf\n"
                                "newmtl m3\nmap_Kd sub\\grid-m3.ozf\n";
    test::WriteFile("grid.mtl", library);
    test::WriteFile("lib.mtl", library);
    const SFixture fixtures[] = {
        {"grid", test::GridObjText(90, 60, 5, true), "0xebedc2362719356d"},
        {"exporter-like", test::ExporterObjText(12, 12), "0xcbbf1d51ebe1f5ad"},
        {"scrambled 1", test::ScrambledObjText(1, 2500), "0x7a04748f17d1ccad"},
        {"scrambled 2", test::ScrambledObjText(2, 2500), "0xad75f59eeeda8645"},
        {"scrambled 3", test::ScrambledObjText(3, 2500), "0x3579794ac88a02e9"},
        // Long enough for lines and line ends cut by the reading blocks.
        {"scrambled 4", test::ScrambledObjText(4, 14000), "0x479c450a2da67a30"},
        // Large enough for its arrays to be made in blocks of huge pages (recorded before they were).
        {"large grid", test::GridObjText(300, 250, 5, true), "0xa5cb0f68a60228c8", true},
    };
    for (const SFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.label);
        std::vector<std::string> console;
        const auto loader = test::WriteAndLoad<CModelLoader_OBJ>("mesh.obj", fixture.text, &console);
        EXPECT_EQ(fixture.digest, ObjDigest(*loader, console));
        BlockArray<float> vertices, texCoords, normals;
        BlockArray<std::uint32_t> indices;
        ASSERT_TRUE(loader->TakeArrays(0, vertices, texCoords, normals, indices));
        EXPECT_EQ(fixture.inBlock, vertices.get_allocator().GetBlock() != nullptr);
        EXPECT_EQ(fixture.inBlock, indices.get_allocator().GetBlock() != nullptr);
    }
}

// The normals of surface s of model as the loader gives them, against the classic decode
// table computed here: the table's sines differ in their last bit between builds by GCC and by
// Clang, so normals are not digested. The number of components off by more than a millionth.
int WrongNormals(const md3::SModel& model, int s, const float* normals)
{
    const md3::SSurface& written = model.surfaces[static_cast<std::size_t>(s)];
    int wrong = 0;
    for (std::size_t f = 0; f < written.frames.size(); ++f)
        for (std::size_t v = 0; v < written.frames[f].size(); ++v) {
            const auto [latitude, longitude] = written.frames[f][v].normal;
            const float a = static_cast<float>(2 * latitude) * 3.14159f / 255.0f;
            const float b = static_cast<float>(2 * longitude) * 3.14159f / 255.0f;
            const float expected[3] = {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
            const float* actual = normals + (f * written.frames[f].size() + v) * 3;
            for (int k = 0; k < 3; ++k)
                wrong += std::fabs(actual[k] - expected[k]) > 1e-6f;
        }
    return wrong;
}

std::string Md3Digest(CModelLoader_MD3& loader, const md3::SModel& model, const std::vector<std::string>& console)
{
    CDigest digest;
    AddConsole(digest, console);
    digest.Number(loader.GetFrameCount());
    digest.Number(loader.GetTagCount());
    for (int k = 0; k < loader.GetFrameCount() * loader.GetTagCount(); ++k) {
        digest.Text(loader.GetTagName(k));
        const CVector3 origin = loader.GetTagOrigin(k);
        digest.Bytes(&origin, sizeof origin);
        digest.Array(loader.GetTagAxes(k), 3);
    }
    digest.Number(loader.GetSubgroupCount());
    std::vector<std::vector<float>> normals;
    for (int s = 0; s < loader.GetSubgroupCount(); ++s) {
        digest.Text(loader.GetSubgroupName(s));
        digest.Number(loader.GetSubgroupMaterial(s) != nullptr);
        const auto all = static_cast<std::size_t>(loader.GetVertexCount(s));
        const auto perFrame = static_cast<std::size_t>(loader.GetFrameVertexCount(s));
        digest.Number(static_cast<std::int64_t>(perFrame));
        digest.Array(loader.GetVertices(s), all * 3);
        digest.Array(loader.GetTexCoords(s), perFrame * 2);
        digest.Array(loader.GetIndices(s), static_cast<std::size_t>(loader.GetIndexCount(s)));
        EXPECT_EQ(0, WrongNormals(model, s, loader.GetNormals(s))) << "surface " << s;
        normals.emplace_back(loader.GetNormals(s), loader.GetNormals(s) + all * 3);
    }
    // What a model takes over: the same arrays, the texture coordinates padded to every frame's vertices.
    for (int s = 0; s < loader.GetSubgroupCount(); ++s) {
        BlockArray<float> vertices, texCoords, taken;
        BlockArray<std::uint32_t> indices;
        EXPECT_TRUE(loader.TakeArrays(s, vertices, texCoords, taken, indices));
        digest.Array(vertices.data(), vertices.size());
        digest.Array(texCoords.data(), texCoords.size());
        digest.Array(indices.data(), indices.size());
        EXPECT_EQ(normals[static_cast<std::size_t>(s)], std::vector<float>(taken.begin(), taken.end())) << "surface " << s;
    }
    return digest.Hex();
}

TEST_F(LoadedMeshesTest, Md3MeshesAreTheOnesTheLoaderGaveBeforeItsRewrite)
{
    const struct
    {
        const char* label;
        md3::SModel model;
        const char* digest; // as recorded before the rewrite
        bool inBlock = false; // whether its arrays come in a block of huge pages
    } fixtures[] = {
        {"one surface, one frame", test::RandomMd3Model(1, 1, 1, 50, 0), "0x25fd6f99f1d5a3eb"},
        {"three surfaces, four frames, tags", test::RandomMd3Model(2, 3, 4, 300, 2), "0x30aead334e5e73e2"},
        {"two surfaces, ten frames of 2,000", test::RandomMd3Model(3, 2, 10, 2000, 3), "0xbda70ffa4bb89852"},
        // Arrays made in a block of huge pages (recorded before they were).
        {"one surface, twenty frames of 5,000", test::RandomMd3Model(4, 1, 20, 5000, 1), "0xc9a28917330ae964", true},
    };
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.label);
        std::vector<std::string> console;
        const auto loader = WriteAndLoadBytes("models/random/mesh.md3", md3::WriteModel(fixture.model), &console);
        ASSERT_NE(nullptr, loader);
        EXPECT_EQ(fixture.inBlock, loader->GetSurface(0)->m_vertices.get_allocator().GetBlock() != nullptr);
        EXPECT_EQ(fixture.digest, Md3Digest(*loader, fixture.model, console));
    }
}

} // namespace
