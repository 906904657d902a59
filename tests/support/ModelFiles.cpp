/*
 * Builds model data for tests: box meshes and model definitions written to disk, OBJ texts
 * returned as strings, and MD3 models returned as structures. The random kinds take their values
 * from a CFixtureRandom started with the caller's seed, so the number and order of draws belong to
 * the result: adding, dropping or moving one changes what is drawn after it. OBJ numbers count
 * from 1 through the whole file, so writers of several boxes or patches carry a running base.
 */
#include "support/ModelFiles.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>

namespace test {

void WriteBoxMesh(const std::string& path, const std::vector<SMeshBox>& boxes, const std::string& texture)
{
    // Corner c takes the positive side of x for bit 0, of y for bit 1 and of z for bit 2.
    // Each face: its normal's number and four corners counter-clockwise seen from outside.
    struct SFace
    {
        // Counts from 1, matching the order of the "vn" lines written below.
        int normal;
        int corners[4];
    };
    // Face 1 looks along +x: corners 1, 3, 7, 5 have bit 0 set, and going from 1 to 3 (+y) and on
    // to 7 (+z) turns counter-clockwise around +x. Reordering a row can turn its face inwards.
    static const SFace kFaces[6] = {{1, {1, 3, 7, 5}}, {2, {0, 4, 6, 2}}, {3, {2, 6, 7, 3}},
                                    {4, {0, 1, 5, 4}}, {5, {4, 5, 7, 6}}, {6, {0, 2, 3, 1}}};
    // Places within SFace::corners, not corner numbers. Both triangles share the diagonal from
    // place 0 to place 2 and keep the face's winding.
    static const int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    std::ostringstream obj;
    if (!texture.empty()) {
        // For "a/box.obj" the library is "a/box.mtl", but the mesh names it as "box.mtl", relative
        // to its own folder.
        const std::filesystem::path library = std::filesystem::path(path).replace_extension(".mtl");
        WriteFile(library, "newmtl skin\nmap_Kd " + texture + "\n");
        obj << "mtllib " << library.filename().string() << "\n";
    }
    // The boxes share these four texture coordinates and six normals, so only the position numbers
    // move on with base.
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
                // Position, texture coordinate and normal numbers count from 1. For the second box
                // base is 8, so the first corner of face 1 is 8 + 1 + 1 = 10 and is written
                // "10/1/1".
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
    // Both texts go in unescaped, so the caller must pass a mesh name that fits inside a quoted
    // attribute and elements that are well-formed.
    WriteFile(path, "<model file=\"" + mesh + "\">" + elements + "</model>");
}

} // namespace test

