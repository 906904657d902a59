// The sound functions' answers and refusals through scripts, and the engine without a device.

#include "support/LoadingFixture.h"
#include "support/Process.h"
#include "support/ToneFiles.h"
#include "support/VideoTest.h"
#include "support/WorldTest.h"

#include "script/ScriptSystem.h"
#include "sound/SoundEngine.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test a live scripted world with sound files on disk and Lua globals for each kind of
// argument the sound functions accept or refuse: a loaded sound, a playing voice, an ended one, a
// label, an entity, a live object and a handle whose object is gone.
class SoundFunctionsTest : public test::CWorldTest
{
protected:
    // The base set-up comes first because the globals and the script need its world. The files
    // must be written before the script runs, since its LoadSound reads tone.wav.
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        test::WriteFile("data/tone.wav", test::ToneWav(22050, 1, 0.5, 440.0));
        test::WriteFile("data/stereo.wav", test::ToneWav(22050, 2, 0.5, 440.0));
        // Zero seconds long, so the tests also cover a valid sound file with no samples in it.
        test::WriteFile("data/silence.wav", test::ToneWav(22050, 1, 0.0, 440.0));
        test::WriteFile("data/notsound.wav", "this is not a sound file at all, only text");
        SetGlobal("object", &m_object);
        // The global is set while the holder is alive and the holder is destroyed straight after,
        // so scripts keep a handle to something gone.
        auto gone = std::make_unique<test::CCameraHolder>();
        SetGlobal("goneobject", gone.get());
        gone.reset();
        // Three voices of one sound with separate roles: voice must stay alive for the rows that
        // change its looping, other is there to be stopped by a row of the table, and ended is
        // stopped already. Run answers an empty string when the script raised no error.
        ASSERT_EQ("", Run("entity = CreateScriptableEntity() label = CreateLabel('x', 0, 0)\n"
                          "tone = LoadSound('tone.wav') voice = PlaySound(tone) other = PlaySound(tone)\n"
                          "ended = PlaySound(tone) StopSound(ended)"));
    }

    // Evaluates expression; its value as tostring shows it, and the warnings it logged.
    std::string EvalWarned(const std::string& expression, std::vector<std::string>& warnings)
    {
        std::string value;
        warnings.clear();
        // Console collects what is printed while the lambda runs, and the lambda leaves the result
        // in value on the way. Only lines starting with "WARNING: " are kept, so other output does
        // not disturb the count.
        for (const std::string& line : test::Console([&] { value = Eval(expression); }))
            if (line.rfind("WARNING: ", 0) == 0)
                warnings.push_back(line);
        return value;
    }

    // A member, so the script global "object" refers to something that lives through the whole
    // test body.
    test::CCameraHolder m_object;
};

