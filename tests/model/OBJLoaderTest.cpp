/*
 * Feeds OBJ mesh text and MTL material libraries to CModelLoader_OBJ and compares the groups,
 * materials and console lines that come out with expected ones. A typical test builds its text in
 * code, loads it through the fixture, which has the file system and log running, and copies a
 * group's arrays out with ReadGroup, which also checks rules that hold for any group. The larger
 * tests generate their input from a fixed starting state, so a failure repeats, and work out the
 * expected result by another route: a linear scan or std::from_chars. Warnings can carry line
 * numbers and repeat counts, so adding or removing a line in a test's text changes the messages it
 * must expect.
 */
#include "model/ModelLoader_OBJ.h"
#include "support/LoadingFixture.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

using test::Console;
using test::HasLine;

// Matches a part of a line, where HasLine is given the full text. That suits checks that a word
// such as "WARNING" is nowhere in the output, since one hit in any line is enough; an empty list
// gives false.
bool HasLineContaining(const std::vector<std::string>& lines, const std::string& wanted)
{
    for (const std::string& line : lines)
        if (line.find(wanted) != std::string::npos)
            return true;
    return false;
}

// A texture cannot be made without a window, but a font is a material that loads (empty)
// without one: its name in a library gives a material that is not null, and the manager then
// knows it by exactly the name the loader asked for.
CMaterial* MaterialNamed(const std::string& name)
{
    // The cast gives null both when nothing is found and when the resource is not a material. A
    // test should first assert that the result is not null, or a later comparison with a group's
    // material could pass as null equal to null.
    return dynamic_cast<CMaterial*>(CMaterialManager::Get().FindResource(name));
}

// GoogleTest builds a new fixture object for each test, so m_loading starts afresh every time and
// outlives the loaders held in a test body's local variables.
class OBJLoaderTest : public ::testing::Test
{
protected:
    // Writes name with text and loads it; the console lines of the load go to console.
    std::unique_ptr<CModelLoader_OBJ> Load(const std::string& name, const std::string& text,
                                           std::vector<std::string>* console = nullptr)
    {
        return test::WriteAndLoad<CModelLoader_OBJ>(name, text, console);
    }

    test::CLoadingScope m_loading;
};

// A copy of one group's arrays, so that tests can compare whole vectors. Entry k of vertices and
// normals is three floats from k * 3, entry k of texCoords two floats from k * 2, and three
// indices make a triangle.
struct SGroup
{
    std::string name;
    std::vector<float> vertices, texCoords, normals;
    std::vector<std::uint32_t> indices;
};

// Group g's arrays read in full (under AddressSanitizer a short array is caught here), after
// checking that every index names one of its vertices.
SGroup ReadGroup(CModelLoader_OBJ& loader, int g)
{
    SGroup out;
    out.name = loader.GetSubgroupName(g);
    const int vertexCount = loader.GetVertexCount(g);
    const int indexCount = loader.GetIndexCount(g);
    // The checks here are EXPECT and not ASSERT, because a fatal assertion returns without a value
    // and so does not compile in a function that returns one.
    EXPECT_GE(vertexCount, 0);
    EXPECT_EQ(0, indexCount % 3) << "group " << g;
    const float* v = loader.GetVertices(g);
    const float* t = loader.GetTexCoords(g);
    const float* n = loader.GetNormals(g);
    const std::uint32_t* i = loader.GetIndices(g);
    // The pointers must not be null even for a group without any corners, such as the third one in
    // the "g" line test, where both counts are 0.
    EXPECT_TRUE(v && t && n && i);
    // The loader gives only a corner count, so the lengths follow from it: 6 corners are 18
    // position floats, 12 texture floats and 18 normal floats.
    out.vertices.assign(v, v + vertexCount * 3);
    out.texCoords.assign(t, t + vertexCount * 2);
    out.normals.assign(n, n + vertexCount * 3);
    out.indices.assign(i, i + indexCount);
    // Indices count within their own group, so the limit is this group's vertex count and not the
    // number of "v" lines in the file.
    for (std::uint32_t index : out.indices)
        EXPECT_LT(index, static_cast<std::uint32_t>(vertexCount)) << "group " << g;
    return out;
}

// Keeps the loader's order, which the tests expect to be the order in which the groups open in the
// file.
std::vector<SGroup> ReadGroups(CModelLoader_OBJ& loader)
{
    std::vector<SGroup> groups;
    for (int g = 0; g < loader.GetSubgroupCount(); ++g)
        groups.push_back(ReadGroup(loader, g));
    return groups;
}

const char* const kQuad = "v 0 0 0\n"
                          "v 1 0 0\n"
                          "v 1 1 0\n"
                          "v 0 1 0\n"
                          "vt 0 0\n"
                          "vt 1 0.25\n"
                          "vt 1 1\n"
                          "vt 0.5 0.5\n"
                          "vn 0 0 1\n"
                          "vn 0 1 0\n";

TEST_F(OBJLoaderTest, CornersAreSharedOnlyWhenPositionTexCoordAndNormalAllMatchWhateverTheLineEnds)
{
    const std::vector<std::string> lines = {
        "# two triangles of a quad sharing an edge, and a third reusing position 1 with another texcoord",
        "v 0 0 0", "v 1 0 0", "v 1 1 0", "v 0 1 0",
        "vt 0 0", "vt 1 0.25", "vt 1 1", "vt 0.5 0.5",
        "vn 0 0 1", "vn 0 1 0",
        "",
        "g quad",
        "f 1/1/1 2/2/1 3/3/1",
        "f 1/1/1 3/3/1 4/4/1",
        "f 1/4/1 2/2/1 4/4/2",
        "usemtl none", // only to have a warning that names its line
    };
    for (const test::SLineEnding& e : test::kLineEndings) {
        SCOPED_TRACE(e.label);
        std::vector<std::string> console;
        const auto loader = Load("quad.obj", test::JoinLines(lines, e), &console);
        // The whole console output is compared, so an extra warning fails the test as well. The
        // line number 17 shows that a line ending of two characters is counted once.
        EXPECT_EQ((std::vector<std::string>{"Loading quad.obj", "WARNING: quad.obj: \"usemtl\" names no material of the "
                                                                "libraries, so the group keeps its texture (line 17)"}),
                  console);
        ASSERT_EQ(1, loader->GetSubgroupCount());
        const SGroup g = ReadGroup(*loader, 0);
        EXPECT_EQ("quad", g.name);
        // Corners in first-seen order: 1/1/1, 2/2/1, 3/3/1, 4/4/1, 1/4/1, 4/4/2.
        EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 1, 5}), g.indices);
        // Six corners come from four positions: position 1 is stored twice, as corners 0 and 4,
        // since its texture coordinate differs, and position 4 twice, as corners 3 and 5, since
        // both its texture coordinate and normal differ.
        EXPECT_EQ((std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}), g.vertices);
        // v is flipped: 0.25 in the file is 0.75 in the arrays.
        EXPECT_EQ((std::vector<float>{0, 1, 1, 0.75f, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}), g.texCoords);
        EXPECT_EQ((std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0}), g.normals);
    }
}