namespace test {

namespace {

// A small linear congruential generator: fixtures must be the same on every machine and library.
class CFixtureRandom
{
public:
    explicit CFixtureRandom(std::uint32_t seed) : m_state(seed) {}
    // 0 .. range - 1.
    std::uint32_t Below(std::uint32_t range)
    {
        // Unsigned arithmetic wraps modulo 2^32, which gives the same sequence on each platform.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so the upper 28 are scaled to the range
        // instead of taking a remainder. The quotient stays below range: upper bits of 2^27 with
        // range 10 give 5. The product needs up to 60 bits, hence the 64-bit type.
        return static_cast<std::uint32_t>((std::uint64_t(m_state >> 4) * range) >> 28);
    }
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }

private:
    std::uint32_t m_state;
};

std::string Fixed(double value, int decimals)
{
    // The longest text asked for here is a value of -1000000 with 25 decimals, 34 characters,
    // which leaves room to spare.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A coordinate in one of the notations files hold, now and then one the loader reads as 0.
std::string RandomNumber(CFixtureRandom& random)
{
    const double numerator = double(random.Below(2000001)) - 1000000.0;
    // The divisor is a power of two from 1 to 2^19, so the quotient is exact in a double and
    // magnitudes range from a million down to tiny fractions.
    const double value = numerator / double(1u << random.Below(20));
    char text[64];
    switch (random.Below(14)) {
    case 0:
        return std::to_string(int(random.Below(200)) - 100);
    case 1:
        // Seventeen significant digits are enough to identify a double exactly.
        std::snprintf(text, sizeof text, "%.17g", value);
        return text;
    case 2:
        std::snprintf(text, sizeof text, "%e", value);
        return text;
    case 3:
        return "+" + Fixed(std::fabs(value), 3);
    case 4:
        return Fixed(value, 22 + int(random.Below(4)));
    case 5: {
        // Mixes valid short forms (".5", "5."), values outside the range of float ("1e40") and
        // malformed text ("1.2.3", "--1").
        static const char* const kOdd[] = {"-0", ".5", "5.", "-.25", "1e40", "nan", "inf", "0x1p3", "--1", "1.2.3",
                                           "abc", "-", "+", "1,5", "12345678901234567890123", "0.000000000000000000001"};
        return kOdd[random.Below(std::size(kOdd))];
    }
    // Eight of the fourteen draws land here, so plain decimals with 0 to 8 places are the
    // commonest form.
    default:
        return Fixed(value, int(random.Below(9)));
    }
}

} // namespace

std::string GridObjText(int columns, int rows, int groups, bool materials)
{
    std::string text = materials ? "mtllib grid.mtl\n" : "";
    // A row of cells has one more grid point than it has cells.
    const int points = columns + 1;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const double height = std::sin(c * 0.37) * std::cos(r * 0.23) * 2.5;
            text += "v " + Fixed(c * 0.5, 5) + " " + Fixed(height, 5) + " " + Fixed(r * -0.5, 5) + "\n";
            text += "vt " + Fixed(double(c) / columns, 5) + " " + Fixed(double(r) / rows, 5) + "\n";
            // The normal leans in waves of its own and is not the exact slope of the height;
            // dividing by length makes it a unit vector, with y above zero.
            const double nx = -std::cos(c * 0.37) * 0.3, nz = std::sin(r * 0.23) * 0.3;
            const double length = std::sqrt(nx * nx + 1 + nz * nz);
            text += "vn " + Fixed(nx / length, 5) + " " + Fixed(1 / length, 5) + " " + Fixed(nz / length, 5) + "\n";
        }
    for (int r = 0; r < rows; ++r) {
        // A band starts where the row's band number differs from the row before; -1 makes row 0
        // start one. With 10 rows and 3 groups, bands start at rows 0, 4 and 7. With more groups
        // than rows, some band numbers are skipped.
        if (r * groups / rows != (r == 0 ? -1 : (r - 1) * groups / rows)) {
            const int band = r * groups / rows;
            text += "g band" + std::to_string(band) + "\n";
            if (materials)
                text += "usemtl m" + std::to_string(band % 4) + "\n";
        }
        for (int c = 0; c < columns; ++c) {
            // The four points of a cell: a and b on row r, d and e on the next. With 2 columns a
            // row has 3 points, so the cell at r = 1, c = 0 has a = 4, b = 5, d = 7, e = 8.
            const int a = r * points + c + 1, b = a + 1, d = a + points, e = d + 1;
            auto corner = [](int k) { return std::to_string(k) + "/" + std::to_string(k) + "/" + std::to_string(k); };
            text += "f " + corner(a) + " " + corner(d) + " " + corner(b) + "\n";
            text += "f " + corner(b) + " " + corner(d) + " " + corner(e) + "\n";
        }
    }
    return text;
}

std::string ExporterObjText(int objects, int side)
{
    std::string text = "# exported\nmtllib lib.mtl\n";
    int base = 0;
    for (int o = 0; o < objects; ++o) {
        text += "o patch" + std::to_string(o) + "\n";
        const int points = side + 1;
        // k runs over the grid points row by row: with side 4 there are 5 points a row, so k = 7
        // is column 2 of row 1.
        for (int k = 0; k < points * points; ++k)
            text += "v " + Fixed(o * 3.0 + (k % points) * 0.25, 6) + " " + Fixed(std::sin(k * 0.1 + o), 6) + " " +
                    Fixed((k / points) * -0.25, 6) + "\n";
        for (int k = 0; k < points * points; ++k)
            text += "vt " + Fixed(double(k % points) / side, 6) + " " + Fixed(double(k / points) / side, 6) + "\n";
        for (int k = 0; k < points * points; ++k)
            text += "vn " + Fixed(std::sin(k * 0.3), 4) + " " + Fixed(std::cos(k * 0.3), 4) + " 0.0000\n";
        text += "g patch" + std::to_string(o) + "\nusemtl m" + std::to_string(o % 4) + "\ns 1\n";
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                // With side 2 a patch has 9 points, so the second patch has base 9 and its first
                // cell uses a = 10, b = 11, d = 13, e = 14.
                const int a = base + r * points + c + 1, b = a + 1, d = a + points, e = d + 1;
                auto corner = [](int k) { return std::to_string(k) + "/" + std::to_string(k) + "/" + std::to_string(k); };
                // One four-cornered face a cell, walked around its edge; the order a, d, b, e
                // would cross itself.
                text += "f " + corner(a) + " " + corner(d) + " " + corner(e) + " " + corner(b) + "\n";
            }
        base += points * points;
    }
    return text;
}

