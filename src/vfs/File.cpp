/*
 * Reads one file through one of three backings: a PhysicsFS handle, a plain descriptor, or a
 * memory mapping of that descriptor. The constructor settles on handle or descriptor for good,
 * while Map and Unmap switch a plain file between the last two. Position, length and read calls
 * test m_handle first and m_mapped second, so whatever is left uses m_fd. The line, integer and
 * whole-file readers are built on Read and so work on each backing. A mapping has its own cursor,
 * m_mapPos, separate from the descriptor's offset.
 */
#include "vfs/File.h"

#include "core/LargeArrays.h"

#include <physfs.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::CFile(const std::string& name)
{
    if (OpenPlain(name) || OpenPlain("data/" + name))
        return;
    // PhysicsFS opens a directory inside a mounted folder as if it were a file; only
    // regular files count, as for the plain sources above.
    PHYSFS_Stat info;
    // PHYSFS_isInit comes first so that plain files can be opened while PhysicsFS is down; a name
    // found nowhere then ends in the throw below.
    if (PHYSFS_isInit() && PHYSFS_stat(name.c_str(), &info) && info.filetype == PHYSFS_FILETYPE_REGULAR)
        m_handle = PHYSFS_openRead(name.c_str());
    if (!m_handle)
        throw CFileOpenError();
}