// The de-duplication must give exactly what a linear scan over the group's corners gives, also
// once the group holds thousands of corners.
// Each position gets up to 20 distinct corners, more than the loader chains by position, and
// in the second layout half the positions are defined only in the middle of the first group,
// so corners naming them are found first as forward references and then as defined ones.
TEST_F(OBJLoaderTest, LargeGroupsMatchALinearScanOfTheirCorners)
{
    // The second pass holds positions 31 to 60 back until face 2000 of the first group. The faces
    // before that point name them as forward references, and the result must be the same as in the
    // first pass.
    for (const bool positionsInTheMiddle : {false, true}) {
        SCOPED_TRACE(positionsInTheMiddle ? "half the positions in the middle of the first group" : "positions first");
        std::string text;
        auto position = [](int k) { return "v " + std::to_string(k) + " " + std::to_string(-k) + " 0.5\n"; };
        for (int k = 1; k <= 60; ++k) {
            if (!positionsInTheMiddle || k <= 30)
                text += position(k);
            // Each element carries its own number as a value: position k has x = k, texture
            // coordinate k has u = 0.k and normal k has z = k. The checks at the end can therefore
            // tell which element a corner was given.
            text += "vt 0." + std::to_string(k) + " 0\nvn 0 0 " + std::to_string(k) + "\n";
        }
        // A fixed start makes the same file on every run. The shift drops the low bits, which
        // repeat after short periods in a generator of this kind, and the + 1 gives numbers from 1
        // to range, as OBJ indices start at 1.
        std::uint32_t state = 12345;
        auto next = [&](std::uint32_t range) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % range + 1;
        };
        // For each group, the corners in the order they are written, as position, texture
        // coordinate and normal numbers. The expected arrays are worked out from this list alone.
        std::vector<std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>> faces(2);
        for (auto& group : faces) {
            text += "g part\n";
            for (int f = 0; f < 4000; ++f) {
                // The address comparison picks the first group only. Writing the positions twice
                // would add elements 61 to 90, which no face names.
                if (positionsInTheMiddle && &group == &faces[0] && f == 2000)
                    for (int k = 31; k <= 60; ++k)
                        text += position(k);
                text += "f";
                for (int c = 0; c < 3; ++c) {
                    // Few texcoords and normals, so that corners repeat often.
                    const auto corner = std::make_tuple(next(60), next(5), next(4));
                    // Each group writes 12000 corners but draws them from 60 * 5 * 4 = 1200
                    // combinations, so lookups that find an existing corner far outnumber those
                    // that add one.
                    group.push_back(corner);
                    text += " " + std::to_string(std::get<0>(corner)) + "/" + std::to_string(std::get<1>(corner)) +
                            "/" + std::to_string(std::get<2>(corner));
                }
                text += "\n";
            }
        }
        const auto loader = Load("big.obj", text);
        ASSERT_EQ(2, loader->GetSubgroupCount());
        for (int g = 0; g < 2; ++g) {
            SCOPED_TRACE(g);
            // The reference result: a corner gets the place where it was first seen in this group.
            // Corners A, B, A, C give the indices 0, 1, 0, 2. The list starts empty for each
            // group, since corners are not shared between groups.
            std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> corners;
            std::vector<std::uint32_t> indices;
            for (const auto& corner : faces[static_cast<std::size_t>(g)]) {
                std::size_t k = 0;
                while (k < corners.size() && corners[k] != corner)
                    ++k;
                if (k == corners.size())
                    corners.push_back(corner);
                indices.push_back(static_cast<std::uint32_t>(k));
            }
            const SGroup read = ReadGroup(*loader, g);
            // This has to stop the test on failure, because the loop below reads the loader's
            // arrays at places taken from the reference list.
            ASSERT_EQ(corners.size() * 3, read.vertices.size());
            EXPECT_EQ(indices, read.indices);
            for (std::size_t k = 0; k < corners.size(); ++k) {
                const auto [p, t, n] = corners[k];
                // One value is enough to identify each element: x is the position's number, u is
                // 0.t and the normal's z is its number. Corner 20/3/2 must read back as 20, 0.3
                // and 2.
                ASSERT_EQ(float(p), read.vertices[k * 3]) << k;
                ASSERT_EQ(std::stof("0." + std::to_string(t)), read.texCoords[k * 2]) << k;
                ASSERT_EQ(float(n), read.normals[k * 3 + 2]) << k;
            }
        }
    }
}

