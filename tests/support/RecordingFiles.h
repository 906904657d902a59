#pragma once

#include "app/Recording.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// The frames of a short play-through that touches every part of the recording format: presses
// with and without a character, releases, the buttons, focus and minimising, motion both ways, the
// pointer going back and forth, held keys, a reload, and a quit ending the last frame.
std::vector<SRecordedFrame> SampleFrames();

// The bytes of a whole recording of frames written with the engine's writer: a check after the
// start-up (frame 0), after every checkEvery-th frame and after the last, each of `items` items
// made up from the frame's number.
std::string RecordingBytes(const SRecordingHeader& header, const std::vector<SRecordedFrame>& frames,
                           std::uint32_t checkEvery, std::size_t items = 3);

// The check RecordingBytes writes after frame.
SWorldCheck SampleCheck(std::uint32_t frame, std::size_t items = 3);

} // namespace test
