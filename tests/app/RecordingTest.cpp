// The recording file: what the writer writes reads back the same, and anything else is refused
// with a reason before a replay takes any of it.

#include "app/Recording.h"
#include "support/RecordingFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using E = SInputFrame::EEvent;

// The values are picked to expose a bad round trip: the checksum uses all 64 bits with the top one
// set, the epoch is negative, and the two seeds differ so that swapping them would show.
SRecordingHeader Header()
{
    SRecordingHeader header;
    header.engineVersion = "0.0.4";
    header.scriptChecksum = 0xFEDCBA9876543210ull;
    header.cSeed = 7;
    header.odeSeed = 9;
    header.epoch = -5;
    return header;
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Why reading bytes is refused; empty when it is not.
std::string Refusal(const std::string& bytes)
{
    CRecordingReader reader;
    std::string why;
    // A refusal that gives no reason gets a text of its own, since an empty result means the bytes
    // were accepted.
    return reader.Open(Bytes(bytes), &why) ? std::string() : why.empty() ? "(no reason)" : why;
}

void ExpectSameFrame(const SRecordedFrame& a, const SRecordedFrame& b, std::size_t index)
{
    EXPECT_EQ(a.ticks, b.ticks) << "frame " << index;
    EXPECT_EQ(a.reload, b.reload) << "frame " << index;
    EXPECT_EQ(a.input.buttons, b.input.buttons) << "frame " << index;
    EXPECT_EQ(a.input.motionX, b.input.motionX) << "frame " << index;
    EXPECT_EQ(a.input.motionY, b.input.motionY) << "frame " << index;
    EXPECT_EQ(a.input.mouseX, b.input.mouseX) << "frame " << index;
    EXPECT_EQ(a.input.mouseY, b.input.mouseY) << "frame " << index;
    EXPECT_EQ(a.input.toggled, b.input.toggled) << "frame " << index;
    // The sizes must agree before the loop indexes both lists. The assertion leaves this helper
    // only, and the calling test goes on to its next frame.
    ASSERT_EQ(a.input.events.size(), b.input.events.size()) << "frame " << index;
    for (std::size_t i = 0; i < a.input.events.size(); ++i) {
        EXPECT_EQ(a.input.events[i].type, b.input.events[i].type) << "frame " << index << " event " << i;
        EXPECT_EQ(a.input.events[i].code, b.input.events[i].code) << "frame " << index << " event " << i;
        EXPECT_EQ(a.input.events[i].unicode, b.input.events[i].unicode) << "frame " << index << " event " << i;
    }
}

// Walks the file record by record, with read counting the frames taken so far. Peek leaves the
// record in place, so it can be asked repeatedly before NextCheck or NextFrame consumes it.
TEST(RecordingTest, WhatIsWrittenReadsBackFrameByFrameWithItsChecksInPlace)
{
    const std::vector<SRecordedFrame> frames = test::SampleFrames();
    CRecordingReader reader;
    std::string why;
    ASSERT_TRUE(reader.Open(Bytes(test::RecordingBytes(Header(), frames, 3)), &why)) << why;
    EXPECT_EQ("0.0.4", reader.GetHeader().engineVersion);
    EXPECT_EQ(0xFEDCBA9876543210ull, reader.GetHeader().scriptChecksum);
    EXPECT_EQ(7u, reader.GetHeader().cSeed);
    EXPECT_EQ(9u, reader.GetHeader().odeSeed);
    EXPECT_EQ(-5, reader.GetHeader().epoch);
    EXPECT_EQ(frames.size(), reader.GetFrameCount());

    std::vector<std::uint32_t> checkedAfter;
    std::size_t read = 0;
    while (reader.Peek() != CRecordingReader::ERecord::End) {
        if (reader.Peek() == CRecordingReader::ERecord::Check) {
            std::uint32_t frame = 0;
            SWorldCheck check;
            ASSERT_TRUE(reader.NextCheck(&frame, &check));
            // The number stored with a check is the count of frames before it: the check numbered
            // 3 is met when three frames have been read, and the one numbered 0 comes ahead of the
            // first frame.
            EXPECT_EQ(read, frame) << "a check follows the frame it checks";
            EXPECT_EQ(test::SampleCheck(frame).sum, check.sum);
            EXPECT_EQ(test::SampleCheck(frame).items, check.items);
            checkedAfter.push_back(frame);
            continue;
        }
        SRecordedFrame frame;
        // The failed call must also leave the frame unread, because NextFrame takes that same
        // record next. Null outputs are enough here as nothing is to be delivered.
        ASSERT_FALSE(reader.NextCheck(nullptr, nullptr)) << "a frame is not taken as a check";
        ASSERT_TRUE(reader.NextFrame(&frame));
        // Stops before frames[read] would run past the end if the reader yields more frames than
        // were written.
        ASSERT_LT(read, frames.size());
        ExpectSameFrame(frames[read], frame, read);
        ++read;
    }
    EXPECT_EQ(frames.size(), read);
    // An interval of 3 gives the checks at 0, 3 and 6; the one at 7 is off that rhythm and closes
    // the run.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 3, 6, 7}), checkedAfter);
}

// Each bad file differs from an acceptable one in one respect, and the reason is matched as well,
// so a file refused for some other cause still fails the test.
TEST(RecordingTest, ACutOrDamagedOrForeignFileIsRefusedWithItsReason)
{
    const std::string whole = test::RecordingBytes(Header(), test::SampleFrames(), 3);
    // Shows that the unedited bytes are accepted, so the refusals below come from the edits.
    ASSERT_EQ("", Refusal(whole));
    // Tries every proper prefix, from the empty file to one lacking just its last byte, so cuts
    // inside a record and between records are both covered.
    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_NE("", Refusal(whole.substr(0, length))) << "cut to " << length << " bytes";

    // The end record is the last two bytes: 'E' and the frame count.
    std::string miscounted = whole;
    miscounted.back() = char(miscounted.back() + 1);
    std::string foreign = whole;
    foreign[0] = 'W';
    std::string newer = whole;
    // Byte 8 holds the format number, which is 1 in the files this reader accepts.
    newer[8] = 2;
    std::string unknownRecord = whole;
    // Placed just ahead of the two-byte end record, the stray byte stands where a record's kind is
    // expected, and the end itself stays intact.
    unknownRecord.insert(unknownRecord.size() - 2, "Z");

    SRecordedFrame quitFirst;
    quitFirst.input.events = {{E::Quit}, {E::KeyDown, 97, 'a'}};
    SRecordedFrame badKey;
    // Key codes start at 0, so kKeyCount is the first one out of range and tests the exact limit.
    badKey.input.events = {{E::KeyUp, std::uint16_t(CInput::kKeyCount)}};
    SRecordedFrame badToggle;
    badToggle.input.toggled = {std::uint16_t(CInput::kKeyCount + 10)};
    SRecordedFrame badFocus;
    badFocus.input.events = {{E::Focus, 2}};
    std::vector<SRecordedFrame> afterQuit = test::SampleFrames();
    // The sample frames finish with a quit, so even an empty frame added behind them is one too
    // many.
    afterQuit.push_back({});

    const struct
    {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"another kind of file", foreign, "not a Velmar recording"},
        {"a newer format", newer, "this engine reads format 1"},
        {"bytes after the end", whole + "F", "bytes follow the end"},
        {"an end that miscounts", miscounted, "the end counts"},
        {"an unknown record", unknownRecord, "an unknown record"},
        {"a quit before other events", test::RecordingBytes(Header(), {quitFirst}, 0), "not the last event"},
        {"a key past the last", test::RecordingBytes(Header(), {badKey}, 0), "out of range"},
        {"a held key past the last", test::RecordingBytes(Header(), {badToggle}, 0), "out of range"},
        {"a focus neither gained nor lost", test::RecordingBytes(Header(), {badFocus}, 0), "out of range"},
        {"a frame after the quit", test::RecordingBytes(Header(), afterQuit, 0), "follows the frame that ended"},
    };
    for (const auto& c : cases) {
        const std::string why = Refusal(c.bytes);
        // An accepted file gives an empty text, in which no reason can be found, so wrongly
        // accepting a case fails here too.
        EXPECT_NE(std::string::npos, why.find(c.reason)) << c.what << ": " << why;
    }
}