// Runs every row in one script state and then reads the engine's settings, so that a refusal which
// changed something shows as well as one that answered wrongly.
TEST_F(SoundFunctionsTest, AnswersRefusalsAndTheirOneWarning)
{
    struct Case
    {
        const char* call;
        const char* value;   // as tostring shows it; "sound" or "voice" for any handle of that kind
        const char* warning; // text the one warning holds; "" for none
    };
    // The order of the rows matters, as each sees what earlier ones did. StopSound(other) succeeds
    // once and is then refused because the voice is gone, and the last accepted SetVolume and
    // SetSoundDistance rows decide the values checked after the loop. A new row that stops voice
    // or changes a setting can break later ones.
    const Case cases[] = {
        {"LoadSound('tone.wav')", "sound", ""},
        {"LoadSound('stereo.wav')", "sound", ""},
        {"LoadSound('silence.wav')", "sound", ""},
        {"LoadSound('missing.wav')", "nil", "missing.wav"},
        {"LoadSound('notsound.wav')", "nil", "notsound.wav: not a sound file"},
        {"LoadSound(12)", "nil", "LoadSound: the file must be a string, not number"},
        {"LoadSound(nil)", "nil", "LoadSound: the file must be a string, not nil"},
        {"LoadSound('tone.wav\\0x')", "nil", "LoadSound: the file name holds a zero byte"},

        {"PlaySound(tone)", "voice", ""},
        {"PlaySound(LoadSound('stereo.wav'), {1, 2, 3})", "voice", ""},
        {"PlaySound(LoadSound('silence.wav'), object)", "voice", ""},
        {"PlaySound(tone, nil, 0.5, 2)", "voice", ""},
        {"PlaySound(tone, {1, 2, 3}, 7, 1000)", "voice", ""}, // held to 1 and 16
        {"PlaySound(tone, {-1e30, 0, 1e30}, -1, 1e-9)", "voice", ""},
        {"PlaySound(tone, nil, nil, nil)", "voice", ""},
        {"PlaySound(tone, {0/0, 0, 0})", "nil", "PlaySound: where holds a number that is not finite"},
        {"PlaySound(tone, {1, math.huge, 0})", "nil", "PlaySound: where holds a number that is not finite"},
        {"PlaySound(tone, nil, 0/0)", "nil", "PlaySound: volume is not a finite number"},
        {"PlaySound(tone, nil, 'loud')", "nil", "PlaySound: volume is a string, not a number"},
        {"PlaySound(tone, nil, 1, -math.huge)", "nil", "PlaySound: pitch is not a finite number"},
        {"PlaySound(tone, nil, 1, 0)", "nil", "PlaySound: pitch must be above 0"},
        {"PlaySound(tone, nil, 1, -2)", "nil", "PlaySound: pitch must be above 0"},
        {"PlaySound(tone, 'left')", "nil", "PlaySound: where must be nil, a table {x, y, z} or an object, not string"},
        {"PlaySound(tone, label)", "nil", "PlaySound: wants an object to follow, not a label"},
        {"PlaySound(tone, entity)", "nil", "PlaySound: wants an object to follow, not an entity"},
        {"PlaySound(tone, tone)", "nil", "PlaySound: wants an object to follow, not a sound"},
        {"PlaySound(tone, goneobject)", "nil", "PlaySound: wants an object to follow, not a handle to something gone"},
        {"PlaySound(voice)", "nil", "PlaySound: wants a sound, not a voice"},
        {"PlaySound(object)", "nil", "PlaySound: wants a sound, not a"},
        {"PlaySound('tone.wav')", "nil", "PlaySound: wants a sound, not a string"},
        {"PlaySound(nil)", "nil", "PlaySound: wants a sound, not nil"},

        {"SetSoundLooping(voice, true)", "true", ""},
        {"SetSoundLooping(voice, false)", "true", ""},
        {"SetSoundLooping(voice, 1)", "false", "SetSoundLooping: the flag must be true or false, not number"},
        {"SetSoundLooping(voice, nil)", "false", "SetSoundLooping: the flag must be true or false, not nil"},
        {"SetSoundLooping(tone, true)", "false", "SetSoundLooping: wants a voice, not a sound"},
        {"SetSoundLooping(ended, true)", "false", "SetSoundLooping: wants a voice, not a handle to something gone"},

        {"StopSound(other)", "true", ""},
        {"StopSound(other)", "false", "StopSound: wants a voice, not a handle to something gone"},
        {"StopSound(tone)", "false", "StopSound: wants a voice, not a sound"},
        {"StopSound(label)", "false", "StopSound: wants a voice, not a label"},
        {"StopSound({})", "false", "StopSound: wants a voice, not a table"},

        {"PlayMusic('tone.wav')", "true", ""},
        {"PlayMusic('stereo.wav', true)", "true", ""},
        {"PlayMusic('silence.wav', true)", "true", ""},
        {"PlayMusic('tone.wav', nil)", "true", ""},
        {"PlayMusic('tone.wav', 'yes')", "false", "PlayMusic: loop must be true or false, not string"},
        {"PlayMusic('missing.ogg')", "false", "missing.ogg"},
        {"PlayMusic('notsound.wav', true)", "false", "notsound.wav: not a sound file"},
        {"PlayMusic(tone)", "false", "PlayMusic: the file must be a string, not userdata"},
        {"StopMusic()", "true", ""},
        {"StopMusic()", "true", ""},

        {"SetVolume(0.5)", "true", ""},
        {"SetVolume(2, -1)", "true", ""}, // held to 0..1
        {"SetVolume(1, nil)", "true", ""},
        {"SetVolume(0/0)", "false", "SetVolume: master is not a finite number"},
        {"SetVolume(1, math.huge)", "false", "SetVolume: music is not a finite number"},
        {"SetVolume('loud')", "false", "SetVolume: master is a string, not a number"},

        {"SetSoundDistance(5, 100)", "true", ""},
        {"SetSoundDistance(5, 5)", "true", ""},
        {"SetSoundDistance(0, 10)", "false", "SetSoundDistance: the reference must be above 0"},
        {"SetSoundDistance(-1, 10)", "false", "SetSoundDistance: the reference must be above 0"},
        {"SetSoundDistance(10, 5)", "false", "SetSoundDistance: the reference must be above 0 and the maximum at least"},
        {"SetSoundDistance(1, math.huge)", "false", "SetSoundDistance: maximum is not a finite number"},
        {"SetSoundDistance(nil, 10)", "false", "SetSoundDistance: reference is nil, not a number"},
    };
    std::vector<std::string> warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string value = EvalWarned(c.call, warnings);
        const std::string wanted = c.value;
        // A handle prints as its kind, a space and then text that differs from one handle to the
        // next, so only the start is compared: "voice " must stand at position 0.
        if (wanted == "sound" || wanted == "voice")
            EXPECT_EQ(0u, value.rfind(wanted + " ", 0)) << value;
        else
            EXPECT_EQ(wanted, value);
        // An accepted call must be silent; the checks below read warnings[0], so these rows leave
        // the loop body here.
        if (*c.warning == '\0') {
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
            continue;
        }
        // Must be an ASSERT: with no warning logged, warnings[0] below would be out of range. It
        // ends the whole test, so the remaining rows are not tried.
        ASSERT_EQ(1u, warnings.size()) << ::testing::PrintToString(warnings);
        EXPECT_NE(std::string::npos, warnings[0].find(c.warning)) << warnings[0];
        EXPECT_NE(std::string::npos, warnings[0].find("test:1")) << "names the script line: " << warnings[0];
    }
    // What was held, and what the refusals left alone.
    CSoundEngine& engine = CSoundEngine::Get();
    // SetVolume(0.5) gave 0.5, SetVolume(2, -1) was held to 1 and SetVolume(1, nil) set 1 again;
    // the refused calls after it changed nothing.
    EXPECT_EQ(1.0f, engine.GetMasterVolume());
    EXPECT_EQ(0.0f, engine.GetMusicVolume()); // held at 0 by SetVolume(2, -1), kept by SetVolume(1, nil)
    // SetSoundDistance(5, 5) was the last accepted call. Had a refused one such as (10, 5) been
    // stored before its check, 10 would show here.
    EXPECT_EQ(5.0f, engine.GetReferenceDistance());
    EXPECT_EQ(5.0f, engine.GetMaximumDistance());
    EXPECT_EQ("true", Eval("LoadSound('tone.wav') == tone")) << "a file is loaded once";
}