// Coordinates are read to exactly the float std::from_chars gives (the loader takes a quicker
// way for plain decimals), whatever their length, and what from_chars refuses reads as 0.
TEST_F(OBJLoaderTest, CoordinatesReadAsFromCharsReadsThem)
{
    // Hand-picked edges. 16777217 is 2^24 + 1, which a float cannot hold: it lies halfway between
    // 16777216 and 16777218 and rounds to the first, so a reader that rounds carelessly shows up
    // here. Others lie near the largest and smallest floats, or are malformed, such as "1.2.3" and
    // "--1".
    std::vector<std::string> numbers = {
        "0", "-0", "-0.000", "1", "0.1", "-0.1", "3.14159", "16777216", "16777217", "16777219", "-16777217",
        "9007199254740991", "9007199254740993", "0.30000001192092896", "1.00000005960464477539",
        "0.000000000000000000001", "0.0000000000000000000001", "123456789012.5", "3.4028234663852886e38",
        "3.4028235e38", "3.5e38", "1e-46", "1e-40", "1.17549435e-38", "000001.5000000", ".5", "5.", "-.5", "+2.5",
        "+-1", "1e5", "1E5", "0x10", "inf", "nan", "1.2.3", "--1", "-", "1,5", "12345678901234567890123",
    };
    // The same kind of generator as in the large-group test, but here the results run from 0 to
    // range - 1.
    std::uint32_t state = 99;
    auto next = [&](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (int i = 0; i < 6000; ++i) {
        std::string digits;
        const std::uint32_t length = 1 + next(19);
        for (std::uint32_t d = 0; d < length; ++d)
            digits += static_cast<char>('0' + next(10));
        // The point may fall anywhere, both ends included. The digits 12345 become "0.12345" for
        // point 0, "12.345" for point 2 and "12345" without a point for point 5.
        const std::uint32_t point = next(length + 1);
        std::string number = (next(2) ? "-" : "") + digits.substr(0, point);
        if (point < length)
            number += (point == 0 ? "0." : ".") + digits.substr(point);
        numbers.push_back(number);
    }
    std::string text;
    // Each number is the x of its own position, followed by a face that names this position three
    // times. The three corners are equal and count as one, so corner k of the group holds
    // numbers[k]. The normal they name is defined only at the end of the file.
    for (std::size_t k = 0; k < numbers.size(); ++k)
        text += "v " + numbers[k] + " 0 0\nf " + std::to_string(k + 1) + "//1 " + std::to_string(k + 1) + "//1 " +
                std::to_string(k + 1) + "//1\n";
    text += "vn 0 0 1\n";
    const auto loader = Load("numbers.obj", text);
    ASSERT_EQ(1, loader->GetSubgroupCount());
    const SGroup read = ReadGroup(*loader, 0);
    // The checks below rely on one corner per number. A dropped face or a wrongly merged corner
    // would shift the numbers after it, so the test stops here.
    ASSERT_EQ(numbers.size() * 3, read.vertices.size());
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        std::string_view number = numbers[k];
        // std::from_chars refuses a leading plus, while the loader is expected to accept one, so
        // it is taken off: "+2.5" is expected to read as 2.5. "+-1" keeps its plus and is
        // therefore expected to read as 0.
        if (number.size() > 1 && number[0] == '+' && number[1] != '-')
            number.remove_prefix(1);
        float expected = 0.0f;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), expected);
        // A number counts only when all of it is used: from_chars reads 1.2 from "1.2.3" and 0
        // from "0x10" and stops there without an error. "inf" and "nan" do parse, so they need the
        // isfinite check to become 0.
        if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(expected))
            expected = 0.0f;
        // The bits are compared because 0 and -0 are equal as floats; this way "-0" has to keep
        // its sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(expected), std::bit_cast<std::uint32_t>(read.vertices[k * 3]))
            << numbers[k];
    }
}

// Every number of a "v", "vt" or "vn" line, wherever it stands, reads as from_chars reads it: the
// loader reads a line's plain decimals together, so a number's place, its neighbours and the
// blanks between them must not change what it reads as. Numbers near the limits of that quick
// reading (seven digits before the point, eight after it) and lines too long for it are mixed in,
// and lines short of a number, followed by a line that starts with numbers: the missing one is 0.
TEST_F(OBJLoaderTest, EveryCoordinateOfALineReadsAsFromCharsReadsIt)
{
    // The start differs from the other tests' but is just as fixed. As in the test above, next
    // gives 0 to range - 1, which serves directly as an array place or a digit.
    std::uint32_t state = 2024;
    auto next = [&](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    auto digits = [&](std::uint32_t count) {
        std::string text;
        for (std::uint32_t d = 0; d < count; ++d)
            text += static_cast<char>('0' + next(10));
        return text;
    };
    // One to nine digits before the point and, in about three of four numbers, one to ten after
    // it, so both limits of the quick reading are crossed in both directions. About one in three
    // is negative and one in forty has an exponent from 0 to 19.
    auto number = [&] {
        std::string text = next(3) == 0 ? "-" : "";
        text += digits(1 + next(9));
        if (next(4) != 0)
            text += "." + digits(1 + next(10));
        if (next(40) == 0)
            text += "e" + std::to_string(next(20));
        return text;
    };
    // The single space is listed six times among nine entries so that it is drawn about two times
    // in three, and the wider blanks and tabs turn up between ordinary ones.
    const char* const blanks[] = {" ", " ", " ", " ", " ", " ", "  ", "\t", " \t "};
    constexpr int kLines = 3000;
    std::string text;
    std::vector<std::vector<std::string>> written[3]; // the numbers of each v, vt and vn line
    for (int k = 0; k < kLines; ++k) {
        const std::string keywords[3] = {"v", "vt", "vn"};
        for (int list = 0; list < 3; ++list) {
            // All entries start out empty. The one that a short line leaves out stays empty, and
            // the expected lambda turns it into 0, because from_chars finds no number in it.
            std::vector<std::string> numbers(list == 1 ? 2 : 3);
            const bool shortLine = next(30) == 0;
            text += keywords[list];
            // The address comparison finds the last number, the only one a short line omits: "v"
            // then has two numbers and "vt" one. The assignment within the expression records each
            // number as it is written.
            for (std::string& n : numbers)
                if (!shortLine || &n != &numbers.back())
                    text += blanks[next(std::size(blanks))] + (n = number());
            text += next(5) == 0 ? " \r\n" : "\n";
            // Bait for a reader that skips line ends as if they were blanks: it would take a 7
            // from this line in place of the missing number. The line has no keyword, so it must
            // not add an element either.
            if (shortLine)
                text += "7 7 7\n";
            written[list].push_back(numbers);
        }
    }
    // Corner k names the k-th element of all three lists, so entry k - 1 of each array holds the
    // k-th line written for it. No two faces share a corner, which gives exactly kLines corners.
    for (int k = 1; k <= kLines; ++k) {
        const std::string corner = std::to_string(k) + "/" + std::to_string(k) + "/" + std::to_string(k);
        text += "f " + corner + " " + corner + " " + corner + "\n";
    }
    const auto loader = Load("coordinates.obj", text);
    ASSERT_EQ(1, loader->GetSubgroupCount());
    const SGroup read = ReadGroup(*loader, 0);
    ASSERT_EQ(std::size_t(kLines) * 3, read.vertices.size());
    // Unlike the test above, nothing is done about a leading plus, because the number lambda does
    // not write one.
    auto expected = [](const std::string& n) {
        float value = 0.0f;
        const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), value);
        return error == std::errc() && end == n.data() + n.size() && std::isfinite(value) ? value : 0.0f;
    };
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    for (std::size_t k = 0; k < std::size_t(kLines); ++k) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(bits(expected(written[0][k][c])), bits(read.vertices[k * 3 + c])) << written[0][k][c];
            EXPECT_EQ(bits(expected(written[2][k][c])), bits(read.normals[k * 3 + c])) << written[2][k][c];
        }
        EXPECT_EQ(bits(expected(written[1][k][0])), bits(read.texCoords[k * 2])) << written[1][k][0];
        // The loader flips v, so the same float subtraction is done here and the bits can be
        // compared after rounding. A missing v reads as 0 and comes out as 1.
        EXPECT_EQ(bits(1.0f - expected(written[1][k][1])), bits(read.texCoords[k * 2 + 1])) << written[1][k][1];
    }
}