std::string ScrambledObjText(std::uint32_t seed, int lines)
{
    CFixtureRandom random(seed);
    // Repeated entries act as weights: LF ends three lines in five, CR LF and CR one in five each.
    static const char* const kEnds[] = {"\n", "\n", "\n", "\r\n", "\r"};
    static const char* const kBlanks[] = {" ", " ", " ", "\t", "  ", " \v"};
    int counts[3] = {0, 0, 0}; // v, vt, vn so far, so that most indices name something
    std::string text;
    // At most one draw a statement: the order in which the operands of + are evaluated is the
    // compiler's choice, and the text must be the same whichever compiler builds it.
    auto blank = [&] { return std::string(kBlanks[random.Below(std::size(kBlanks))]); };
    // Five of the 64 draws give a bad or doubtful index: zero, before the first entry, past the
    // entries so far, too large, or a letter. Two count back from the end and the other 57 are
    // absolute. std::max keeps the range above 0, so an empty list yields 1 or -1, which names
    // nothing yet.
    auto index = [&](int list) -> std::string {
        const int count = counts[list];
        switch (random.Below(64)) {
        case 0:
            return "0";
        case 1:
            return "-" + std::to_string(count + 1 + int(random.Below(3)));
        case 2:
            return std::to_string(count + 1 + int(random.Below(20)));
        case 3:
            return random.OneIn(2) ? "4294967295" : "99999999999999999999";
        case 4:
            return "x";
        case 5:
        case 6:
            return "-" + std::to_string(1 + int(random.Below(std::uint32_t(std::max(count, 1)))));
        default:
            return std::to_string(1 + int(random.Below(std::uint32_t(std::max(count, 1)))));
        }
    };
    for (int l = 0; l < lines; ++l) {
        if (random.OneIn(3))
            text += blank();
        // Out of 40 draws, 9 give positions, 5 texture coordinates, 5 normals, 14 faces, and the
        // rest other lines. A kind of 39 matches no branch and leaves an empty or blank line.
        const std::uint32_t kind = random.Below(40);
        if (kind < 9) {
            text += "v";
            const int n = random.OneIn(12) ? int(random.Below(5)) : 3;
            // Blanks, then one number: most such lines are short of numbers (damaged on purpose).
            for (int k = 0; k < n; ++k)
                text += blank();
            text += RandomNumber(random);
            // Counts the lines written, whether or not their numbers are usable, so an index
            // within the count can still name a damaged entry.
            ++counts[0];
        } else if (kind < 14) {
            text += "vt";
            const int n = random.OneIn(12) ? int(random.Below(4)) : 2;
            // Blanks, then one number: most such lines are short of numbers (damaged on purpose).
            for (int k = 0; k < n; ++k)
                text += blank();
            text += RandomNumber(random);
            ++counts[1];
        } else if (kind < 19) {
            text += "vn";
            const int n = random.OneIn(12) ? int(random.Below(5)) : 3;
            // Blanks, then one number: most such lines are short of numbers (damaged on purpose).
            for (int k = 0; k < n; ++k)
                text += blank();
            text += RandomNumber(random);
            ++counts[2];
        } else if (kind < 33) {
            text += "f";
            const int corners = random.OneIn(8) ? int(random.Below(6)) : 3;
            // Layout 0 is a bare position; 1 adds a texture coordinate, 2 a normal, 3 both, 4 a
            // surplus fourth field, and 5 is broken. Forms 6 and 7 come only from the one-in-ten
            // redraw and act like 3.
            const std::uint32_t layout = random.Below(6); // mostly one layout a face, as files have
            for (int c = 0; c < corners; ++c) {
                const std::uint32_t form = random.OneIn(10) ? random.Below(8) : layout;
                // Drawn before the form is looked at, even where form 5 then replaces it, so the
                // sequence of draws depends on this place.
                std::string corner = index(0);
                if (form == 1) {
                    corner += "/" + index(1);
                } else if (form == 2) {
                    corner += "//" + index(2);
                } else if (form == 3 || form == 4 || form >= 6) {
                    corner += "/" + index(1);
                    corner += "/" + index(2);
                    if (form == 4)
                        corner += "/1";
                } else if (form == 5) {
                    if (random.OneIn(2))
                        corner = "/1/1";
                    else
                        corner += "/";
                }
                text += blank() + corner;
            }
            if (random.OneIn(20))
                text += blank();
        } else if (kind < 35) {
            text += "g";
            if (!random.OneIn(6)) {
                text += blank();
                text += "part" + std::to_string(random.Below(5));
            }
        } else if (kind < 37) {
            text += "usemtl";
            if (!random.OneIn(5)) {
                text += blank();
                text += "m" + std::to_string(random.Below(6));
            }
        } else if (kind == 37) {
            text += random.OneIn(3) ? "mtllib" : "mtllib lib.mtl";
        } else if (kind == 38) {
            // "fo" and "vx" begin like the face and position keywords but are different words,
            // which tests that whole keywords are compared.
            static const char* const kOther[] = {"# a comment f 1 2 3", "s off", "o thing", "vp 1 2", "l 1 2",
                                                 "fo 1 2 3", "vx 1", "\xff\x01junk"};
            text += kOther[random.Below(std::size(kOther))];
        }
        // The end is drawn per line, so one text can mix all three. A "\r" followed by an empty
        // line ended with "\n" reads as a single CR LF.
        text += kEnds[random.Below(std::size(kEnds))];
    }
    return text;
}

