#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct PHYSFS_File;

// Raised by the CFile constructor when no source has the file.
class CFileOpenError : public std::runtime_error
{
public:
    CFileOpenError() : std::runtime_error("Unablet to open file!") {}
};

// One open file, read from the first source that has it: the working directory,
// then "data/", then the virtual file system's search path. A plain file can be
// mapped into memory whole. Not copyable; closes its source when destroyed.
class CFile
{
public:
    // Opens name; throws CFileOpenError when no source has it. Positioned at the first byte, unmapped.
    explicit CFile(const std::string& name);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Back to the first byte.
    void Rewind();
    // The current byte position.
    int Tell() const;
    // Moves to offset from the start (origin 0), the current position (1) or the end (2);
    // a mapped file clamps to its bounds. Returns 0, or -1 when the source refused.
    int Seek(int offset, int origin);
    // Reads up to count bytes into dest. Returns -1 for count 0; a search-path file returns
    // count when the whole block was read, else 0; a mapped file the bytes copied; a plain
    // file the operating system's count (0 at the end, -1 on error).
    int Read(void* dest, unsigned count);
    // Reads exactly 4 (2) bytes in file order; 0, or -1 when fewer were there.
    int ReadInt32(void* dest);
    int ReadInt16(void* dest);
    // Fills line with the next line, keeping its CR or LF (the LF of a CR LF pair is dropped);
    // returns its length, or -1 at the end of the file with nothing read.
    int ReadLine(std::string& line);
    // The file's length in bytes.
    int GetLength() const;
    // Replaces out with every byte from the current position to the end; 0, or -1 on a read error.
    int ReadAll(std::string& out);

    // The whole file's bytes, valid until Unmap or destruction; null for a search-path
    // file or when the mapping cannot be made (an empty file). Repeated calls return the same base.
    const std::uint8_t* Map();
    // Releases the mapping; the file reads from its descriptor again.
    void Unmap();
    bool IsMapped() const { return m_mapped; }
    const std::uint8_t* GetMappedData() const { return m_mapBase; }

private:
    bool OpenPlain(const std::string& path);

    PHYSFS_File* m_handle = nullptr;
    bool m_mapped = false;
    int m_fd = -1;
    std::uint32_t m_mapSize = 0;
    const std::uint8_t* m_mapBase = nullptr;
    const std::uint8_t* m_mapPos = nullptr;
};
