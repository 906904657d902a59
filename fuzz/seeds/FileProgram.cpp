/*
 * Builds inputs for the file target byte by byte. The constructor writes the two length bytes and
 * the content; each step method checks its numbers, lets AddStep choose the step byte, then
 * appends what that step reads. The checks come before anything is appended, so a refused step
 * throws and leaves the program as it was.
 */
#include "FileProgram.h"

#include <stdexcept>

namespace seeds {

namespace {

using namespace fuzz::file;

std::string U32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

} // namespace

CFileProgram::CFileProgram(const std::string& content) : m_length(std::uint32_t(content.size()))
{
    if (content.size() > kMaxLength)
        throw std::invalid_argument("the file target holds at most " + std::to_string(kMaxLength) + " bytes");
    m_bytes += char(m_length >> 8);
    m_bytes += char(m_length);
    m_bytes += content;
}

CFileProgram& CFileProgram::Read(EFileKind file, std::uint32_t count)
{
    if (count >= m_length + 8)
        throw std::invalid_argument("a read of " + std::to_string(count) + " bytes is past the target's");
    AddStep(file, EFileStep::Read);
    m_bytes += U32(count);
    return *this;
}

CFileProgram& CFileProgram::Seek(EFileKind file, int offset, int origin)
{
    // The target takes length + 10 off again, so every allowed offset is stored as zero or more:
    // with 512 bytes of content, -3 becomes 519 and -522 becomes 0.
    const long long stored = (long long)offset + m_length + 10;
    if (stored < 0 || stored > 2 * (long long)m_length + 20 || origin < 0 || origin > 3)
        throw std::invalid_argument("a seek to " + std::to_string(offset) + " is past the target's");
    AddStep(file, EFileStep::Seek);
    m_bytes += U32(std::uint32_t(stored));
    m_bytes += char(origin);
    return *this;
}

CFileProgram& CFileProgram::Do(EFileKind file, EFileStep step)
{
    if (step == EFileStep::Read || step == EFileStep::Seek || step == EFileStep::Count)
        throw std::invalid_argument("Read and Seek take their numbers");
    AddStep(file, step);
    return *this;
}

CFileProgram& CFileProgram::OnEach(EFileStep step)
{
    for (EFileKind file : {EFileKind::Plain, EFileKind::Mapped, EFileKind::SearchPath})
        Do(file, step);
    return *this;
}

void CFileProgram::AddStep(EFileKind file, EFileStep step)
{
    // The smallest byte whose upper bits name the file and whose value names the step.
    const unsigned files = unsigned(EFileKind::Count), steps = unsigned(EFileStep::Count);
    // Sixteen neighbouring values share their upper bits and cover every remainder of ten, so a
    // match exists: Mapped with ReadLine gives 22, as 22 >> 4 is 1 and 22 % 10 is 2.
    for (unsigned op = 0; op < 256; ++op)
        if ((op >> 4) % files == unsigned(file) && op % steps == unsigned(step)) {
            m_bytes += char(op);
            return;
        }
    throw std::logic_error("no step byte names that file and step");
}

} // namespace seeds
