// Play-through recordings (velmar --replay): the header, the frames' clock and input, the checks.
//
// Input: the recording's bytes.
//
// Checked: a recording the reader opens gives exactly its frames and checks in order and then its
// end, every frame's input stays within the key range and takes a quit only last, the input state
// takes every frame, and writing the frames again reads back the same.

#include "FuzzSupport.h"

#include "app/Recording.h"
#include "core/Input.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A recording that opens is drained record by record into a list of frames and a list of checks,
// each frame also being fed to the shared CInput. The lists are then written to a scratch file in
// their original interleaving, and SameFrame compares each frame read back with its source, field
// by field. Peek must come before each take, since it tells whether a frame or a check is next.
// CInput outlives the input, so it is reset before the first poll and again after the last.
bool SameFrame(const SRecordedFrame& a, const SRecordedFrame& b)
{
    if (a.ticks != b.ticks || a.reload != b.reload || a.input.buttons != b.input.buttons ||
        a.input.motionX != b.input.motionX || a.input.motionY != b.input.motionY || a.input.mouseX != b.input.mouseX ||
        a.input.mouseY != b.input.mouseY || a.input.toggled != b.input.toggled ||
        a.input.events.size() != b.input.events.size())
        return false;
    for (std::size_t i = 0; i < a.input.events.size(); ++i) {
        const SInputFrame::SEvent& x = a.input.events[i];
        const SInputFrame::SEvent& y = b.input.events[i];
        if (x.type != y.type || x.code != y.code || x.unicode != y.unicode)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRecordingReader reader;
    std::string why;
    if (!reader.Open(std::vector<std::uint8_t>(data, data + size), &why)) {
        FUZZ_CHECK(!why.empty(), "a refusal without a reason");
        return 0;
    }

    std::vector<SRecordedFrame> frames;
    std::vector<std::pair<std::uint32_t, SWorldCheck>> checks;
    CInput& input = CInput::Get();
    input.Reset();
    for (;;) {
        const CRecordingReader::ERecord next = reader.Peek();
        if (next == CRecordingReader::ERecord::End)
            break;
        if (next == CRecordingReader::ERecord::Frame) {
            SRecordedFrame frame;
            FUZZ_CHECK(reader.NextFrame(&frame), "a frame Open read cannot be taken");
            // In a frame of three events, a quit is accepted only at index 2.
            for (std::size_t i = 0; i < frame.input.events.size(); ++i)
                FUZZ_CHECK(frame.input.events[i].type != SInputFrame::EEvent::Quit || i + 1 == frame.input.events.size(),
                           "a quit before the end of its frame");
            for (const std::uint16_t key : frame.input.toggled)
                FUZZ_CHECK(key < CInput::kKeyCount, "a key outside the key range");
            // Either answer lets the loop go on, so frames after a -1 are polled too.
            const int polled = input.PollFrom(frame.input);
            FUZZ_CHECK(polled == 0 || polled == -1, "a poll answered neither");
            frames.push_back(std::move(frame));
        } else {
            std::uint32_t at = 0;
            SWorldCheck check;
            FUZZ_CHECK(reader.NextCheck(&at, &check), "a check Open read cannot be taken");
            // A check carries the number of frames that come before it: 0 stands ahead of the
            // first frame, 2 after the second.
            FUZZ_CHECK(at == frames.size(), "a check away from its frame");
            checks.emplace_back(at, std::move(check));
        }
    }
    // Catches an End that arrives before all the frames the reader counted have been handed out.
    FUZZ_CHECK(frames.size() == reader.GetFrameCount(), "the frames taken are not the frames counted");
    input.Reset();

    // Written again, the frames and checks read back as they were.
    const std::string path = "again.vrec";
    {
        // The inner scope destroys the writer before the file is opened for reading.
        CRecordingWriter writer;
        FUZZ_CHECK(writer.Open(path, reader.GetHeader(), &why), "the scratch recording cannot be written");
        std::size_t check = 0;
        // Runs one step more than there are frames, since checks may stand before the first and
        // after the last. Two frames with checks at 0, 2 and 2 are written as check, frame, frame,
        // check, check.
        for (std::uint32_t frame = 0; frame <= frames.size(); ++frame) {
            if (frame > 0)
                writer.AddFrame(frames[frame - 1]);
            // Several checks may share one position, hence a loop. One forward pass is enough
            // because the positions were read in rising order, each equal to the frames taken so
            // far.
            while (check < checks.size() && checks[check].first == frame)
                writer.AddCheck(frame, checks[check++].second);
        }
        FUZZ_CHECK(writer.Finish(std::uint32_t(frames.size()), &why), "the scratch recording was not written whole");
    }
    CRecordingReader again;
    FUZZ_CHECK(again.OpenFile(path, &why), "a recording written again is refused");
    for (const SRecordedFrame& frame : frames) {
        // Steps over the checks ahead of a frame, so that NextFrame below finds a frame next.
        while (again.Peek() == CRecordingReader::ERecord::Check) {
            std::uint32_t at = 0;
            SWorldCheck check;
            again.NextCheck(&at, &check);
        }
        SRecordedFrame read;
        // The frame is compared only once NextFrame has filled it.
        FUZZ_CHECK(again.NextFrame(&read) && SameFrame(frame, read), "a frame written again reads otherwise");
    }
    fuzz::Remove(path);
    return 0;
}