// Polls build on one another: toggled lists the keys that changed, not those that are down. Key 96
// goes down in frames[1] and up in frames[2], while 273 stays down with no further mention, so the
// order of the polls matters.
TEST(RecordingTest, ARecordedPollGivesTheStateTheLivePollGave)
{
    CInput& input = CInput::Get();
    // CInput is one shared object, so keys or a quit left by an earlier test must be cleared
    // first.
    input.Reset();
    const std::vector<SRecordedFrame> frames = test::SampleFrames();

    ASSERT_EQ(0, input.PollFrom(frames[1].input));
    EXPECT_TRUE(input.IsKeyDown(96));
    EXPECT_TRUE(input.IsKeyDown(273));
    ASSERT_EQ(2u, input.GetKeyEvents().size());
    EXPECT_EQ('`', input.GetKeyEvents()[0].unicode);
    EXPECT_TRUE(input.GetKeyEvents()[1].down);

    ASSERT_EQ(0, input.PollFrom(frames[2].input));
    EXPECT_FALSE(input.IsKeyDown(96)) << "toggled off again";
    EXPECT_TRUE(input.IsKeyDown(273));
    // Each starts as the opposite of what is expected, so a call that left them untouched would
    // fail.
    bool left = false, middle = true, right = false;
    input.GetMouseButtons(&left, &middle, &right);
    EXPECT_TRUE(left);
    EXPECT_FALSE(middle);
    EXPECT_TRUE(right);
    int dx = 0, dy = 0, x = 0, y = 0;
    input.GetMouseMotion(&dx, &dy);
    input.GetMouseState(&x, &y);
    EXPECT_EQ(-120, dx);
    EXPECT_EQ(7, dy);
    EXPECT_EQ(0, x);
    EXPECT_EQ(599, y);

    ASSERT_EQ(-1, input.PollFrom(frames.back().input)) << "a recorded quit ends the game";
    EXPECT_TRUE(input.IsQuitRequested());
    // The list holds the latest poll's events: frames[1] gave two, and they are not added to this
    // one.
    EXPECT_EQ(1u, input.GetKeyEvents().size()) << "the presses before the quit are kept";
    // Also clears the quit request, which would otherwise stay set in the shared object for later
    // tests.
    input.Reset();
    EXPECT_FALSE(input.IsQuitRequested());
}

} // namespace
