/*
 * Builds made-up recordings for tests: a fixed list of input frames, checks computed from a
 * frame's number, and the bytes the engine's writer makes of both. RecordingBytes sends them
 * through a scratch file in /tmp, reads that back and deletes it. SampleCheck depends on nothing
 * but its arguments, so a test can call it again to get the check expected after a frame.
 */
#include "support/RecordingFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace test {

std::vector<SRecordedFrame> SampleFrames()
{
    using E = SInputFrame::EEvent;
    std::vector<SRecordedFrame> frames;
    // input is taken by value, so the caller's copy keeps its fields, and they carry over into the
    // next frame unless changed or reset with = {}.
    const auto add = [&](std::uint32_t ticks, SInputFrame input, bool reload = false) {
        SRecordedFrame frame;
        frame.ticks = ticks;
        frame.reload = reload;
        frame.input = std::move(input);
        frames.push_back(std::move(frame));
    };
    SInputFrame input;
    add(310, input);
    input.events = {{E::KeyDown, 96, '`'}, {E::KeyDown, 273, 0}, {E::Focus, 1}};
    input.toggled = {96, 273};
    input.mouseX = 400;
    input.mouseY = 300;
    add(327, input);
    input.events = {{E::KeyUp, 96}, {E::ButtonDown, 1}, {E::ButtonDown, 5}, {E::Shown, 0}};
    input.toggled = {96};
    input.buttons = 1 | 4;
    input.motionX = -120;
    input.motionY = 7;
    input.mouseX = 0;
    input.mouseY = 599;
    add(344, input);
    input.events.clear();
    input.toggled.clear();
    input.buttons = 0;
    input.motionX = 3000;
    input.motionY = -1;
    add(344, input, true);
    input = {};
    input.events = {{E::KeyDown, 40, '('}, {E::KeyUp, 273}, {E::Shown, 1}, {E::KeyDown, 322, 0xFFFF}};
    input.toggled = {273, 322};
    input.mouseX = 799;
    input.mouseY = 1;
    add(4294967000u, input); // the clock wraps between frames
    input = {};
    input.mouseX = 799;
    input.mouseY = 1;
    // In 32-bit unsigned arithmetic 20 - 4294967000 is 316, the ticks that pass across the wrap.
    add(20, input);
    input.events = {{E::KeyDown, 27, 27}, {E::Quit}};
    add(37, input);
    return frames;
}

SWorldCheck SampleCheck(std::uint32_t frame, std::size_t items)
{
    SWorldCheck check;
    // frame + 1 keeps frame 0 from getting a sum of 0; the product wraps modulo 2^64.
    check.sum = 0x9E3779B97F4A7C15ull * (frame + 1);
    for (std::size_t i = 0; i < items; ++i)
        check.items.push_back(std::uint32_t(frame * 1000 + i));
    return check;
}

std::string RecordingBytes(const SRecordingHeader& header, const std::vector<SRecordedFrame>& frames,
                           std::uint32_t checkEvery, std::size_t items)
{
    char path[] = "/tmp/velmar-recording-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("no scratch file for a recording");
    ::close(fd);
    std::string why;
    std::uint32_t frame = 0;
    {
        CRecordingWriter writer;
        if (!writer.Open(path, header, &why))
            throw std::runtime_error(why);
        writer.AddCheck(0, SampleCheck(0, items));
        // The last frame checked, 0 for the start-up. With 7 frames and checkEvery 3, checks come
        // at 0, 3, 6 and 7; with checkEvery 7, at 0 and 7, the last not written twice.
        std::uint32_t checked = 0;
        for (const SRecordedFrame& recorded : frames) {
            writer.AddFrame(recorded);
            ++frame;
            if (checkEvery > 0 && frame % checkEvery == 0) {
                writer.AddCheck(frame, SampleCheck(frame, items));
                checked = frame;
            }
        }
        if (checked != frame)
            writer.AddCheck(frame, SampleCheck(frame, items));
        if (!writer.Finish(frame, &why))
            throw std::runtime_error(why);
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::remove(path);
    return bytes.str();
}

} // namespace test
