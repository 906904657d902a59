// OBJ meshes and their MTL material libraries, read into a model's mesh parts.
//
// Input: the OBJ text, optionally followed by "\n#mtl\n" and the text of "mesh.mtl" (which the
// OBJ names with "mtllib mesh.mtl"), and by a second "\n#mtl\n" and the bytes of "tex.tga" (which
// the library names with "map_Kd tex.tga").
//
// Checked: every mesh part's arrays cover its vertex count, its index count is a whole number of
// triangles, every index names one of its vertices (a draw would read past the arrays otherwise),
// and every number is finite (the loader reads what is not a finite number as 0).

#include "FuzzSupport.h"

#include "model/Model.h"

#include <cmath>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto pieces = fuzz::Split({reinterpret_cast<const char*>(data), size}, "\n#mtl\n", 3);
    const char* names[] = {"mesh.obj", "mesh.mtl", "tex.tga"};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i < pieces.size())
            fuzz::WriteFile(names[i], pieces[i]);
        else
            fuzz::Remove(names[i]);
    }

    CModel model;
    try {
        model.LoadMesh("mesh.obj");
    } catch (const std::exception&) {
        return 0;
    }
    for (const CModel_Subgroup* part : model.GetSubgroups()) {
        const std::size_t vertices = std::size_t(part->m_vertexCount);
        FUZZ_CHECK(part->m_vertexCount >= 0, "negative vertex count");
        FUZZ_CHECK(part->m_vertices.size() == vertices * 3, "positions do not cover the vertices");
        FUZZ_CHECK(part->m_normals.size() == vertices * 3, "normals do not cover the vertices");
        FUZZ_CHECK(part->m_texCoords.size() == vertices * 2, "texture coordinates do not cover the vertices");
        FUZZ_CHECK(part->m_indices.size() == std::size_t(part->m_indexCount), "index count is not the indices'");
        FUZZ_CHECK(part->m_indexCount % 3 == 0, "indices are not whole triangles");
        for (const std::uint32_t index : part->m_indices)
            FUZZ_CHECK(index < vertices, "index " + std::to_string(index) + " past " + std::to_string(vertices) +
                                             " vertices of part \"" + part->m_name + "\"");
        for (const auto* array : {&part->m_vertices, &part->m_normals, &part->m_texCoords})
            for (const float value : *array)
                FUZZ_CHECK(std::isfinite(value), "a number that is not finite in part \"" + part->m_name + "\"");
        FUZZ_CHECK(model.FindSubgroup(part->m_name) == part, "a part cannot be found by its name");
    }
    return 0;
}