// Bad values get a warning and an answer of nil or false, but a wrong number of arguments raises a
// Lua error. This calls each function with one argument too few and one too many.
TEST_F(SoundFunctionsTest, AWrongArgumentCountIsAScriptError)
{
    const struct
    {
        const char* name;
        int least, most;
        const char* argument; // a good value for every position
    } functions[] = {
        {"LoadSound", 1, 1, "'tone.wav'"}, {"PlaySound", 1, 4, "nil"},         {"StopSound", 1, 1, "voice"},
        {"SetSoundLooping", 2, 2, "true"}, {"PlayMusic", 1, 2, "'tone.wav'"}, {"StopMusic", 0, 0, "nil"},
        {"SetVolume", 1, 2, "1"},          {"SetSoundDistance", 2, 2, "1"},
    };
    // Taken before the calls, since SetUp has already left voices playing.
    const int voices = CSoundEngine::Get().GetVoiceCount();
    // PlaySound takes 1 to 4 arguments, so it is tried with 0 and 5. StopMusic takes none, so its
    // lower count is -1 and is skipped, leaving only the call with 1.
    for (const auto& f : functions)
        for (const int count : {f.least - 1, f.most + 1}) {
            if (count < 0)
                continue;
            std::string call = std::string(f.name) + "(";
            // Puts a comma before each argument but the first: SetVolume with 3 gives
            // "SetVolume(1, 1, 1)".
            for (int i = 0; i < count; ++i)
                call += std::string(i ? ", " : "") + f.argument;
            call += ")";
            SCOPED_TRACE(call);
            // pcall answers false only when the call raised an error. A mere refusal would return
            // normally and make it true, so the two cannot be confused.
            EXPECT_EQ("false", Eval("pcall(function() return " + call + " end)"));
        }
    EXPECT_EQ(voices, CSoundEngine::Get().GetVoiceCount()) << "a refused count played something";
}