md3::SModel RandomMd3Model(std::uint32_t seed, int surfaces, int frames, int vertices, int tags)
{
    CFixtureRandom random(seed);
    // 0 .. 65535 shifted down by 32768 covers the whole int16 range, both ends included.
    auto coordinate = [&] { return std::int16_t(int(random.Below(65536)) - 32768); };
    md3::SModel model;
    model.name = "random" + std::to_string(seed);
    for (int s = 0; s < surfaces; ++s) {
        md3::SSurface surface;
        surface.name = "surface" + std::to_string(s);
        surface.shaders = {"skin" + std::to_string(s) + ".ozf", "other.ozf"};
        for (int f = 0; f < frames; ++f) {
            std::vector<md3::SVertex> frame(static_cast<std::size_t>(vertices));
            for (md3::SVertex& v : frame) {
                v.x = coordinate();
                v.y = coordinate();
                v.z = coordinate();
                // Two draws may share this statement because a braced list is evaluated from left
                // to right, unlike the operands of +. The lists below rely on the same rule.
                v.normal = {std::uint8_t(random.Below(256)), std::uint8_t(random.Below(256))};
            }
            surface.frames.push_back(std::move(frame));
        }
        // The first coordinate runs from -1 to just under 3, so it also leaves the 0 .. 1 range;
        // the second stays within about 0 .. 1.
        for (int v = 0; v < vertices; ++v)
            surface.texCoords.push_back({float(random.Below(4096)) / 1024.0f - 1.0f, float(random.Below(100001)) * 1e-5f});
        // There are as many triangles as vertices. Corners are drawn independently, so a triangle
        // may name one vertex twice. With no vertices the loop is skipped and Below is not asked
        // for an empty range.
        for (int t = 0; t < vertices; ++t)
            surface.triangles.push_back({int(random.Below(std::uint32_t(vertices))), int(random.Below(std::uint32_t(vertices))),
                                         int(random.Below(std::uint32_t(vertices)))});
        model.surfaces.push_back(std::move(surface));
    }
    for (int f = 0; f < frames; ++f) {
        std::vector<md3::STag> frameTags;
        // Only x is random: y is the frame number and z is -0.5 per tag, so tag 2 of frame 3 is
        // given y = 3 and z = -1.
        for (int t = 0; t < tags; ++t)
            frameTags.push_back(md3::TagFromWorld("tag_" + std::to_string(t),
                                                  {float(random.Below(1000)) * 0.01f, float(f), float(t) * -0.5f}));
        model.tags.push_back(std::move(frameTags));
    }
    return model;
}

} // namespace test
