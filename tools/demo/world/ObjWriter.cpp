/*
 * Writes mesh parts as OBJ text and materials as MTL text. ObjText makes one pass over the parts,
 * pooling distinct positions, texture coordinates and normals while the faces go to a separate
 * stream; the pools are then written ahead of the faces that index them. The pools span all parts
 * because OBJ indices count through the whole file, not per group.
 */
#include "ObjWriter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

namespace demo {

namespace {

// Numbers of one kind (positions, texture coordinates or normals), each line written once.
class CIndexedLines
{
public:
    explicit CIndexedLines(const char* keyword) : m_keyword(keyword) {}

    // The 1-based index of the line holding values, adding it when new.
    std::size_t Index(std::initializer_list<double> values)
    {
        // The formatted text is the key, so values that round alike share a line: 0.1 and
        // 0.1000001 both become "0.1".
        std::string line = m_keyword;
        for (double value : values)
            line += " " + FormatNumber(value);
        // An existing entry is left alone and returned with its old index. For a new one, size() +
        // 1 is the place the push_back below gives it.
        const auto [at, added] = m_indices.emplace(line, m_lines.size() + 1);
        if (added)
            m_lines.push_back(line);
        return at->second;
    }

    void Write(std::ostream& out) const
    {
        // In order of insertion, which the indices rely on; the map is sorted by text instead.
        for (const std::string& line : m_lines)
            out << line << "\n";
    }

private:
    std::string m_keyword;
    std::map<std::string, std::size_t> m_indices;
    std::vector<std::string> m_lines;
};

} // namespace

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    const std::string written = text;
    // Negative zero would otherwise get a line of its own beside 0.
    return written == "-0" ? "0" : written;
}

std::string ObjText(const std::vector<SMeshPart>& parts, const std::string& materialLibrary)
{
    CIndexedLines positions("v"), texCoords("vt"), normals("vn");
    std::ostringstream faces;
    for (const SMeshPart& part : parts) {
        faces << "g " << part.name << "\n";
        faces << "usemtl " << part.material << "\n";
        // Starts afresh for each part, whose indices count only its own vertices and must stay
        // below their number.
        std::vector<std::string> corners;
        for (const SVertex& v : part.vertices) {
            const std::size_t p = positions.Index({v.position.x, v.position.y, v.position.z});
            const std::size_t t = texCoords.Index({v.u, v.v});
            const std::size_t n = normals.Index({v.normal.x, v.normal.y, v.normal.z});
            corners.push_back(std::to_string(p) + "/" + std::to_string(t) + "/" + std::to_string(n));
        }
        // Adding 2 to i, rather than subtracting from the unsigned size, keeps an empty list from
        // wrapping round; a leftover of one or two indices is skipped.
        for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3)
            faces << "f " << corners[part.indices[i]] << " " << corners[part.indices[i + 1]] << " "
                  << corners[part.indices[i + 2]] << "\n";
    }
    std::ostringstream out;
    out << "# Made by velmar-demo-world.\n";
    out << "mtllib " << materialLibrary << "\n";
    positions.Write(out);
    texCoords.Write(out);
    normals.Write(out);
    out << faces.str();
    return out.str();
}

std::string MtlText(const std::vector<SMaterial>& materials)
{
    std::ostringstream out;
    out << "# Made by velmar-demo-world.\n";
    for (const SMaterial& material : materials) {
        out << "newmtl " << material.name << "\n";
        out << "Kd 1 1 1\n";
        out << "map_Kd " << material.texture << "\n";
    }
    return out.str();
}

} // namespace demo