// A corner's fields read as their numbers whatever their length (leading zeros make them long
// without naming elements that are not there), on both sides of the eight digits the loader reads
// a field of at once, and whatever the blanks around the corners.
TEST_F(OBJLoaderTest, CornerFieldsOfAnyLengthReadAsTheirNumbers)
{
    // Three positions, three texture coordinates and one normal. The fields below therefore use 1
    // to 3 for the first two and 1 for the normal, whatever their length.
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    // Pads with zeros on the left: value 3 with length 8 gives "00000003" and with length 1 gives
    // "3". A value longer than the wanted length is written in full.
    auto field = [](int value, std::size_t length) {
        const std::string digits = std::to_string(value);
        return std::string(length > digits.size() ? length - digits.size() : 0, '0') + digits;
    };
    std::string text = tri;
    int faces = 0;
    // 4 * 4 * 4 = 64 faces, one for each combination of field lengths, so that long and short
    // fields stand next to each other within a corner.
    for (const std::size_t p : {1, 7, 8, 9})
        for (const std::size_t t : {1, 2, 8, 9})
            for (const std::size_t n : {1, 8, 9, 12}) {
                // The blanks repeat every three faces and the line ends every two, so all six
                // pairings of them occur.
                const char* blank = faces % 3 == 0 ? "  " : faces % 3 == 1 ? "\t" : " ";
                text += "f";
                for (int c = 1; c <= 3; ++c)
                    text += blank + field(c, p) + "/" + field(c, t) + "/" + field(1, n);
                text += faces % 2 ? "\n" : "\r\n";
                ++faces;
            }
    std::vector<std::string> console;
    const auto loader = Load("fields.obj", text, &console);
    // A misread field would most likely name an element that does not exist, and its face would be
    // skipped with a warning. Printing the console shows which message it was.
    EXPECT_FALSE(HasLineContaining(console, "WARNING")) << ::testing::PrintToString(console);
    ASSERT_EQ(1, loader->GetSubgroupCount());
    const SGroup read = ReadGroup(*loader, 0);
    // However its numbers are written, each face names the same three corners, so the group must
    // hold just three corners and the indices 0, 1, 2 repeated 64 times.
    std::vector<std::uint32_t> indices;
    for (int f = 0; f < faces; ++f)
        indices.insert(indices.end(), {0, 1, 2});
    EXPECT_EQ(indices, read.indices);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}), read.vertices);
    EXPECT_EQ((std::vector<float>{0, 1, 1, 1, 0, 0}), read.texCoords);
}

// The loader reads a large file a block at a time (256 KiB): a line cut by a block's end, a CR LF
// pair split between two blocks, and the line numbers of warnings come out as in a small file.
// (LF alone is covered by CR LF's LF; a lone CR is the ending that cannot be told at a block's end.)
TEST_F(OBJLoaderTest, LinesCutByTheReadingBlocksReadWhole)
{
    // Must equal the size of the loader's reading block. With another value the cuts would fall
    // into the padding instead of the mesh, and the test would pass without checking them.
    constexpr std::size_t kBlock = 256 * 1024;
    for (const test::SLineEnding& ending : {test::kLineEndings[1], test::kLineEndings[2]}) {
        SCOPED_TRACE(ending.label);
        // The last face has index 0 and must be skipped. It is there for its warning, whose line
        // number shows whether lines were counted correctly across the cut.
        const std::vector<std::string> mesh = {"v 0.25 0 0", "v 1 0 0",       "v 0 1 0",
                                               "vt 0 0",     "vt 1 0",        "vt 0 1",
                                               "vn 0 0 1",   "f 1/1/1 2/2/1 3/3/1", "f 0/1/1 2/2/1 3/3/1"};
        const std::string meshText = test::JoinLines(mesh, ending);
        auto isLineEnd = [&](std::size_t at) { return at < meshText.size() && (meshText[at] == '\r' || meshText[at] == '\n'); };
        // The mesh's bytes take turns as the first of the second block: every byte next to a
        // line end, and some inside the lines' words.
        for (std::size_t shift = 0; shift <= meshText.size(); ++shift) {
            // Every fifth byte is tried, and also each line-end character and the byte after it.
            // That covers a block starting on a line's ending, between CR and LF, and on the first
            // byte of a line.
            if (shift % 5 != 0 && !isLineEnd(shift) && !(shift > 0 && isLineEnd(shift - 1)))
                continue;
            SCOPED_TRACE(shift);
            // The mesh starts shift bytes before the end of the first block, so its byte number
            // shift is the first of the second block. Shift 0 puts the whole mesh into the second
            // block.
            const std::size_t firstLength = kBlock - shift;
            // One comment line fills the space before the mesh. The "#" and the line ending are
            // taken off the dashes, so that the line is exactly firstLength bytes long.
            std::vector<std::string> lines = {"#" + std::string(firstLength - 1 - std::string(ending.end).size(), '-')};
            lines.insert(lines.end(), mesh.begin(), mesh.end());
            const std::string text = test::JoinLines(lines, ending);
            std::vector<std::string> console;
            const auto loader = Load("blocks.obj", text, &console);
            ASSERT_EQ(1, loader->GetSubgroupCount());
            const SGroup read = ReadGroup(*loader, 0);
            EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2}), read.indices);
            EXPECT_EQ((std::vector<float>{0.25f, 0, 0, 1, 0, 0, 0, 1, 0}), read.vertices);
            EXPECT_EQ((std::vector<float>{0, 1, 1, 1, 0, 0}), read.texCoords);
            EXPECT_TRUE(HasLine(console, "WARNING: blocks.obj: a face with index 0 was skipped (line 10)"))
                << ::testing::PrintToString(console);
        }
    }
}