bool CFile::OpenPlain(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A directory opens too, but it is not a file: let the next source have the name.
    struct stat info;
    // Checking the open descriptor, not the path, judges the very file that would be read. It must
    // be closed here because m_fd does not hold it yet.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

CFile::~CFile()
{
    if (m_handle) {
        PHYSFS_close(m_handle);
        return;
    }
    Unmap();
    if (m_fd >= 0)
        ::close(m_fd);
}

void CFile::Rewind()
{
    Seek(0, 0);
}

int CFile::Tell() const
{
    if (m_handle) {
        const PHYSFS_sint64 pos = PHYSFS_tell(m_handle);
        // Positions beyond INT_MAX are reported as INT_MAX, and a failure stays -1.
        return static_cast<int>(std::clamp<PHYSFS_sint64>(pos, -1, INT_MAX));
    }
    if (m_mapped)
        return static_cast<int>(m_mapPos - m_mapBase);
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return static_cast<int>(std::clamp<off_t>(pos, -1, INT_MAX));
}

int CFile::Seek(int offset, int origin)
{
    if (origin < 0 || origin > 2)
        return -1;
    if (m_handle) {
        PHYSFS_sint64 base = 0;
        if (origin == 1)
            base = PHYSFS_tell(m_handle);
        else if (origin == 2)
            base = PHYSFS_fileLength(m_handle);
        // The sum is made in 64 bits: offset -10 from the end of a 100-byte file gives 90. A
        // negative target has to be refused before the cast to unsigned, which would turn it into
        // a huge position.
        const PHYSFS_sint64 target = base + offset;
        if (base < 0 || target < 0)
            return -1;
        return PHYSFS_seek(m_handle, static_cast<PHYSFS_uint64>(target)) ? 0 : -1;
    }
    if (m_mapped) {
        const std::int64_t base = origin == 0 ? 0 : origin == 1 ? (m_mapPos - m_mapBase) : m_mapSize;
        // With 100 bytes mapped and the cursor at 40, moving by 80 gives 120, clamped to 100; the
        // next Read then returns 0.
        const std::int64_t target = std::clamp<std::int64_t>(base + offset, 0, m_mapSize);
        m_mapPos = m_mapBase + target;
        return 0;
    }
    // The range check at the top keeps origin a valid index here.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(m_fd, offset, whence[origin]) < 0 ? -1 : 0;
}

int CFile::Read(void* dest, unsigned count)
{
    if (count == 0)
        return -1;
    // The cap lets the byte count fit the int result.
    count = std::min<unsigned>(count, INT_MAX);
    if (m_handle) {
        const PHYSFS_sint64 got = PHYSFS_readBytes(m_handle, dest, count);
        return got == static_cast<PHYSFS_sint64>(count) ? static_cast<int>(count) : 0;
    }
    if (m_mapped) {
        const std::size_t left = static_cast<std::size_t>(m_mapBase + m_mapSize - m_mapPos);
        const std::size_t n = std::min<std::size_t>(count, left);
        if (n > 0)
            std::memcpy(dest, m_mapPos, n);
        m_mapPos += n;
        return static_cast<int>(n);
    }
    return static_cast<int>(::read(m_fd, dest, count));
}

int CFile::ReadInt32(void* dest)
{
    return Read(dest, 4) == 4 ? 0 : -1;
}

int CFile::ReadInt16(void* dest)
{
    return Read(dest, 2) == 2 ? 0 : -1;
}

int CFile::ReadLine(std::string& line)
{
    line.clear();
    char c;
    // Both 0 and -1 from Read end the loop, so a last line without an end is still returned, and
    // only the call after it gives -1.
    while (Read(&c, 1) == 1) {
        line += c;
        if (c == '\r') {
            char dropped;
            Read(&dropped, 1);
            break;
        }
        if (c == '\n')
            break;
    }
    if (line.empty())
        return -1;
    return static_cast<int>(std::min<std::size_t>(line.size(), INT_MAX));
}

int CFile::GetLength() const
{
    if (m_handle) {
        const PHYSFS_sint64 length = PHYSFS_fileLength(m_handle);
        return length < 0 ? 0 : static_cast<int>(std::min<PHYSFS_sint64>(length, INT_MAX));
    }
    if (m_mapped)
        return static_cast<int>(m_mapSize);
    // Measuring moves the descriptor's offset to the end, so it is put back afterwards; otherwise
    // the next Read would find nothing.
    const off_t here = ::lseek(m_fd, 0, SEEK_CUR);
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    ::lseek(m_fd, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<int>(std::min<off_t>(end, INT_MAX));
}

int CFile::ReadAll(std::string& out)
{
    const int length = GetLength();
    const int here = Tell();
    // A large file read whole (a texture inflated from an archive) fills fresh pages: huge ones
    // where the system has them, as the read pays a fault for every page it touches first.
    out.clear();
    // From position 30 of 100 bytes this makes room for 70. At the end it makes room for none, the
    // loop is skipped and the result is 0 with out empty.
    large_arrays::Resize(out, static_cast<std::size_t>(std::max(0, length - std::max(0, here))));
    std::size_t done = 0;
    // A plain file may hand its bytes over in several reads.
    while (done < out.size()) {
        const int got = Read(out.data() + done, static_cast<unsigned>(out.size() - done));
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    // A short read empties out, so a caller never sees part of a file.
    if (done != out.size()) {
        out.clear();
        return -1;
    }
    return 0;
}

const std::uint8_t* CFile::Map()
{
    if (m_handle)
        return nullptr;
    if (m_mapped)
        return m_mapBase;
    // mmap refuses a zero length, so an empty file stops here.
    const int length = GetLength();
    if (length <= 0)
        return nullptr;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (base == MAP_FAILED)
        return nullptr;
    m_mapBase = static_cast<const std::uint8_t*>(base);
    // The mapped cursor starts at the first byte wherever the descriptor stood. Mapped reads leave
    // the descriptor's offset alone, so after Unmap reading resumes from where it was before Map.
    m_mapPos = m_mapBase;
    m_mapSize = static_cast<std::uint32_t>(length);
    m_mapped = true;
    return m_mapBase;
}

void CFile::Unmap()
{
    // The destructor calls this for plain files whether mapped or not.
    if (!m_mapped)
        return;
    ::munmap(const_cast<std::uint8_t*>(m_mapBase), m_mapSize);
    m_mapBase = nullptr;
    m_mapPos = nullptr;
    m_mapSize = 0;
    m_mapped = false;
}
