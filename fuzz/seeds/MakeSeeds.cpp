// velmar-fuzz-seeds: writes the seed inputs of every fuzz target, each in the target's input
// layout (the header comment of targets/TARGET.cpp), made with the project's own writers.
//
//   velmar-fuzz-seeds FOLDER        writes FOLDER/TARGET/NAME for every target, replacing what
//                                   each target's folder held
//
// The build runs it into <build>/fuzz/seeds/ whenever it changes; the test suite replays those
// seeds, and scripts/fuzz starts every target from them.

#include "FileProgram.h"
#include "ImageBytes.h"
#include "ScriptProgram.h"

#include "AnimationConfig.h"
#include "BoxModel.h"
#include "MD3Writer.h"
#include "support/ImageWriter.h"
#include "support/RecordingFiles.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace seeds;

// A target's seeds: file names and contents.
using Seeds = std::vector<std::pair<std::string, std::string>>;

// Both values are entries of kNumbers in ScriptSteps.h, which the script seeds need: a script
// input carries an index into that table and not the number itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// Colours that differ in every channel from one column to the next.
std::uint32_t Stripes(int x, int /*y*/)
{
    // Each channel is masked on its own so that an overflow cannot spill into its neighbour.
    // Column 1 is 0x187828; in column 3 green would be 0x168 and wraps to 0x68, giving 0x486878.
    return std::uint32_t((x * 0x18) & 0xff) << 16 | std::uint32_t((x * 0x78) & 0xff) << 8 | std::uint32_t((x * 0x28) & 0xff);
}

// Red rising down the picture, green across it.
std::uint32_t Gradient(int x, int y)
{
    // Both channels wrap after four steps (0, 64, 128, 192, then 0 again), so an 8 x 8 picture
    // holds the same 4 x 4 tile four times. Pixel (1, 2) is 0x804000.
    return std::uint32_t((y * 64) & 0xff) << 16 | std::uint32_t((x * 64) & 0xff) << 8;
}

// The number the image, texture and height-map targets read first to pick the file's name (and
// so its decoder): an index into the target's list of names, big-endian in four bytes.
std::string NameChoice(std::uint32_t index)
{
    // This is the byte order CByteReader::U32 reads, so index 2 is written as 0, 0, 0, 2. The
    // image's own bytes must follow directly, since what is left after the number is the file.
    return {char(index >> 24), char(index >> 16), char(index >> 8), char(index)};
}

// The MD3 box the engine's tests and tools use: frames frames, tags on each.
std::string BoxMesh(int frames, const std::vector<std::string>& tags)
{
    // Options other than the frames and tags keep the defaults of SBoxOptions. Md3Seeds writes the
    // same box once more with its options spelled out, so the two have to stay in step.
    md3::SBoxOptions options;
    options.frames = frames;
    options.tags = tags;
    return md3::WriteModel(md3::MakeBox(options));
}

// Sets only the sex and the animations; whatever else an SAnimationConfig holds keeps its default.
// Callers that want a damaged or unusual file change the result or the written text afterwards.
md3::SAnimationConfig StandardConfig(const std::string& sex, int frames, int fps)
{
    md3::SAnimationConfig config;
    config.sex = sex;
    config.animations = md3::StandardAnimations(frames, fps);
    return config;
}

// An OBJ box in three groups, two with materials from a library it names; the library is not
// always there.
const std::string kBoxObj = "# a box\nmtllib mesh.mtl\n"
                            "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 -1\nvn 0 0 1\nvn 1 0 0\n"
                            "g front\nusemtl stone\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n"
                            "g back\nusemtl wood\nf 5/1/2 6/2/2 7/3/2\nf 5/1/2 7/3/2 8/4/2\n"
                            "g side\nf 2/1/3 6/2/3 7/3/3 3/4/3\n";

// Three programs, one for each kind of content: binary bytes read and sought up to the limits, a
// file of no bytes, and text with mixed line ends. The numbers are chosen against the content's
// length, because CFileProgram throws on a count or an offset the target would wrap round.
Seeds FileSeeds()
{
    using EFileKind = CFileProgram::EFileKind;
    using EFileStep = CFileProgram::EFileStep;
    const auto plain = EFileKind::Plain, mapped = EFileKind::Mapped, searched = EFileKind::SearchPath;

    std::string everyByte;
    // The conversion to char wraps, so each byte value comes twice in the 512 bytes. The numbers
    // below follow from that length: reads go up to 519 (length + 7) and offsets from -522 to 522
    // (length + 10).
    for (int i = 0; i < 512; ++i)
        everyByte += char(i);
    CFileProgram binary(everyByte);
    binary.OnEach(EFileStep::ReadInt32).OnEach(EFileStep::ReadInt16);
    // 519 is the largest count allowed here and seven more than the file holds, so these two reads
    // ask for bytes past the end.
    binary.Read(plain, 100).Read(mapped, 519).Read(searched, 519).OnEach(EFileStep::GetLength);
    // Offsets relative to the end, the start and the current position, then origin 3, which Seek
    // has to refuse.
    binary.Seek(plain, -3, 2).Read(plain, 5).Seek(plain, 10, 0).Seek(plain, -20, 1).Seek(plain, 0, 3);
    // The offset of -522 from the end would lie ten bytes before the start of the file; it is the
    // lowest one that can be stored, as 0. The seek to 5 past the end is followed by a read from
    // wherever that leaves the file.
    binary.Seek(mapped, 400, 1).Seek(mapped, -522, 2).Seek(searched, 5, 2).Read(searched, 4).Seek(searched, -30, 1);
    // The plain file is mapped and unmapped between reads, so the position has to hold across both
    // changes. The seek to 522 is the highest offset allowed, stored as 1044, ten bytes past the
    // end.
    binary.Do(plain, EFileStep::Map).Read(plain, 7).Seek(plain, 522, 0).Do(plain, EFileStep::Unmap).Read(plain, 4);
    binary.OnEach(EFileStep::Rewind).OnEach(EFileStep::ReadLine).OnEach(EFileStep::ReadLine);
    // The mapped file gives up its mapping, is read without it and is mapped again. The Map on
    // every file in the next line then asks for a mapping that this one was just told to make.
    binary.Do(mapped, EFileStep::Unmap).Do(mapped, EFileStep::ReadInt32).Do(mapped, EFileStep::Map);
    binary.OnEach(EFileStep::Map).OnEach(EFileStep::ReadAll).OnEach(EFileStep::ReadInt16);

    CFileProgram empty("");
    // With a length of 0 a read may still ask for up to 7 bytes and a seek may go 10 either way.
    // Both reads want more than there is, and the seeks aim past the end, before the start and at
    // the place the file is already in.
    for (EFileKind file : {plain, mapped, searched})
        empty.Read(file, 1).Read(file, 7).Seek(file, 5, 0).Seek(file, -1, 2).Seek(file, 0, 1);
    // The eight steps that read no number of their own. Read and Seek are left out because Do,
    // which OnEach calls, throws on them.
    for (EFileStep step : {EFileStep::ReadLine, EFileStep::ReadAll, EFileStep::ReadInt32, EFileStep::ReadInt16,
                           EFileStep::Map, EFileStep::Unmap, EFileStep::GetLength, EFileStep::Rewind})
        empty.OnEach(step);

    // Lines ending in CR LF, CR alone and LF, an empty line, and a last line without an end.
    CFileProgram lines("first line\r\nsecond\rthird\n\nlast");
    // The text has five lines when a lone CR ends one, so the sixth call on each file comes when
    // nothing is left to read. The two files take turns, which would show a position shared
    // between them.
    for (int i = 0; i < 6; ++i)
        lines.Do(plain, EFileStep::ReadLine).Do(searched, EFileStep::ReadLine);
    // Offset 11 is the LF of the first line's CR LF pair, so reading starts between the two
    // characters of one line end.
    lines.Do(mapped, EFileStep::ReadLine).Seek(mapped, 11, 0).Do(mapped, EFileStep::ReadLine);
    // Offset 17 is the last letter of \"second\", just before the lone CR. Five before the end of
    // the 30 bytes is offset 25, the LF that makes up the empty line.
    lines.Seek(plain, 17, 0).Do(plain, EFileStep::ReadLine).Seek(searched, -5, 2).Do(searched, EFileStep::ReadLine);
    // Reading bytes and lines in turn: 5 bytes stop inside the first line, while 10 bytes take all
    // of its text and leave its CR LF as the next thing ReadLine meets.
    lines.OnEach(EFileStep::Rewind).Read(plain, 5).Do(plain, EFileStep::ReadLine).Read(searched, 10);
    lines.Do(searched, EFileStep::ReadLine).OnEach(EFileStep::ReadAll).OnEach(EFileStep::ReadLine);
    return {{"binary", binary.Bytes()}, {"empty", empty.Bytes()}, {"lines", lines.Bytes()}};
}