TEST_F(OBJLoaderTest, GroupLinesAlwaysStartANewPartAndFacesGoToTheLastOne)
{
    // With no face before the first "g", no extra nameless group appears: the four "g" lines give
    // four groups. A repeated name opens a new group too and does not go back to the earlier one.
    std::vector<std::string> console;
    const auto loader = Load("groups.obj",
                             std::string(kQuad) + "g\n"
                                                  "f 1/1/1 2/2/1 3/3/1\n"
                                                  "g wall left side\n"
                                                  "f 1/1/1 2/2/1 3/3/1\n"
                                                  "f 1/1/1 3/3/1 4/4/1\n"
                                                  "g wall\n"
                                                  "g\twall  \n"
                                                  "f 4/4/1 3/3/1 1/1/1 2/2/1\n",
                             &console);
    const std::vector<SGroup> groups = ReadGroups(*loader);
    ASSERT_EQ(4u, groups.size());
    EXPECT_EQ("", groups[0].name);
    EXPECT_EQ("wall", groups[1].name); // only the first word after "g"
    EXPECT_EQ("wall", groups[2].name);
    EXPECT_EQ("wall", groups[3].name);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2}), groups[0].indices);
    // Each group numbers its corners from 0. The second face shares corners 1/1/1 and 3/3/1 with
    // the first, so only 4/4/1 is new, as corner 3.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}), groups[1].indices);
    EXPECT_TRUE(groups[2].indices.empty());
    EXPECT_TRUE(groups[2].vertices.empty());
    // A four-corner face contributes only its first three corners.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2}), groups[3].indices);
    // Positions 4, 3 and 1 in the order the face names them. The fourth corner, 2/2/1, must leave
    // no trace in the arrays.
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 1, 0, 0, 0, 0}), groups[3].vertices);
    EXPECT_TRUE(HasLine(console,
                        "WARNING: groups.obj: a face with more than three corners kept only its first triangle (line 18)"))
        << ::testing::PrintToString(console);
}

TEST_F(OBJLoaderTest, UsemtlTakesTheFirstMaterialOfThatNameAcrossEveryLibrary)
{
    // Both libraries have to be on disk before the load, which opens them when it meets the
    // "mtllib" lines. The name "stone" stands in both, with different textures, to show which one
    // a "usemtl" picks.
    test::WriteFile("first.mtl", "# colours are not read\n"
                                 "newmtl stone\n"
                                 "Kd 0.5 0.5 0.5\n"
                                 "map_Kd C:\\art\\textures\\obj-stone-first.ozf\n"
                                 "newmtl bare\n"
                                 "Ka 1 1 1\n");
    test::WriteFile("second.mtl", "newmtl stone\n"
                                  "map_Kd obj-stone-second.ozf\n"
                                  "newmtl moss\n"
                                  "map_Kd textures/obj-moss.ozf\n");
    std::vector<std::string> console;
    const auto loader = Load("walls.obj",
                             std::string("mtllib first.mtl\n"
                                         "mtllib second.mtl\n") +
                                 kQuad +
                                 "g stones\n"
                                 "usemtl stone\n"
                                 "f 1/1/1 2/2/1 3/3/1\n"
                                 "g mossy\n"
                                 "usemtl moss\n"
                                 "usemtl marble\n" // unknown: the group keeps moss
                                 "g plain\n"
                                 "usemtl bare\n"
                                 "g unknown\n"
                                 "usemtl marble\n",
                             &console);

    // These fatal checks come before the comparisons with the groups' materials, which could
    // otherwise pass with null on both sides. The second "stone" texture must be known too,
    // although no group uses it.
    ASSERT_NE(nullptr, MaterialNamed("obj-stone-first.ozf"));
    ASSERT_NE(nullptr, MaterialNamed("obj-stone-second.ozf"));
    // A Windows path keeps only the file name; a forward-slash path is used as written.
    EXPECT_EQ(nullptr, CMaterialManager::Get().FindResource("C:\\art\\textures\\obj-stone-first.ozf"));
    ASSERT_NE(nullptr, MaterialNamed("textures/obj-moss.ozf"));

    std::vector<std::string> names;
    for (const CObjMaterialEntry& entry : loader->GetMaterials())
        names.push_back(entry.m_name);
    // Entries stand in the order the libraries are read, and both entries named "stone" are kept.
    // Only the lookup by "usemtl" prefers the first.
    EXPECT_EQ((std::vector<std::string>{"stone", "bare", "stone", "moss"}), names);

    ASSERT_EQ(4, loader->GetSubgroupCount());
    EXPECT_EQ(MaterialNamed("obj-stone-first.ozf"), loader->GetSubgroupMaterial(0));
    EXPECT_EQ(MaterialNamed("textures/obj-moss.ozf"), loader->GetSubgroupMaterial(1));
    // Two different reasons for null: group 2 names a known material that has no "map_Kd", while
    // group 3 names only an unknown one and has no earlier texture to keep. The texture of the
    // group before is not carried over in either case.
    EXPECT_EQ(nullptr, loader->GetSubgroupMaterial(2));
    EXPECT_EQ(nullptr, loader->GetSubgroupMaterial(3));
    EXPECT_TRUE(HasLine(console, "WARNING: walls.obj: \"usemtl\" names no material of the libraries, so the group keeps "
                                 "its texture (2 times, first at line 18)"))
        << ::testing::PrintToString(console);
}

