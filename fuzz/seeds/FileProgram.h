#pragma once

// Inputs for the file fuzz target: a file's content and the steps done on the three files that
// hold it, written with the target's own step numbers (FileSteps.h).

#include "FileSteps.h"

#include <cstdint>
#include <string>

namespace seeds {

class CFileProgram
{
public:
    using EFileKind = fuzz::file::EFileKind;
    using EFileStep = fuzz::file::EFileStep;

    // Starts an input whose files hold content (at most the target's largest length; longer throws
    // std::invalid_argument).
    explicit CFileProgram(const std::string& content);

    // Each adds one step on file and answers the program, for the next step.
    // A read of count bytes (count at most the content's length + 7).
    CFileProgram& Read(EFileKind file, std::uint32_t count);
    // A seek to offset from origin (0 start, 1 current, 2 end, 3 none Seek knows); offset within
    // the content's length + 10 either way.
    CFileProgram& Seek(EFileKind file, int offset, int origin);
    // Any other step, which reads nothing more.
    CFileProgram& Do(EFileKind file, EFileStep step);
    // The same step on each of the three files in turn.
    CFileProgram& OnEach(EFileStep step);

    // The input's bytes so far.
    const std::string& Bytes() const { return m_bytes; }

private:
    void AddStep(EFileKind file, EFileStep step);

    std::string m_bytes;
    std::uint32_t m_length;
};

} // namespace seeds