// The archive whose entries are changed on purpose: a text of every line ending, deflated
// to a short stream, and a file in nested folders.
std::vector<std::pair<std::string, std::string>> DeflatedEntries()
{
    // The eight-byte pattern is repeated twenty times, so the text is 160 bytes that deflate packs
    // well. The second file holds each byte value once. ArchiveSeeds works out its offsets from
    // these names and sizes and so follows changes made here.
    std::string text, bytes;
    for (int i = 0; i < 20; ++i)
        text += "a\r\nb\rc\nd";
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return {{"lines.txt", text}, {"deep/er/still/file.bin", bytes}};
}

Seeds ArchiveSeeds()
{
    // Makes one sound deflated archive and damages copies of it, each in one place, so that an
    // input gets past the checks before that place. The offsets used are those of the ZIP format's
    // fixed records, counted from the first local header at byte 0.
    const auto entries = DeflatedEntries();
    const std::string deflated = test::ZipBytes(entries, test::EZipMethod::Deflated);
    // The first entry's fields in its local header and in its central directory record.
    const std::size_t firstData = 30 + entries[0].first.size();
    // Counted back from the end: 22 bytes of end record, and for each entry a directory record of
    // 46 bytes plus its name. With names of 9 and 22 bytes the directory starts 145 bytes before
    // the end. This holds only while the archive has no comments and its directory records no
    // extra fields.
    const std::size_t directory = deflated.size() - 22 - (46 * entries.size() + entries[0].first.size() +
                                                          entries[1].first.size());
    // A ZIP keeps an entry's sizes twice, in the local header and in the directory, and both are
    // changed so that they still agree. The archive is taken by value, so deflated itself stays
    // whole for the next copy. The second offset counts from the start of the directory.
    const auto patchBoth = [&](std::string archive, std::size_t localAt, std::size_t directoryAt, std::int32_t value) {
        md3::PatchInt32(archive, localAt, value);
        md3::PatchInt32(archive, directory + directoryAt, value);
        return archive;
    };
    // Only the two low bytes of the four-byte little-endian size are read, enough for a stream
    // this short. The casts to an unsigned byte keep a value of 0x80 or more from turning negative
    // before the shift.
    const auto compressedSize = std::int32_t(std::uint8_t(deflated[18]) | std::uint8_t(deflated[19]) << 8);

    // Bytes inside the first stream that no deflate encoder writes.
    std::string badStream = deflated;
    // The data starts at byte 39, after 30 bytes of header and a name of 9, so bytes 42 to 45 are
    // overwritten. The first three bytes of the stream and both size fields stay as they were.
    for (std::size_t at = firstData + 3; at < firstData + 7; ++at)
        badStream[at] = char(0xff);
    // The stream ends before the entry's bytes do.
    const std::string cutShort = patchBoth(deflated, 18, 20, compressedSize / 2);
    // The entry claims more bytes than its stream unpacks to.
    const std::string overlong = patchBoth(deflated, 22, 24, std::int32_t(entries[0].second.size() * 3));
    // A local header whose extra field reaches far past the archive, so the data is looked for there.
    std::string farExtra = deflated;
    // Byte 29 is the high byte of the little-endian length of the extra field, so the length
    // becomes at least 0x1800, or 6144 bytes. The directory is not changed and still describes the
    // entry as before.
    farExtra[29] = char(0x18);

    return {{"empty.pk3", test::ZipBytes({})},
            {"stored.pk3", test::ZipBytes({{"startup.lua", "print('hi')\n"},
                                           {"models/box.obj", kBoxObj},
                                           {"textures/t.tga", test::TgaBytes(2, 2, Stripes)}})},
            {"deflated.pk3", deflated},
            {"deflated-bad-stream.pk3", badStream},
            {"deflated-cut-short.pk3", cutShort},
            {"deflated-longer-than-stream.pk3", overlong},
            {"deflated-far-extra-field.pk3", farExtra}};
}