TEST_F(OBJLoaderTest, ALibraryNamedAgainIsReadOnce)
{
    // Each "mtllib" line used to read its library again and add all its materials once more,
    // while every "usemtl" searched them one by one: a small file grew without bound.
    std::string library;
    for (int m = 0; m < 200; ++m)
        library += "newmtl m" + std::to_string(m) + "\n";
    test::WriteFile("many.mtl", library);
    std::string text = std::string(kQuad) + "g a\n";
    // m199 is the last of the 200 materials, the most costly one to reach in a search from the
    // front.
    for (int line = 0; line < 2000; ++line)
        text += "mtllib many.mtl\nusemtl m199\n";
    std::vector<std::string> console;
    const auto loader = Load("repeat.obj", text, &console);
    ASSERT_NE(nullptr, loader);
    // 200 and not 400000, the number that reading the library for each of the 2000 lines would
    // give.
    EXPECT_EQ(200u, loader->GetMaterials().size());
    EXPECT_TRUE(HasLine(console, "WARNING: repeat.obj: \"mtllib\" naming a library already read was skipped "
                                 "(1999 times, first at line 14)"))
        << ::testing::PrintToString(console);
}

TEST_F(OBJLoaderTest, TexturePathsAskTheMaterialManagerForTheFileNameOnly)
{
    test::WriteFile("paths.mtl", "newmtl a\n"
                                 "map_Kd D:\\GameArt\\wood.tga\n"
                                 "newmtl b\n"
                                 "map_Kd ..\\shared\\bark.tga\n"
                                 "newmtl c\n"
                                 "map_Kd skins/leaf.tga\n");
    std::vector<std::string> console;
    const auto loader = Load("paths.obj", "mtllib paths.mtl\n", &console);
    // The console line of the material load shows the exact name that was asked for. A path with
    // backslashes keeps what follows the last one, while one with forward slashes stays whole.
    EXPECT_TRUE(HasLineContaining(console, "Loading material wood.tga")) << ::testing::PrintToString(console);
    EXPECT_TRUE(HasLineContaining(console, "Loading material bark.tga"));
    EXPECT_TRUE(HasLineContaining(console, "Loading material skins/leaf.tga"));
    // Neither folder name may turn up in any console line, so a path that was only partly cut
    // fails here as well.
    EXPECT_FALSE(HasLineContaining(console, "GameArt"));
    EXPECT_FALSE(HasLineContaining(console, "shared"));
    // Without a window no texture can be made: the entries stay empty.
    ASSERT_EQ(3u, loader->GetMaterials().size());
    // A texture that fails to load does not remove its material: the entry keeps its name with a
    // null pointer, and the count stays at 3.
    for (const CObjMaterialEntry& entry : loader->GetMaterials())
        EXPECT_EQ(nullptr, entry.m_material) << entry.m_name;
}

TEST_F(OBJLoaderTest, AMissingLibraryIsWarnedAboutAndTheMeshLoadsUntextured)
{
    std::vector<std::string> console;
    // "usemtl stone" has no library to look in, so the group must still load its three corners and
    // just go without a material.
    const auto loader =
        Load("lonely.obj", std::string("mtllib absent.mtl\n") + kQuad + "g a\nusemtl stone\nf 1/1/1 2/2/1 3/3/1\n", &console);
    EXPECT_TRUE(HasLine(console, "WARNING: Unable to open material file absent.mtl")) << ::testing::PrintToString(console);
    ASSERT_EQ(1, loader->GetSubgroupCount());
    EXPECT_EQ(3, loader->GetVertexCount(0));
    EXPECT_EQ(nullptr, loader->GetSubgroupMaterial(0));
    // Called directly, a missing library is reported as -1. The same failure during a load gives
    // only a warning, and the mesh is kept.
    int result = 0;
    Console([&] { result = loader->LoadMaterialLibrary("absent.mtl"); });
    EXPECT_EQ(-1, result);
}

TEST_F(OBJLoaderTest, AMissingFileCannotBeLoaded)
{
    // The exception is caught inside the lambda, so that Console returns normally with the lines
    // printed before the throw. Reaching ADD_FAILURE means that the constructor did not throw.
    std::vector<std::string> console = Console([] {
        try {
            CModelLoader_OBJ loader("nowhere.obj");
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ("Unable to load!", error.what());
        }
    });
    // The complete output is expected: the attempt and one warning. The next check wants both
    // texts in the log too, in the same order.
    EXPECT_EQ((std::vector<std::string>{"Loading nowhere.obj", "WARNING: Unable to open nowhere.obj"}), console);
    EXPECT_TRUE(test::InOrder(m_loading.LogBody(), {"Loading nowhere.obj", "Unable to open nowhere.obj"}));
}

