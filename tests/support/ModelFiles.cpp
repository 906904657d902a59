#include "support/ModelFiles.h"

#include "support/TempDir.h"

#include <filesystem>
#include <sstream>

namespace test {

void WriteBoxMesh(const std::string& path, const std::vector<SMeshBox>& boxes, const std::string& texture)
{
    // Corner c takes the positive side of x for bit 0, of y for bit 1 and of z for bit 2.
    // Each face: its normal's number and four corners counter-clockwise seen from outside.
    struct SFace
    {
        int normal;
        int corners[4];
    };
    static const SFace kFaces[6] = {{1, {1, 3, 7, 5}}, {2, {0, 4, 6, 2}}, {3, {2, 6, 7, 3}},
                                    {4, {0, 1, 5, 4}}, {5, {4, 5, 7, 6}}, {6, {0, 2, 3, 1}}};
    static const int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    std::ostringstream obj;
    if (!texture.empty()) {
        const std::filesystem::path library = std::filesystem::path(path).replace_extension(".mtl");
        WriteFile(library, "newmtl skin\nmap_Kd " + texture + "\n");
        obj << "mtllib " << library.filename().string() << "\n";
    }
    obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        << "vn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\nvn 0 0 1\nvn 0 0 -1\n";
    int base = 0;
    for (const SMeshBox& box : boxes) {
        for (int c = 0; c < 8; ++c) {
            const float x = box.centre.x + ((c & 1) ? box.half.x : -box.half.x);
            const float y = box.centre.y + ((c & 2) ? box.half.y : -box.half.y);
            const float z = box.centre.z + ((c & 4) ? box.half.z : -box.half.z);
            obj << "v " << x << " " << y << " " << z << "\n";
        }
        obj << "g " << box.group << "\n";
        if (!texture.empty())
            obj << "usemtl skin\n";
        for (const SFace& face : kFaces)
            for (const auto& triangle : kTriangles) {
                obj << "f";
                for (int corner : triangle)
                    obj << " " << base + face.corners[corner] + 1 << "/" << corner + 1 << "/" << face.normal;
                obj << "\n";
            }
        base += 8;
    }
    WriteFile(path, obj.str());
}

void WriteModelDefinition(const std::string& path, const std::string& mesh, const std::string& elements)
{
    WriteFile(path, "<model file=\"" + mesh + "\">" + elements + "</model>");
}

} // namespace test
