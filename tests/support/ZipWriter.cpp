/*
 * Builds a zip archive in memory and can write it to a file. One pass over the entries grows two
 * strings: the archive itself, with a local header before each entry's contents, and the central
 * directory, which repeats the sizes and checksum and adds the entry's offset. The directory is
 * appended after the last entry, followed by a record telling where it starts. Times and dates are
 * constants, so the bytes do not depend on when a test runs.
 */
#include "support/ZipWriter.h"

#include "support/TempDir.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace test {

namespace {

// The CRC-32 that zip uses, worked out bit by bit: it starts from all ones and is inverted at the
// end, so empty data gives 0.
std::uint32_t Crc32(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, as zip stores its numbers: 0x0102 becomes the bytes 02 01.
void Put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The raw deflate stream of data (no zlib header or trailer, as zip entries hold it).
std::string Deflate(const std::string& data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound leaves room for the whole result, so a single deflate call with Z_FINISH is
    // enough and no loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Frees zlib's state before the result is checked, so the throw below does not leak it.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

} // namespace

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries, EZipMethod method)
{
    const bool deflated = method == EZipMethod::Deflated;
    const std::uint32_t needed = deflated ? 20 : 10; // the zip version that brought deflate
    std::string archive, directory;
    for (const auto& [name, contents] : entries) {
        // Taken before the header is appended, so it is where this entry starts: after a first
        // stored entry "a" holding "xyz", the second's offset is 30 + 1 + 3 = 34.
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
        // Checksum and size describe the original contents, also when the entry is deflated; only
        // keptSize counts the compressed bytes.
        const std::uint32_t crc = Crc32(contents);
        const auto size = static_cast<std::uint32_t>(contents.size());
        const std::string kept = deflated ? Deflate(contents) : contents;
        const auto keptSize = static_cast<std::uint32_t>(kept.size());

        Put32(archive, 0x04034b50); // local file header
        Put16(archive, needed);
        Put16(archive, 0);               // flags
        Put16(archive, deflated ? 8 : 0); // method
        Put16(archive, 0);               // time
        Put16(archive, 0x21);            // date: 1980-01-01
        Put32(archive, crc);
        Put32(archive, keptSize);
        Put32(archive, size);
        Put16(archive, static_cast<std::uint32_t>(name.size()));
        Put16(archive, 0);
        archive += name;
        archive += kept;

        Put32(directory, 0x02014b50); // central directory header
        Put16(directory, 20);
        Put16(directory, needed);
        Put16(directory, 0);
        Put16(directory, deflated ? 8 : 0);
        Put16(directory, 0);
        Put16(directory, 0x21);
        Put32(directory, crc);
        Put32(directory, keptSize);
        Put32(directory, size);
        Put16(directory, static_cast<std::uint32_t>(name.size()));
        Put16(directory, 0); // extra
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, offset);
        directory += name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50); // end of central directory
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put32(archive, static_cast<std::uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries)
{
    WriteFile(path, ZipBytes(entries));
}

} // namespace test