// Without a device the game runs: one warning, every function answers as if it played, voices
// end when their sound would have, and SIGTERM ends it with 0.
TEST(SoundWithoutDeviceTest, EveryFunctionAnswersAndOneWarningSaysSo)
{
    test::CTempDir dir;
    test::WriteFile("data/tone.wav", test::ToneWav(22050, 1, 0.1, 440.0));
    // Each print writes a name, a tab and the result, which the test looks for below. The 1000
    // plays go past the engine's voice limit. The frame function waits 0.5 s, far longer than the
    // 0.1 s tone, so by then a one-shot voice is over while the looping one must still be there;
    // it then removes itself so that "after" is printed once.
    test::WriteFile("data/startup.lua",
                    "s = LoadSound('tone.wav') print('LoadSound', tostring(s):sub(1, 5))\n"
                    "for i = 1, 1000 do PlaySound(s) end\n"
                    "v = PlaySound(s, {10, 0, 0}, 0.5, 2) print('PlaySound', tostring(v):sub(1, 5))\n"
                    "looping = PlaySound(s) print('SetSoundLooping', SetSoundLooping(looping, true))\n"
                    "print('StopSound', StopSound(PlaySound(s)))\n"
                    "print('PlayMusic', PlayMusic('tone.wav', true))\n"
                    "print('SetVolume', SetVolume(0.5, 0.5))\n"
                    "print('SetSoundDistance', SetSoundDistance(2, 50))\n"
                    "print('StopMusic', StopMusic())\n"
                    "start = GetTime()\n"
                    "function F()\n"
                    "  if GetTime() - start > 0.5 then\n"
                    "    print('after', tostring(v), tostring(looping):sub(1, 5)) SetFrameFunction(nil)\n"
                    "  end\n"
                    "end\n"
                    "SetFrameFunction('F')\n");
    bool sent = false;
    // The driver named does not exist, so no sound device can open. SIGTERM goes out once "after"
    // and its tab appear, which proves the frames ran that long; the 20 seconds bound the wait if
    // they never do.
    const test::SProcessResult result =
        test::RunUntilOutput(VELMAR_BINARY, {"SDL_VIDEODRIVER=dummy", "ALSOFT_DRIVERS=no-such-driver"}, "after\t",
                             SIGTERM, std::chrono::seconds(20), &sent);
    const std::string& out = result.output;
    EXPECT_TRUE(sent) << out;
    // Exiting with status 0 means the game handled the signal and shut down by itself, rather than
    // being killed by it.
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(0, result.status);
    // Each line is looked for on its own, so their order is not checked. The last one says that v
    // has ended and looping is still a voice.
    for (const char* line : {"LoadSound\tsound\n", "PlaySound\tvoice\n", "SetSoundLooping\ttrue\n", "StopSound\ttrue\n",
                             "PlayMusic\ttrue\n", "SetVolume\ttrue\n", "SetSoundDistance\ttrue\n", "StopMusic\ttrue\n",
                             "after\thandle (gone)\tvoice\n"})
        EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
    // Without a window the default font has no texture either; that warning is not sound's.
    std::size_t warnings = 0;
    // Counts warnings anywhere in a line, leaving out the video one, so a warning repeated for
    // each of the 1000 plays would fail the test.
    for (const std::string& line : test::Lines(out))
        if (line.find("WARNING: ") != std::string::npos && line.find("no video mode has been set") == std::string::npos)
            ++warnings;
    EXPECT_EQ(1u, warnings) << out;
    EXPECT_NE(std::string::npos, out.find("WARNING: No sound: ")) << out;
}

} // namespace