Seeds ObjSeeds()
{
    // The names stone and wood are the ones kBoxObj uses. One texture is a plain file name, the
    // other a path with a drive letter and backslashes.
    const std::string library = "newmtl stone\nmap_Kd tex.tga\nnewmtl wood\nmap_Kd C:\\textures\\wood.tga\nKd 1 1 1\n";
    // The numbers are picked for how they could wrap: 4294967296 is 0 in 32 bits, and
    // 18446744073709551617 is 1 in 64 bits and would pass for a good index. 1e39 is more than a
    // float holds. OBJ counts from 1, so index 0 names nothing, and a negative index counts back
    // from the latest vertex: after the fourth one, -1 -2 -3 mean 4, 3 and 2.
    return {
        {"box-alone", kBoxObj},
        {"box-with-library", kBoxObj + "\n#mtl\n" + library + "\n#mtl\n" + test::TgaBytes(2, 2, Stripes)},
        {"crlf-and-cr", "g a\r\nv 0 0 0\r\nv 1 0 0\rv 0 1 0\r\nf 1 2 3\r\nusemtl none\r\nmtllib\r\n"},
        {"forward-references", "f 1/1/1 2/2/2 3/3/3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                               "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1 2 99\n"},
        {"huge-numbers", "v 1e39 -1e39 nan\nv +1.5 -0 inf\nv 0 0 0\nf 4294967296 1 2\nf 1 2 3\n"
                         "f 18446744073709551617/1/1 2 3\n"},
        {"missing-fields", "v 1 2\nv 4 5 6\nv x 8 9\nvt 0.5\nf 1 2 3\nf 1//1 2//1 3//1\nf 1/1 2/1 3/1\n"
                           "f 1/1/1/1 2 3\nf 0 1 2\nf 1 2\nf 4 5 6\n"},
        {"relative-indices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf -3/-1/-1 -2/-1/-1 -1/-1/-1\n"
                             "g second\nv 2 2 2\nf -1 -2 -3\n"},
    };
}

Seeds Md3Seeds()
{
    // Two surfaces of two frames each, one without triangles, and a model of no parts at all.
    md3::SModel twoSurfaces = md3::MakeBox({});
    twoSurfaces.surfaces[0].frames.push_back(twoSurfaces.surfaces[0].frames[0]);
    // Copied after the extra frame is added, so both surfaces have the same number of frames. The
    // copy loses its triangles and shaders and keeps everything else, its vertices included.
    md3::SSurface bare = twoSurfaces.surfaces[0];
    bare.name = "bare";
    bare.triangles.clear();
    bare.shaders.clear();
    twoSurfaces.surfaces.push_back(bare);
    // A surface whose triangles are said to lie past the end of the file.
    md3::SLayout layout;
    std::string misplaced = BoxMesh(2, {"tag_torso"});
    // The box is written a second time only to learn where its parts lie. These options have to
    // give the same bytes as BoxMesh(2, {\"tag_torso\"}) above, or the patch would land on some
    // other field.
    md3::WriteModel(md3::MakeBox({"box", 2, 1.0f, 0.1f, "textures/box.tga", {"tag_torso"}}), &layout);
    md3::PatchInt32(misplaced, layout.surfaceParts[0].start + 76, std::int32_t(misplaced.size()));
    return {{"box-1frame.md3", BoxMesh(1, {})},
            {"box-3frames-tags.md3", BoxMesh(3, {"tag_weapon", "tag_torso", "tag_head"})},
            {"two-surfaces.md3", md3::WriteModel(twoSurfaces)},
            {"no-parts.md3", md3::WriteModel({})},
            {"triangles-past-the-end.md3", misplaced}};
}

Seeds AnimationSeeds()
{
    md3::SAnimationConfig numbered;
    // Twenty-five entries named A0 to A24, each starting ten after the one before it, from 0 up to
    // 240.
    for (int i = 0; i < 25; ++i)
        numbered.animations.push_back({i * 10, 10, 10, 15, "A" + std::to_string(i)});
    std::string crlf;
    // Each LF becomes CR LF and other characters pass unchanged. Both branches build a string
    // because the conditional needs one type for its result.
    for (const char c : md3::WriteAnimationConfig(numbered))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    md3::SAnimationConfig twice = StandardConfig("m", 2, 15);
    twice.animations.insert(twice.animations.end(), twice.animations.begin(), twice.animations.end());
    return {{"standard.cfg", md3::WriteAnimationConfig(StandardConfig("m", 1, 15))},
            {"long.cfg", md3::WriteAnimationConfig(StandardConfig("f", 12, 20))},
            {"crlf.cfg", crlf},
            {"short-and-comments.cfg", "// comment\nsex f\nheadoffset 0 0 0\nfootsteps boot\n0 30 30 25 // death\n\n"
                                       "1 2\n+3 -4 5 6\n"},
            {"fifty.cfg", md3::WriteAnimationConfig(twice)}};
}

Seeds XmlSeeds()
{
    std::string quoted, plain;
    // Each round wraps the text made so far, so the loop count is the depth. The attribute's value
    // is itself a \">\", which a reader that ignores quotes would take for the end of the tag.
    for (int i = 0; i < 200; ++i)
        quoted = "<a x=\">\">" + quoted + "</a>";
    for (int i = 0; i < 300; ++i)
        plain = "<a>" + plain + "</a>";
    // The markup seed hides tags where they must not count: two opened and never closed inside
    // CDATA, one inside a comment, and a \"/>\" inside a value in single quotes.
    return {{"definition.xml", "<?xml version=\"1.0\"?>\n<model file=\"mesh.obj\">\n"
                               "  <box_body name=\"b\" mass=\"1\" x=\"1\" y=\"1\" z=\"1\"><box_geom name=\"g\" "
                               "subgroup=\"body\" size_x=\"1\" size_y=\"1\" size_z=\"1\"/></box_body>\n"
                               "  <!-- comment <a><b> -->\n</model>\n"},
            {"markup", "<?xml version=\"1.0\"?><!DOCTYPE x><r><![CDATA[ <a><a> ]]><!-- <b> --><c/><d e='/>'/></r>"},
            {"nested-200", quoted},
            {"nested-300", plain}};
}

Seeds DefinitionSeeds()
{
    // The first definition is an ordinary one, with three kinds of body and joints that name them.
    // The second holds values a loader may trip over: sizes of zero and below, masses of 0 and -5,
    // nan and inf, a hinge from a body to itself whose high stop lies below its low stop, and an
    // unknown element. The third names no mesh file, and the fourth has shapes outside any body.
    return {
        {"bodies-and-joints.ozm",
         "<model file=\"mesh.obj\">\n"
         "  <box_body name=\"torso\" mass=\"10\" root=\"1\" x=\"1\" y=\"2\" z=\"1\">\n"
         "    <box_geom name=\"torso_box\" subgroup=\"body\" size_x=\"1\" size_y=\"2\" size_z=\"1\"/>\n"
         "    <position x=\"0\" y=\"2\" z=\"0\"/>\n"
         "  </box_body>\n"
         "  <sphere_body name=\"head\" mass=\"2\" radius=\"0.5\">\n"
         "    <sphere_geom name=\"head_ball\" subgroup=\"head\" radius=\"0.5\"/>\n"
         "    <position x=\"0\" y=\"3.5\" z=\"0\"/>\n"
         "  </sphere_body>\n"
         "  <cylinder_body name=\"wheel\" mass=\"3\" radius=\"0.4\" length=\"0.2\" direction=\"1\">\n"
         "    <sphere_geom name=\"wheel_ball\" subgroup=\"wheel\" radius=\"0.4\"/>\n"
         "    <position x=\"0\" y=\"0.5\" z=\"0\"/>\n"
         "  </cylinder_body>\n"
         "  <hinge name=\"neck\" body1=\"torso\" body2=\"head\">\n"
         "    <anchor x=\"0\" y=\"3\" z=\"0\"/>\n"
         "    <axis num=\"0\" x=\"1\" y=\"0\" z=\"0\"/>\n"
         "    <stop axis=\"0\" histop=\"0.5\" lostop=\"-0.5\"/>\n"
         "  </hinge>\n"
         "  <hinge2 name=\"axle\" body1=\"torso\" body2=\"wheel\">\n"
         "    <anchor x=\"0\" y=\"0.5\" z=\"0\"/>\n"
         "    <axis num=\"0\" x=\"0\" y=\"1\" z=\"0\"/>\n"
         "    <axis num=\"1\" x=\"1\" y=\"0\" z=\"0\"/>\n"
         "  </hinge2>\n"
         "  <amotor name=\"keep\" body1=\"torso\" body2=\"head\">\n"
         "    <axis num=\"0\" x=\"1\" y=\"0\" z=\"0\"/>\n"
         "    <axis num=\"2\" x=\"0\" y=\"0\" z=\"1\"/>\n"
         "    <stop axis=\"2\" histop=\"1\" lostop=\"-1\"/>\n"
         "  </amotor>\n"
         "</model>\n"},
        {"md3-mesh.ozm",
         "<model file=\"mesh.md3\">\n"
         "  <trimesh_geom name=\"legs\" subgroup=\"lower\"/>\n"
         "  <box_body name=\"b\" mass=\"0\" x=\"0\" y=\"-1\" z=\"nan\"><box_geom name=\"g\" subgroup=\"upper\" "
         "size_x=\"-1\" size_y=\"0\" size_z=\"1e30\"/></box_body>\n"
         "  <sphere_body name=\"s\" mass=\"-5\" radius=\"inf\"/>\n"
         "  <hinge name=\"h\" body1=\"b\" body2=\"b\"><stop axis=\"1\" histop=\"-1\" lostop=\"1\"/></hinge>\n"
         "  <unknown/>\n"
         "</model>\n"},
        {"no-mesh.ozm", "<model><box_body name=\"x\" mass=\"1\" x=\"1\" y=\"1\" z=\"1\"/></model>"},
        {"prop.ozm", "<model file=\"mesh.obj\">\n"
                     "  <trimesh_geom name=\"shape\" subgroup=\"body\"/>\n"
                     "  <box_geom name=\"lid\" subgroup=\"head\" size_x=\"2\" size_y=\"0.1\" size_z=\"2\"/>\n"
                     "  <sphere_geom name=\"knob\" subgroup=\"wheel\" radius=\"0.2\"/>\n"
                     "</model>\n"},
    };
}

Seeds CharacterSeeds()
{
    // Parts the pieces of one input: the definition, the animation configuration and the mesh, in
    // that order. A piece that is not needed still takes its place.
    const std::string next = "\n#--\n";
    const std::string mesh = BoxMesh(3, {"tag_weapon", "tag_torso", "tag_head"});
    // The definition names four mesh files, while the weapon seed carries a single mesh piece.
    const std::string weapon = "<character name=\"w\" type=\"weapon\"><normal file=\"weapon.md3\"/>"
                               "<hand file=\"hand.md3\"/><flash file=\"flash.md3\"/><barrel file=\"barrel.md3\"/>"
                               "</character>";
    // The weapon seed puts two separators in a row, which leaves the configuration piece empty and
    // keeps the mesh third. The seed with missing meshes is the definition alone, with no
    // separator at all.
    return {{"missing-meshes", "<character name=\"q\" type=\"player\"/>"},
            {"player", "<character name=\"p\" type=\"player\"/>" + next +
                           md3::WriteAnimationConfig(StandardConfig("m", 1, 15)) + next + mesh},
            {"player-three-frames", "<character name=\"p\" type=\"player\"/>" + next +
                                        md3::WriteAnimationConfig(StandardConfig("f", 3, 10)) + next + mesh},
            {"player-default-type", "<character name=\"p\"/>" + next + "0 1 0 0\n" + next + mesh},
            {"weapon", weapon + next + next + mesh}};
}

Seeds FontSeeds()
{
    std::string glyphs = "Font\nsheet.tga\n13\n";
    // Thirteen characters, the same number as the count line above and the loop below; a change to
    // one needs the other two. The ninth is a space, so its line starts with a blank that is the
    // glyph and not padding.
    const char* const characters = "ABCDEFGH abc!";
    for (int i = 0; i < 13; ++i) {
        char line[64];
        // For i = 2 the line is \"C 10 0.1250 0.0 0.0625 0.0625\": the second number goes round 8,
        // 9 and 10, and the third moves on by a sixteenth for each glyph.
        std::snprintf(line, sizeof line, "%c %d %.4f 0.0 0.0625 0.0625\n", characters[i], 8 + i % 3, i * 0.0625);
        glyphs += line;
    }
    // The count is wrong in three ways: below zero with a glyph following, absent because the file
    // ends first, and 99 with only a few lines behind it. Those few include a line without
    // numbers, an empty one and a letter where a number belongs.
    return {{"negative-count", "Font\nmissing.tga\n-3\nA 1 0 0 0 0\n"},
            {"no-count", "Font\nsheet.tga\n"},
            {"sheet-and-glyphs", glyphs + "\n#sheet\n" + test::TgaBytes(4, 4, Stripes)},
            {"short-count", "Font\nsheet.tga\n99\nA 8 0 0 0.1 0.1\nbad line\n\nB x 0 0 0 0\n"}};
}

// Small pictures of every kind the image and texture targets decode, behind the number that
// picks their name in both targets' lists: 0 ".tga", 1 no extension (TGA), 2 ".png", 3 ".jpg",
// 4 ".bmp".
Seeds PictureSeeds()
{
    // With three columns the largest colour is 2 * 0x187828 = 0x30F050, so no channel carries into
    // the next. A fourth column would need the masks that Stripes has.
    std::string bottomUp = test::RawTgaBytes(3, 2, 24, [](int x, int) { return std::uint32_t(x) * 0x187828u; });
    bottomUp[17] = 0; // rows from the bottom up
    const std::string rgba = test::TgaBytes(4, 4, Stripes);
    // The formulas fit their pixels: the grey PNG reaches 202, the grey TGA 144 and the palette
    // index 183, all below 256, and the 16-bit value stays at 0x369D. The truncated seed loses its
    // last 42 bytes while its header still announces 4 x 4 pixels.
    return {{"bmp-4x4", NameChoice(4) + WrittenImage(test::WriteBmpImage, 4, 4, Gradient)},
            {"jpg-8x8", NameChoice(3) + WrittenImage(test::WriteJpegImage, 8, 8, Gradient)},
            {"png-8x8", NameChoice(2) + WrittenImage(test::WritePngImage, 8, 8, Gradient)},
            {"png-grey-5x3", NameChoice(2) + GreyPngBytes(5, 3, [](int x, int y) { return std::uint8_t(x * 50 + y); })},
            {"tga-3x2-rgb-bottom-up", NameChoice(0) + bottomUp},
            {"tga-4x4-rgba", NameChoice(0) + rgba},
            {"tga-4x4-rle", NameChoice(0) + RunLengthTgaBytes(4, 4, 0)},
            {"tga-grey-noext", NameChoice(1) + GreyTgaBytes(4, 4, [](int x, int y) { return std::uint8_t(x * y * 16); })},
            {"tga-palette-4x4", NameChoice(0) + test::RawTgaBytes(4, 4, 8, [](int x, int y) { return x * 60 + y; })},
            {"tga-16bit-4x2", NameChoice(0) + test::RawTgaBytes(4, 2, 16, [](int x, int y) { return x * 0x1234 + y; })},
            {"tga-truncated", NameChoice(0) + rgba.substr(0, rgba.size() - 42)}};
}

// Height maps behind the number that picks their name: 0 ".tga", 1 no extension (TGA),
// 2 ".png", 3 ".bmp".
Seeds HeightmapSeeds()
{
    // The steepest corner stays inside a byte at both sizes used: 16 * 10 = 160 for 17 x 17 and 19
    // * 10 = 190 for 20 x 20.
    const auto slope = [](int x, int y) { return std::uint8_t(x * 7 + y * 3); };
    // Index 3 is \".bmp\" here but \".jpg\" in PictureSeeds, so numbers cannot be carried over
    // from one list to the other. In the 33 x 33 map x * x + y passes 255 from column 16 on and
    // wraps to 0, which puts cliffs into the ground. The other sizes include a map that is not
    // square and one of a single pixel.
    return {{"grey-17", NameChoice(0) + GreyTgaBytes(17, 17, slope)},
            {"grey-33", NameChoice(1) + GreyTgaBytes(33, 33, [](int x, int y) { return std::uint8_t(x * x + y); })},
            {"not-square", NameChoice(0) + GreyTgaBytes(17, 9, [](int x, int) { return std::uint8_t(x); })},
            {"one-pixel", NameChoice(0) + GreyTgaBytes(1, 1, [](int, int) { return std::uint8_t(9); })},
            {"png-20", NameChoice(2) + GreyPngBytes(20, 20, slope)},
            {"rgba-16", NameChoice(0) + test::TgaBytes(16, 16, Stripes)},
            {"rle-48", NameChoice(0) + RunLengthTgaBytes(48, 48, 0)},
            {"bmp-17", NameChoice(3) + WrittenImage(test::WriteBmpImage, 17, 17, Gradient)},
            {"palette-9", NameChoice(0) + test::RawTgaBytes(9, 9, 8, [](int x, int y) { return x * 20 + y; })}};
}

// Programs over the script target's world (see targets/script.cpp): a player with a gun and
// robots; a prop carrying a rocket; a walking character that fires from its think event; fog,
// shading and materials; the joint functions on a character's joints and a slider; and
// scriptable entities with properties and events on objects that go away.
Seeds ScriptSeeds()
{
    // The target stores an answer in its next slot only when it is not nil, and handles such as
    // hero refer to those answers later. That is why calls expected to answer nil are written with
    // CallAnsweringNil throughout: the wrong one of the two would make later handles name other
    // slots. Numbers and names must be entries of kNumbers and kNames.
    CScriptProgram player;
    player.Call("LoadModel", {Name("hero.oz3")});
    const auto hero = player.Call("CreatePlayerCharacter", {Name("hero.oz3")});
    player.Call("SetPlayerObject", {hero});
    const auto gun = player.Call("CreateRangedWeapon", {Name("crate.ozm"), Name("x"), Name("smoke.tga")});
    player.Call("SetNPCCurrentWeapon", {hero, gun});
    player.Call("FireWeapon", {hero});
    player.Call("CreateRobot");
    // A frame moves the clock by less than kFrameMilliseconds (1500), so two seconds take two
    // frames. Frame(0) runs a frame while the clock stands still.
    player.Frame(1000);
    player.Frame(1000);
    player.Frame(0);
    // The collection runs while the player and the gun are still in use, with a frame after it to
    // touch whatever was freed too early.
    player.Collect();
    player.Frame(500);
    player.Call("GetClosestRobot", {Number(1000), Number(3), Number(1000)});

    CScriptProgram rocket;
    const auto crate = rocket.Call("CreateDooDad", {Name("crate.ozm")});
    // The prop gets a position that is not a number and is then handed to the projectile as its
    // last argument, so the bad value can travel on from there.
    rocket.Call("SetPosition", {crate, Number(0), Number(kNaN), Number(0)});
    // Nine arguments, which is kMaxArguments, the most a call in a program can carry.
    const auto missile = rocket.Call("CreateRangedWeaponProjectile", {Name("rocket.ozm"), Number(100), Number(10),
                                                                      Number(1), Number(0), Number(1), Number(0.01),
                                                                      Number(2), crate});
    rocket.Call("CreateRadialParticleSystem", {Number(1), Number(1), Number(1), Name("smoke.tga"), Number(1e6)});
    rocket.Frame(16);
    rocket.Frame(16);
    rocket.Call("GetPosition", {missile});
    rocket.Frame(0);
    rocket.Call("SetPosition", {missile, Number(1), Number(1), Number(1)});

    CScriptProgram walker;
    walker.Call("LoadTerrainHeightmap", {Name("flat.tga")});
    walker.Call("LoadModel", {Name("walker.ozm")});
    const auto npc = walker.Call("CreateNPC", {Name("walker.ozm")});
    const auto thinker = walker.Call("CreateScriptableEntity");
    walker.Call("AttachScriptableEntityToTarget", {thinker, npc});
    walker.Call("SetScriptableEntityEventFunction", {thinker, Name("OnThink"), Name("Ev2")});
    // Uneven steps that add up to 1850 ms, so the think event is met after short and long gaps
    // alike.
    for (std::uint32_t step : {100, 100, 700, 900, 50})
        walker.Frame(step);

    // Each group of settings is followed by a frame, so that it is in force while one runs.
    // SetFogColor goes through Call and the other fog functions through CallAnsweringNil, since
    // only the answers that are not nil take up a slot.
    CScriptProgram looks;
    looks.CallAnsweringNil("EnableFog");
    looks.Call("SetFogColor", {Number(0.5), Number(0.5), Number(1)});
    looks.CallAnsweringNil("SetFogNear", {Number(10)});
    looks.CallAnsweringNil("SetFogFar", {Number(1000)});
    looks.CallAnsweringNil("EnableWireframe");
    looks.Frame(16);
    looks.CallAnsweringNil("EnableFlatShading");
    looks.Call("LoadMaterial", {Name("smoke.tga")});
    // A font description given as a material, and in the next line a file that does not exist.
    looks.Call("LoadMaterial", {Name("defaultfont.ozf")});
    looks.Call("LoadMaterial", {Name("missing.tga")});
    looks.Call("LoadTerrainHeightmap", {Name("flat.tga")});
    looks.Call("SetTerrainMaterial", {Name("flat.tga")});
    looks.Frame(16);
    looks.CallAnsweringNil("EnableSmoothShading");
    // The fog is set again with values no picture can use: a colour of nan, infinity and -1, a
    // near distance of minus infinity and a far one of 0.
    looks.Call("SetFogColor", {Number(kNaN), Number(kInfinity), Number(-1)});
    looks.CallAnsweringNil("SetFogNear", {Number(-kInfinity)});
    looks.CallAnsweringNil("SetFogFar", {Number(0)});
    looks.Frame(16);
    looks.CallAnsweringNil("DisableFog");
    // A second height map is loaded while the first is in place, and a frame then runs on the
    // result.
    looks.Call("LoadTerrainHeightmap", {Name("smoke.tga")});
    looks.Frame(16);

    // The joint functions are first used on joints of their own kind, then with the wrong kind, a
    // zero axis and numbers that are not finite. Frames in between let the simulation work on what
    // each group left behind.
    CScriptProgram joints;
    joints.Call("LoadModel", {Name("walker.ozm")});
    const auto body = joints.Call("CreateNPC", {Name("walker.ozm")});
    const auto knee = joints.Call("GetNPCJoint", {body, Name("knee")});
    const auto ankle = joints.Call("GetNPCJoint", {body, Name("ankle")});
    joints.Call("AddTorqueToHingeJoint", {knee, Number(10)});
    joints.Call("SetHingeMotorForce", {knee, Number(100)});
    joints.Call("SetHingeMotorVelocity", {knee, Number(1)});
    joints.Call("AddHinge2Torques", {ankle, Number(1), Number(-1)});
    joints.Call("SetHinge2MotorForce", {ankle, Number(2), Number(100)});
    joints.Call("SetHinge2MotorVelocity", {ankle, Number(1), Number(0.5)});
    joints.Frame(16);
    const auto robot = joints.Call("CreateRobot");
    // The second body is nil here, so the slider has one object only; a later call joins the robot
    // to the character.
    const auto slider = joints.Call("CreateSliderJoint", {robot, Nil()});
    joints.Call("SetSliderJointAxis", {slider, Number(0), Number(1), Number(0)});
    joints.Call("SetSliderMotorVelocity", {slider, Number(1)});
    joints.Call("SetSliderMotorMaxForce", {slider, Number(100)});
    joints.Call("SetSliderStop", {slider, Number(2)});
    // A hinge function is given the slider, so the kind of the joint has to be checked. The axis
    // of length zero in the next line has no direction to normalise.
    joints.Call("SetHingeMotorForce", {slider, Number(1)});
    joints.Call("SetSliderJointAxis", {slider, Number(0), Number(0), Number(0)});
    joints.Call("CreateSliderJoint", {robot, body});
    joints.Frame(16);
    joints.Frame(16);
    // An infinite force and a stop that is not a number are set just before a longer frame, a
    // collection and one more frame.
    joints.Call("SetHinge2MotorVelocity", {ankle, Number(2), Number(kInfinity)});
    joints.Call("SetSliderStop", {slider, Number(kNaN)});
    joints.Frame(100);
    joints.Collect();
    joints.Frame(16);

    CScriptProgram events;
    events.Call("LoadModel", {Name("hero.oz3")});
    const auto me = events.Call("CreatePlayerCharacter", {Name("hero.oz3")});
    events.Call("SetPlayerObject", {me});
    const auto mine = events.Call("CreateScriptableEntity");
    events.Call("AttachScriptableEntityToTarget", {mine, me});
    events.Call("CreateScriptableEntityProperty", {mine, Name("hp"), Name("number")});
    events.Call("SetScriptableEntityProperty", {mine, Name("hp"), Number(100)});
    events.Call("GetScriptableEntityProperty", {mine, Name("hp")});
    // The property holds the very object its entity is attached to, so the two refer to each
    // other. It is read back near the end, after frames and a collection.
    events.Call("CreateScriptableEntityProperty", {mine, Name("x"), Name("handle")});
    events.Call("SetScriptableEntityProperty", {mine, Name("x"), me});
    events.Call("SetScriptableEntityEventFunction", {mine, Name("OnFire"), Name("Ev3")});
    const auto pistol = events.Call("CreateRangedWeapon", {Name("crate.ozm"), Name("x"), Name("smoke.tga")});
    events.Call("SetNPCCurrentWeapon", {me, pistol});
    events.Call("GetWeaponForward", {pistol});
    events.Call("SetNPCWeaponForward", {me, Number(1), Number(0), Number(0)});
    events.Call("FireWeapon", {me});
    events.Frame(1000);
    const auto bot = events.Call("CreateRobot");
    const auto botMind = events.Call("CreateScriptableEntity");
    events.Call("AttachScriptableEntityToTarget", {botMind, bot});
    events.Call("SetScriptableEntityEventFunction", {botMind, Name("OnThink"), Name("Ev1")});
    // Nine arguments again, the last of them the player. The entity made next is attached to this
    // projectile and bound to its OnDetonate event.
    const auto shell = events.Call("CreateRangedWeaponProjectile", {Name("rocket.ozm"), Number(1000), Number(0),
                                                                    Number(-1), Number(0), Number(1), Number(0.5),
                                                                    Number(1), me});
    const auto fuse = events.Call("CreateScriptableEntity");
    events.Call("AttachScriptableEntityToTarget", {fuse, shell});
    events.Call("SetScriptableEntityEventFunction", {fuse, Name("OnDetonate"), Name("Ev2")});
    // Bound to a function, bound again, and bound under an event the engine never raises.
    events.Call("SetScriptableEntityEventFunction", {mine, Name("OnThink"), Function("Ev1")});
    events.Call("SetScriptableEntityEventFunction", {mine, Name("OnThink"), Function("Boom")});
    events.Call("SetScriptableEntityEventFunction", {mine, Name("Ev1"), Function("Ev3")});
    events.Call("CreateLinearParticleSystem", {shell, Name("smoke.tga"), Number(0.01)});
    events.Frame(1000);
    events.Frame(1000);
    // Two seconds of frames have passed since the shell was made. The fuse is asked for its target
    // and the shell is moved whether or not the shell is still there.
    events.Call("GetScriptableEntityTarget", {fuse});
    events.Call("SetPosition", {shell, Vector(1, 2, 3)});
    events.Collect();
    events.Call("GetForward", {me});
    events.Call("SetForward", {me, Number(0), Number(0), Number(1)});
    events.Call("SetRotation", {me, Number(0), Number(1), Number(0), Number(0.5)});
    events.Call("ApplyForce", {me, Vector(0, 100, 0)});
    events.CallAnsweringNil("CreateMeleeWeapon");
    // The position comes as one table here, while the first program passes it as three numbers.
    events.Call("GetClosestRobot", {Vector(0, 0, 0)});
    events.Frame(16);
    // The property was declared as a number, and now a boolean is put into it.
    events.Call("SetScriptableEntityProperty", {mine, Name("hp"), Boolean(true)});
    events.Call("GetScriptableEntityProperty", {mine, Name("x")});
    events.Frame(16);

    // The author's functions: a frame function and a key function that reach the rest, labels with
    // awkward text, a guard told what to do, the world asked, robots moved, objects deleted.
    CScriptProgram author;
    author.Call("LoadTerrainHeightmap", {Name("flat.tga")});
    author.Call("SetFrameFunction", {Name("Tick")});
    author.Call("SetKeyFunction", {Name("OnKey")});
    author.Call("SetDefaultControls", {Boolean(false)});
    author.Call("SetFrameRateLimit", {Number(1000)});
    author.Call("LoadModel", {Name("hero.oz3")});
    const auto you = author.Call("CreatePlayerCharacter", {Name("hero.oz3")});
    author.Call("SetPlayerObject", {you});
    author.Call("LoadModel", {Name("walker.ozm")});
    const auto guard = author.Call("CreateNPC", {Name("walker.ozm")});
    author.Call("MoveForward", {you});
    author.Call("Turn", {you, Number(0.5), Number(-1)});
    author.Call("StopMoving", {guard});
    author.Call("MoveBackward", {guard});
    author.Call("ApplyDamage", {you, Number(10)});
    author.Call("GetHealth", {you});
    author.Call("GetKind", {guard});
    const auto label = author.Call("CreateLabel", {Name("Score: 12"), Number(10), Number(10)});
    // The text is 64 KiB long with every byte value in it, far from what a label normally shows.
    author.Call("SetLabelText", {label, LongText()});
    author.Call("SetLabelColor", {label, Number(1), Number(0.5), Number(kNaN)});
    author.Call("SetLabelPosition", {label, Number(100), Number(1e30)});
    author.Call("ShowFrameRate", {Boolean(false)});
    author.Call("GetTerrainHeight", {Number(10), Number(10)});
    author.Call("CastRay", {Vector(100, 1000, 100), Vector(0, -1, 0), Number(1e6)});
    author.Call("SetRobotArea", {Number(0), Number(0), Number(100), Number(100), Number(10)});
    author.Call("SetRobotReinforcements", {Number(2), Number(3)});
    author.Call("CreateRobot");
    author.Frame(16);
    author.Call("IsKeyDown", {Name("left shift")});
    author.CallAnsweringNil("IsKeyDown", {Name("no such key")});
    author.Call("IsMouseButtonDown", {Number(1)});
    author.Call("GetMouseMotion");
    // Both handles stay in their slots after the objects are deleted. A frame later GetKind is
    // asked about the guard and is expected to answer nil.
    author.Call("DeleteObject", {guard});
    author.Call("DeleteObject", {label});
    author.Frame(16);
    author.CallAnsweringNil("GetKind", {guard});
    // Boom fails on every call, so the next frame has to survive an error in its frame function.
    // Tick then takes over, passed as the function itself where the first call gave its name.
    author.Call("SetFrameFunction", {Name("Boom")});
    author.Frame(16);
    author.Call("SetFrameFunction", {Function("Tick")});
    author.Call("SetKeyFunction", {Function("OnKey")});
    author.Frame(16);
    author.Call("GetTime");
    author.Call("GetFrameTime");
    author.Frame(16);
    author.Call("SetMouseGrab", {Boolean(true)});
    // A string where a boolean belongs; SetFullscreen gets a number in the same way below.
    author.Call("SetMouseGrab", {Name("up")});
    // These bytes must equal the entry in kNames exactly, as the input can only carry that entry's
    // index.
    author.Call("SetWindowTitle", {Name("\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xff\x01")});
    author.Call("SetWindowTitle", {LongText()});
    author.Call("SetFullscreen", {Boolean(true)});
    author.Call("SetFullscreen", {Number(1)});
    author.Frame(16);
    // One more frame is run after Quit, so the engine has to cope with being stepped once it was
    // told to stop.
    author.Call("Quit");
    author.Frame(16);

    // Sound: a sound played where the listener is, at a point and following an object, looped,
    // stopped; music from a file that is no sound and from a missing one; volumes and distances
    // beyond their ranges.
    CScriptProgram sound;
    sound.Call("LoadModel", {Name("crate.ozm")});
    const auto box = sound.Call("CreateDooDad", {Name("crate.ozm")});
    const auto tone = sound.Call("LoadSound", {Name("tone.wav")});
    sound.CallAnsweringNil("LoadSound", {Name("missing.ogg")});
    sound.CallAnsweringNil("LoadSound", {Name("flat.tga")});
    // PlaySound in its three forms: the sound alone, at a point given as a table, and on an
    // object. The last of them is set to loop and is the one no later call stops.
    const auto own = sound.Call("PlaySound", {tone});
    const auto there = sound.Call("PlaySound", {tone, Vector(10, 0, 0), Number(0.5), Number(2)});
    const auto follows = sound.Call("PlaySound", {tone, box, Number(1), Number(1)});
    sound.Call("SetSoundLooping", {follows, Boolean(true)});
    sound.Call("SetSoundDistance", {Number(10), Number(1000)});
    sound.Call("SetVolume", {Number(1), Number(0.5)});
    sound.Frame(16);
    sound.CallAnsweringNil("PlaySound", {tone, Vector(kNaN, 0, 0), Number(kInfinity), Number(-1)});
    sound.Call("SetVolume", {Number(2), Number(-1)});
    // The first distance is larger than the second here, the reverse of the 10 and 1000 set
    // before.
    sound.Call("SetSoundDistance", {Number(100), Number(1)});
    sound.Call("StopSound", {there});
    sound.Call("StopSound", {own});
    sound.Call("PlayMusic", {Name("tone.wav"), Boolean(true)});
    sound.Frame(100);
    // Unlike LoadSound, PlayMusic is written with Call even for a missing file and for one that is
    // no sound, so its answer counts as one that is not nil.
    sound.Call("PlayMusic", {Name("missing.ogg")});
    sound.Call("PlayMusic", {Name("flat.tga")});
    sound.Call("StopMusic");
    sound.Frame(16);

    return {{"player-and-robots", player.Bytes()},     {"rocket-and-prop", rocket.Bytes()},
            {"walker-fires-rockets", walker.Bytes()},  {"fog-shading-materials", looks.Bytes()},
            {"joints-and-sliders", joints.Bytes()},    {"entities-and-events", events.Bytes()},
            {"authors-functions", author.Bytes()}, {"sound", sound.Bytes()}};
}

// Whole recordings: the sample play-through with checks now and then, one without frames, and one
// whose last frame was cut by a quit with many checks of many items.
Seeds RecordingSeeds()
{
    // The header's values are fixed, not taken from the clock or the running engine, so each run
    // writes the same bytes.
    SRecordingHeader header;
    header.engineVersion = "0.0.4";
    header.scriptChecksum = 0x0123456789ABCDEFull;
    header.epoch = 1797206400;
    std::vector<SRecordedFrame> many;
    // The sample is repeated forty times without the frames whose last event is a quit, as a quit
    // halfway would not fit a recording that goes on. The check for an empty list has to come
    // first, because back() needs an element.
    for (int i = 0; i < 40; ++i)
        for (const SRecordedFrame& frame : test::SampleFrames())
            if (frame.input.events.empty() || frame.input.events.back().type != SInputFrame::EEvent::Quit)
                many.push_back(frame);
    // The sample's final frame is added once, after all the repeats, to close the recording.
    many.push_back(test::SampleFrames().back());
    return {{"sample", test::RecordingBytes(header, test::SampleFrames(), 3)},
            {"empty", test::RecordingBytes(header, {}, 60)},
            {"long", test::RecordingBytes(header, many, 60, 40)}};
}

// Ties a target to the function that makes its seeds. Two targets may share a function: image and
// texture both use PictureSeeds, which then runs once for each.
struct STarget
{
    // Also the name of the folder under FOLDER that holds the seeds. main empties that folder, so
    // a name must be unique and not empty.
    const char* name;
    Seeds (*make)();
};

// Every fuzz target (fuzz/CMakeLists.txt lists the same).
const STarget kTargets[] = {
    {"file", FileSeeds},           {"archive", ArchiveSeeds},     {"obj", ObjSeeds},
    {"md3", Md3Seeds},             {"animation", AnimationSeeds}, {"xml", XmlSeeds},
    {"definition", DefinitionSeeds}, {"character", CharacterSeeds}, {"font", FontSeeds},
    {"image", PictureSeeds},       {"heightmap", HeightmapSeeds}, {"texture", PictureSeeds},
    {"script", ScriptSeeds},       {"recording", RecordingSeeds},
};

} // namespace

// Exits with 0 when every seed was written, 1 when something threw and 2 for a wrong number of
// arguments.
int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmar-fuzz-seeds FOLDER\n");
        return 2;
    }
    try {
        // Made absolute before the scratch folder exists, so that a relative FOLDER is taken from
        // where the program was started.
        const fs::path out = fs::absolute(argv[1]);
        // The image writers write files; they write them in a folder of their own.
        test::CTempDir scratch;
        for (const STarget& target : kTargets) {
            const fs::path folder = out / target.name;
            // Emptying the folder first keeps seeds that were renamed or dropped from staying
            // behind. The calls without an error code throw on failure, which ends the run in the
            // handler below.
            fs::remove_all(folder);
            fs::create_directories(folder);
            // The seeds are made after the folder was emptied: if make throws, this folder stays
            // empty, earlier targets are complete and later ones keep what they had.
            for (const auto& [name, bytes] : target.make())
                test::WriteFile(folder / name, bytes);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmar-fuzz-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