// Files inside an archive cannot be mapped; they are read into memory instead.
TEST_F(OBJLoaderTest, MeshesAndLibrariesLoadFromArchivesToo)
{
    test::WriteZip("data/meshes.pk3", {{"packed.obj", std::string("mtllib packed.mtl\n") + kQuad +
                                                          "g packed\nusemtl m\nf 1/1/1 2/2/1 3/3/1\n"},
                                       {"packed.mtl", "newmtl m\nmap_Kd obj-packed.ozf\n"}});
    // The fixture has already started the file system, so it is shut down and started again once
    // the archive has been written, for Init to find it.
    CFileSystem::Get().Shutdown();
    // On Linux this link leads to the running program, whose path is what Init is given.
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    Console([&] { ASSERT_EQ(0, CFileSystem::Get().Init(app.c_str())); });

    std::unique_ptr<CModelLoader_OBJ> loader;
    // The loader is constructed directly because the fixture's Load would first write packed.obj
    // as a loose file, and the archive would no longer be the only place it can come from.
    Console([&] { loader = std::make_unique<CModelLoader_OBJ>("packed.obj"); });
    ASSERT_EQ(1, loader->GetSubgroupCount());
    EXPECT_EQ("packed", loader->GetSubgroupName(0));
    EXPECT_EQ(3, loader->GetIndexCount(0));
    EXPECT_EQ(MaterialNamed("obj-packed.ozf"), loader->GetSubgroupMaterial(0));
    // Without this check the comparison above could pass with null on both sides, if the library
    // in the archive had not been read.
    EXPECT_NE(nullptr, loader->GetSubgroupMaterial(0));
}

