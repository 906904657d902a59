/*
 * Gives the pages of an Ogg stream held in memory a new serial number and a checksum to match. A
 * first pass checks the whole stream and records where its pages lie; only then does a second pass
 * write, so a refusal leaves the bytes as they were. No page changes its size, so the recorded
 * places stay valid.
 */
#include "OggPages.h"

#include <array>
#include <vector>

namespace sfx {

namespace {

constexpr std::size_t kHeaderSize = 27; // up to and including the segment count
constexpr std::size_t kSerialAt = 14, kChecksumAt = 22, kSegmentsAt = 26;

// Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, most significant bit first, no
// reflection, starting from zero.
std::uint32_t OggChecksum(const std::string& bytes, std::size_t from, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            // Runs one byte through the polynomial bit by bit, so that the loop over the page can
            // take a whole byte per step.
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            entries[i] = r;
        }
        return entries;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = from; i < from + size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ std::uint8_t(bytes[i])) & 0xff];
    return crc;
}

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

bool SetOggSerial(std::string& bytes, std::uint32_t serial)
{
    // Where each page starts and how long it is, all found before anything is changed.
    std::vector<std::pair<std::size_t, std::size_t>> pages;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at < kHeaderSize || bytes.compare(at, 4, "OggS") != 0)
            return false;
        // The cast matters: where char is signed, a count of 200 would come out negative.
        const std::size_t segments = std::uint8_t(bytes[at + kSegmentsAt]);
        if (bytes.size() - at < kHeaderSize + segments)
            return false;
        std::size_t size = kHeaderSize + segments;
        // Each table byte is one segment's length: entries 255 and 10 make a page of 27 + 2 + 265
        // = 294 bytes.
        for (std::size_t s = 0; s < segments; ++s)
            size += std::uint8_t(bytes[at + kHeaderSize + s]);
        if (bytes.size() - at < size)
            return false;
        pages.emplace_back(at, size);
        at += size;
    }
    if (pages.empty())
        return false;
    for (const auto& [at, size] : pages) {
        PutLittleEndian(bytes, at + kSerialAt, serial);
        // The checksum is taken over the new serial and with its own field at zero, so both are
        // written first.
        PutLittleEndian(bytes, at + kChecksumAt, 0);
        PutLittleEndian(bytes, at + kChecksumAt, OggChecksum(bytes, at, size));
    }
    return true;
}

} // namespace sfx