TEST_F(OBJLoaderTest, QuestionsAboutPartsThatDoNotExistGetEmptyAnswers)
{
    const auto loader = Load("one.obj", std::string(kQuad) + "g one\nf 1/1/1 2/2/1 3/3/1\n");
    // The file has one group, so 0 is the only valid number. The three values lie below it, just
    // past it and far past it.
    for (int bad : {-1, 1, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(0, loader->GetVertexCount(bad));
        EXPECT_EQ(0, loader->GetIndexCount(bad));
        EXPECT_EQ("", loader->GetSubgroupName(bad));
        EXPECT_EQ(nullptr, loader->GetSubgroupMaterial(bad));
        // The pointers must not be null even for a group that does not exist. Only the counts of 0
        // say that nothing may be read through them.
        EXPECT_NE(nullptr, loader->GetVertices(bad));
        EXPECT_NE(nullptr, loader->GetTexCoords(bad));
        EXPECT_NE(nullptr, loader->GetNormals(bad));
        EXPECT_NE(nullptr, loader->GetIndices(bad));
    }
}

// Damaged or unusual files: each loads without a crash (the test suite runs under the address
// and undefined-behaviour sanitizers too), keeps what is usable and says what it skipped.
TEST_F(OBJLoaderTest, DamagedFilesLoadWhatIsUsableAndSayWhatWasSkipped)
{
    // What one group must look like. Name and indices are compared in every case but the binary
    // junk. An empty list in the other three fields means "not checked" and does not mean that the
    // array must be empty.
    struct SExpected
    {
        std::string name;
        std::vector<std::uint32_t> indices;
        std::vector<float> vertices = {}; // this and the next two checked only when not empty
        std::vector<float> texCoords = {};
        std::vector<float> normals = {};
    };
    // One file and what must come of it. An empty warnings list is a check in itself: no warning
    // may be printed at all. Listed warnings must be there, but others beside them do not fail the
    // case.
    struct Case
    {
        const char* label;
        std::string obj;
        // The cases share one folder, so a library written by one case is still there for the
        // later ones. A case whose text names lib.mtl should therefore bring its own content.
        std::string mtl; // written as lib.mtl when not empty
        std::vector<SExpected> groups;
        std::vector<std::string> warnings; // each a console line, after "WARNING: "
    };
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"; // lines 1-7
    const std::vector<float> triVertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::string junk;
    // The junk is the same on every run. The top byte of the state is used because the low bits of
    // such a generator repeat quickly.
    std::uint32_t state = 7;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        junk += static_cast<char>(state >> 24);
        // Pieces of real syntax are mixed in, so that the random bytes also reach the face,
        // position, group and material code. The face line has no line end of its own, so random
        // bytes follow its last corner.
        if (i % 97 == 0)
            junk += "\nf -1/3/99999999999 2/-1 ";
        if (i % 89 == 0)
            junk += "\nv 1 2\ng \xff\nusemtl \x01";
    }
    // Faces may name elements defined later, so an index past the end shows only once the file is
    // read. Such a face has already added its corners and opened its group by then: the last face
    // of that case gets indices 0, 5, 1, because the dropped ones took 2 to 4. Faces refused while
    // being read open no group. Unreadable coordinates are counted once per line: "v nan inf
    // -1e99999" adds one to the five expected.
    const Case cases[] = {
        {"empty file", "", "", {}, {}},
        {"only comments and unknown keywords", "# nothing\no thing\ns 1\n\n\n   \nvp 1 2\n", "", {}, {}},
        {"faces before any g go to a group with the empty name",
         tri + "f 1/1/1 2/2/1 3/3/1\ng later\nf 3/3/1 2/2/1 1/1/1\n",
         "",
         {{"", {0, 1, 2}, triVertices}, {"later", {0, 1, 2}, {0, 1, 0, 1, 0, 0, 0, 0, 0}}},
         {}},
        {"usemtl before any g applies to that group", "mtllib lib.mtl\nusemtl m\n" + tri + "f 1/1/1 2/2/1 3/3/1\n",
         "newmtl m\n",
         {{"", {0, 1, 2}}},
         {}},
        {"bare positions and missing fields get zero texcoords and normals",
         tri + "f 1 2 3\nf 1//1 2/2 3/3/\n",
         "",
         {{"", {0, 1, 2, 3, 4, 5}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0},
           {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}},
         {"short.obj: a corner without a texture-coordinate index got (0, 0) (2 times, first at line 8)",
          "short.obj: a corner without a normal index got a zero normal (2 times, first at line 8)"}},
        {"faces with fewer than three corners",
         tri + "f 1/1/1 2/2/1\nf\nf 1/1/1\n",
         "",
         {},
         {"short.obj: a face with fewer than three corners was skipped (3 times, first at line 8)"}},
        {"index 0", tri + "f 1/1/1 2/2/1 3/3/1\nf 0/1/1 2/2/1 3/3/1\nf 1/0/1 2/2/1 3/3/1\nf 1/1/1 2/2/0 3/3/1\n",
         "",
         {{"", {0, 1, 2}}},
         {"short.obj: a face with index 0 was skipped (3 times, first at line 9)"}},
        {"relative indices count back from the lists read so far",
         tri + "f -3/-3/-1 -2/-2/-1 -1/-1/-1\nv 5 5 5\nf -1/1/1 -2/2/1 -3/3/1\n",
         "",
         {{"", {0, 1, 2, 3, 4, 5}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 0, 1, 0, 1, 0, 0}}},
         {}},
        {"relative indices before the first element",
         tri + "f -4/1/1 2/2/1 3/3/1\nf 1/-4/1 2/2/1 3/3/1\nf 1/1/-2 2/2/1 3/3/1\n",
         "",
         {},
         {"short.obj: a face with a relative index reaching before the first element was skipped (3 times, first at "
          "line 8)"}},
        {"indices past the end of their lists",
         tri + "f 1/1/1 2/2/1 4/3/1\nf 1/1/1 2/2/1 3/4/1\nf 1/1/1 2/2/1 3/3/2\nf 1/1/1 3/3/1 2/2/1\n",
         "",
         // The corners of dropped faces stay, zeroed and unused.
         {{"", {0, 5, 1}, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}}},
         {"short.obj: a face naming a position, texture coordinate or normal past the end of its list was skipped "
          "(3 times)"}},
        {"huge indices",
         tri + "f 4294967295/1/1 2/2/1 3/3/1\nf 1/4294967296/1 2/2/1 3/3/1\nf 1/1/99999999999999999999999 2/2/1 "
               "3/3/1\nf 1/1/1 2/2/1 3/3/4294967295\n",
         "",
         {{"", {}}},
         {"short.obj: a face naming a position, texture coordinate or normal past the end of its list was skipped "
          "(4 times)"}},
        {"long fields are read whole", tri + "f 000000000000000000001/1/1 2/0000000000000000002/1 3/3/00000000000000001\n",
         "",
         {{"", {0, 1, 2}, triVertices, {0, 1, 1, 1, 0, 0}}},
         {}},
        {"positions defined after the faces that use them", "f 1/1/1 2/2/1 3/3/1\n" + tri, "", {{"", {0, 1, 2}, triVertices}}, {}},
        {"corners that are not numbers",
         tri + "f a/1/1 2/2/1 3/3/1\nf 1/1/1/1 2/2/1 3/3/1\nf /1/1 2/2/1 3/3/1\nf 1/-/1 2/2/1 3/3/1\nf 1/1/1x 2/2/1 "
               "3/3/1\nf 1.0/1/1 2/2/1 3/3/1\nf +1/1/1 2/2/1 3/3/1\nf 1/1/1 2/2/1 3/3/1\n",
         "",
         {{"", {0, 1, 2}}},
         {"short.obj: a face with a corner that is not position/texture/normal index numbers was skipped (7 times, "
          "first at line 8)"}},
        {"coordinates that do not parse read as 0",
         "v 1 abc 3\nv 2\nv nan inf -1e99999\nv +4 -5 6e0 7\nvt 0.5\nvn 1 2 3 junk\nvt x 0.25\n"
         "f 1/1/1 2/2/1 3/1/1\nf 4/2/1 4/2/1 4/2/1\n",
         "",
         {{"", {0, 1, 2, 3, 3, 3}, {1, 0, 3, 2, 0, 0, 0, 0, 0, 4, -5, 6}, {0.5f, 1, 0, 0.75f, 0.5f, 1, 0, 0.75f},
           {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}}},
         {"short.obj: a coordinate that is missing, does not parse or is not finite was read as 0 (5 times, first at "
          "line 1)"}},
        {"mtllib without a name", "mtllib\nmtllib   \n" + tri, "", {}, {"short.obj: \"mtllib\" without a file name was skipped (2 times, first at line 1)"}},
        {"texture lines without a material or a name", "mtllib lib.mtl\ng a\nusemtl m\n",
         "map_Kd early.tga\nnewmtl m\nmap_Kd\nmap_Kd C:\\folder\\\n",
         {{"a", {}}},
         {"lib.mtl: \"map_Kd\" before any \"newmtl\" was skipped (line 1)",
          "lib.mtl: \"map_Kd\" without a texture name was skipped (2 times, first at line 3)"}},
        {"binary junk", junk, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.mtl.empty())
            test::WriteFile("lib.mtl", c.mtl);
        std::vector<std::string> console;
        // Each case overwrites the same short.obj, and that is why the expected warnings can name
        // it.
        const auto loader = Load("short.obj", c.obj, &console);
        ASSERT_NE(nullptr, loader);
        // ReadGroup's own checks, that indices are in range and come in threes, run for the binary
        // junk as well, before it leaves the loop below.
        const std::vector<SGroup> groups = ReadGroups(*loader);
        for (const std::string& warning : c.warnings)
            EXPECT_TRUE(HasLine(console, "WARNING: " + warning)) << warning << "\nnot in " << ::testing::PrintToString(console);
        // The label is a plain character pointer. Making one side a std::string compares the text
        // and not the addresses.
        if (c.label == std::string("binary junk"))
            continue; // what survives of random bytes is not worth predicting; surviving them is the test
        if (c.warnings.empty()) {
            EXPECT_FALSE(HasLineContaining(console, "WARNING")) << ::testing::PrintToString(console);
        }
        // Fatal, because the loop below uses one number to index both lists.
        ASSERT_EQ(c.groups.size(), groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(c.groups[g].name, groups[g].name);
            EXPECT_EQ(c.groups[g].indices, groups[g].indices);
            // Some cases give only the arrays that matter to them. The case with indices past the
            // end, for example, lists its positions, to show the zeroed corners, and leaves the
            // other two arrays unchecked.
            if (!c.groups[g].vertices.empty()) {
                EXPECT_EQ(c.groups[g].vertices, groups[g].vertices);
            }
            if (!c.groups[g].texCoords.empty()) {
                EXPECT_EQ(c.groups[g].texCoords, groups[g].texCoords);
            }
            if (!c.groups[g].normals.empty()) {
                EXPECT_EQ(c.groups[g].normals, groups[g].normals);
            }
        }
    }
}

} // namespace
