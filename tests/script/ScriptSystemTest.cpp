/*
 * Tests the script host from both sides: what a game script can reach, and what engine code gets
 * back when it registers functions, reads and pushes values or calls script functions. Snippets go
 * through Run, which answers the error text or an empty string, and Eval, which answers an
 * expression's value as text. The tests share the one CScriptSystem, so a limit or file system
 * that a test changes is put back before it ends. Many tests also check the height of the Lua
 * stack, since a value left behind or taken too many would shift the negative indexes engine
 * functions use. The startup tests write real files and compare console and log text.
 */
#include "core/Log.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntity.h"
#include "support/ScriptTest.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"
#include "vfs/FileSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using S = CScriptSystem;

class ScriptSystemTest : public test::CScriptTest
{
};

TEST_F(ScriptSystemTest, TheLibrariesOfAGameScriptAndNoWayOut)
{
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // Names that must be absent are read through type(), which answers "nil" instead of raising.
    // The loop over pairs(os) counts 4, so exactly clock, time, date and difftime are there; a
    // further os function would fail this row even if no other row names it. gsub returns two
    // values and only the first is compared.
    const Case cases[] = {
        {"type(print)", "function"},
        {"type(math.sin)", "function"},
        {"type(coroutine)", "table"},
        {"string.format('%05.1f|%s', 3.14159, 'x')", "003.1|x"},
        {"('a,b'):gsub(',', ';')", "a;b"},
        {"table.concat({3, 1, 2}, '-')", "3-1-2"},
        {"(function() local t = {3, 1, 2}; table.sort(t); return t[1] end)()", "1"},
        {"type(os.clock()) .. type(os.time()) .. type(os.date('%Y')) .. type(os.difftime(2, 1))",
         "numbernumberstringnumber"},
        {"(function() local n = 0; for _ in pairs(os) do n = n + 1 end; return n end)()", "4"},
        {"type(io)", "nil"},
        {"type(debug)", "nil"},
        {"type(package)", "nil"},
        {"type(os.execute)", "nil"},
        {"type(os.remove)", "nil"},
        {"type(os.getenv)", "nil"},
        {"type(require)", "function"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, Eval(c.expression)) << c.expression;
    // A script's memory is capped: a huge string is Lua's own error, not the machine's memory.
    S::SetMemoryLimit(std::size_t(16) << 20);
    // 2^25 bytes are 32 MiB, twice the 16 MiB limit just set, so the string cannot be made
    // whatever else the interpreter holds.
    const std::string huge = Run("local s = string.rep('x', 2^25)");
    // The limit is restored before any check, because the Eval below and later tests need the
    // normal amount. The Eval then shows that the interpreter still works after running out of
    // memory.
    S::SetMemoryLimit(S::kDefaultMemoryLimit);
    EXPECT_NE(std::string::npos, huge.find("not enough memory")) << huge;
    EXPECT_EQ("true", Eval("#string.rep('x', 1000) == 1000"));
    EXPECT_EQ(0, S::Get().Init()) << "a second start keeps the running interpreter";
}

TEST_F(ScriptSystemTest, RegisteredFunctionsReplaceEarlierOnesAndSeeTheirArguments)
{
    S::Get().RegisterFunction("F", [](lua_State* L) {
        S::PushNumber(L, 1);
        return 1;
    });
    // The same name again: the script must reach this function and not the one above, which would
    // answer 1.
    S::Get().RegisterFunction("F", [](lua_State* L) {
        // First argument at -n, last at -1.
        const int n = S::GetArgCount(L);
        // With F('a', true, 2.5) n is 3, so -n is 'a' and -1 is 2.5. std::to_string writes six
        // decimals, hence "2.500000".
        S::PushString(L, std::to_string(n) + ":" + S::GetString(L, -n) + ":" + std::to_string(S::GetNumber(L, -1)));
        return 1;
    });
    EXPECT_EQ("3:a:2.500000", Eval("F('a', true, 2.5)"));
}

// Destructors of an engine function's locals run when it raises a script error.
int g_destroyed = 0;
// Counts its destructions in g_destroyed. One sits in each throwing function below, so a jump out
// of the function that skipped C++ destructors would show as a count that is too low.
struct CCounted
{
    ~CCounted() { ++g_destroyed; }
};

TEST_F(ScriptSystemTest, ErrorsInsideEngineFunctionsUnwindAndReachTheScript)
{
    S::Get().RegisterFunction("Throws", [](lua_State*) -> int {
        CCounted local;
        throw std::runtime_error("Couldn't create!");
    });
    // The lambda promises an int but has no return statement: RaiseArgCountError must not come
    // back.
    S::Get().RegisterFunction("Raises", [](lua_State* L) -> int {
        CCounted local;
        S::RaiseArgCountError(L);
    });
    // Pushes no message before raising, so whatever is topmost on the stack becomes the error
    // value.
    S::Get().RegisterFunction("RaisesTop", [](lua_State* L) -> int {
        if (S::GetArgCount(L) != 1)
            S::RaiseError(L);
        return 0;
    });
    // The counter is global and would keep its count if the test ran again in the same process.
    g_destroyed = 0;
    EXPECT_EQ("Couldn't create!", Run("Throws()"));
    EXPECT_EQ("Invalid number of arguments", Run("Raises()"));
    // One local from Throws and one from Raises. RaisesTop has none, so its calls below would not
    // matter.
    EXPECT_EQ(2, g_destroyed);
    // Without a pushed message the error value is the topmost argument.
    EXPECT_EQ("last", Run("RaisesTop('first', 'last')"));
    EXPECT_EQ("(function)", Run("RaisesTop()")) << "no argument: the function itself is on top";
}

// The answer is the number of pairs in the table, not the number of slots filled: {5, 6, 7, 8}
// gives 4 though only three values fit.
TEST_F(ScriptSystemTest, GetVectorReadsNumericKeysOneToCount)
{
    struct Case
    {
        const char* table;
        float expected[3];
        int pairs;
    };
    // In the fourth row 1.9 is cut to key 1 and the string '2' counts as key 2, while x and 0 fill
    // no slot but are still counted, giving {3, 8, 0} and 4. In the fifth, 0/0 never equals
    // itself, so the last key is 3; the keys of 1e300 and -1e300 must be dropped without landing
    // in a slot. Values that are no table give 0 pairs.
    const Case cases[] = {
        {"{5, 6, 7, 8}", {5, 6, 7}, 4},
        {"{[2] = 4}", {0, 4, 0}, 1},
        {"{1, 2}", {1, 2, 0}, 2},
        {"{x = 1, [0] = 9, [1.9] = 3, ['2'] = 8}", {3, 8, 0}, 4},
        {"{[1e300] = 1, [-1e300] = 2, [0/0 == 0/0 and 1 or 3] = 7}", {0, 0, 7}, 3},
        {"42", {0, 0, 0}, 0},
        {"nil", {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ("", Run(std::string("V = ") + c.table)) << c.table;
        // A marker under the table. GetVector must take the table off and nothing else, so
        // afterwards the height is 1, also when V is a number or nil.
        lua_pushstring(L(), "below");
        lua_getglobal(L(), "V");
        float v[3] = {0, 0, 0};
        EXPECT_EQ(c.pairs, S::GetVector(L(), -1, v, 3)) << c.table;
        EXPECT_EQ(c.expected[0], v[0]) << c.table;
        EXPECT_EQ(c.expected[1], v[1]) << c.table;
        EXPECT_EQ(c.expected[2], v[2]) << c.table;
        ASSERT_EQ(1, lua_gettop(L())) << "the table is removed";
        lua_pop(L(), 1);
    }
    // Without an array to fill the answer is -1, which sets it apart from the 0 of an empty
    // result.
    EXPECT_EQ(-1, S::GetVector(L(), -1, nullptr, 3));
}

TEST_F(ScriptSystemTest, PushedValuesReadBackInScripts)
{
    S::Get().RegisterFunction("Vec", [](lua_State* L) {
        // Three values must become keys 1 to 3 and no more; the script reads t[4] to see that it
        // is nil.
        const float v[3] = {1.5f, -2, 3};
        S::PushVector(L, v, 3);
        return 1;
    });
    S::Get().RegisterFunction("Huge", [](lua_State* L) {
        // Numbers pass through a float, whose largest value is about 3.4e38, so 1e300 comes back
        // as inf. Text that is no number reads as 0.
        S::PushNumber(L, S::GetNumber(L, -1));
        return 1;
    });
    EXPECT_EQ("1.5 -2 3 nil", Eval("(function() local t = Vec(); return t[1]..' '..t[2]..' '..t[3]..' '..tostring(t[4]) end)()"));
    EXPECT_EQ("inf", Eval("Huge(1e300)"));
    EXPECT_EQ("-inf", Eval("Huge(-1e300)"));
    EXPECT_EQ("0", Eval("Huge('not a number')"));
}

TEST_F(ScriptSystemTest, CallFunctionFailuresLeaveTheStackAsItWas)
{
    CScriptableEntity* entity = CScriptableEntity::Create();
    // A script value keeps the entity alive from one call to the next.
    S::PushHandle(L(), entity);
    lua_setglobal(L(), "held");
    ASSERT_EQ("", Run("function Good(e) seen = type(e) end\n"
                      "function Bad(e) error('bad event') end\n"
                      "NotAFunction = 3"));
    // Stays at the bottom of the stack through all the calls, good and failing. At the end it must
    // be the only value left.
    lua_pushstring(L(), "sentinel");

    EXPECT_EQ(0, S::Get().CallFunction("Good", entity));
    EXPECT_EQ("userdata", Eval("seen"));

    testing::internal::CaptureStdout();
    // Three ways to fail, each answering -1: a global that is nil, one that is a number, and a
    // function that raises.
    EXPECT_EQ(-1, S::Get().CallFunction("Missing", entity));
    EXPECT_EQ(-1, S::Get().CallFunction("NotAFunction", entity));
    EXPECT_EQ(-1, S::Get().CallFunction("Bad", entity));
    const std::string console = testing::internal::GetCapturedStdout();
    // Lua cannot name a function the engine called; the engine names it.
    EXPECT_NE(std::string::npos, console.find("ERROR: Script error: test:2: bad event\nstack traceback:\n"
                                              "\ttest:2: in function 'Bad'\n"))
        << console;

    // A script that made its globals raise on lookup cannot escape the protected call.
    ASSERT_EQ("", Run("setmetatable(_G, {__index = function() error('no such global') end})"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, S::Get().CallFunction("Missing", entity));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(1, lua_gettop(L()));
    EXPECT_STREQ("sentinel", lua_tostring(L(), -1));
    lua_pop(L(), 1);
}

TEST_F(ScriptSystemTest, CallFunctionHandsOverNumbersTextsBooleansAndHandles)
{
    CScriptableEntity* entity = CScriptableEntity::Create();
    S::PushHandle(L(), entity);
    // The global keeps the entity alive and also gives Seen a value to compare its argument with.
    lua_setglobal(L(), "held");
    // Seen writes each argument as type:value. The entity is written as "held", since tostring
    // would give text that changes from run to run. select('#', ...) counts the arguments, so a
    // false one cannot end the loop early.
    ASSERT_EQ("", Run("function Seen(...) local t = {}\n"
                      "  for i = 1, select('#', ...) do local v = select(i, ...)\n"
                      "    t[i] = type(v) .. ':' .. (v == held and 'held' or tostring(v)) end\n"
                      "  seen = table.concat(t, ' ') end"));
    // The length is given because a view made from the literal alone would stop at the zero byte
    // after "a".
    const std::string_view text("a\0b", 3);
    const SScriptArgument arguments[] = {SScriptArgument::Number(0.25), SScriptArgument::Text(text),
                                         SScriptArgument::Boolean(false), SScriptArgument::Entity(entity),
                                         SScriptArgument::Text("")};
    EXPECT_EQ(0, S::Get().CallFunction("Seen", arguments));
    EXPECT_EQ("number:0.25 string:a\0b boolean:false userdata:held string:", Eval("seen:gsub('%z', '\\0')"));
    // An empty span calls the function with no arguments: the loop does not run and seen becomes
    // "".
    EXPECT_EQ(0, S::Get().CallFunction("Seen", std::span<const SScriptArgument>()));
    EXPECT_EQ("", Eval("seen"));
}

// Opens the log before the interpreter starts and closes it after the interpreter has stopped, so
// messages from both ends have a log to go to. m_dir is made before SetUp and destroyed after
// TearDown, so it outlasts both, and each test gets its own.
class StartupScriptTest : public test::CScriptTest
{
protected:
    void SetUp() override
    {
        CLog::Get().Open();
        test::CScriptTest::SetUp();
    }
    void TearDown() override
    {
        test::CScriptTest::TearDown();
        CLog::Get().Close();
    }
    test::CTempDir m_dir;
};

TEST_F(StartupScriptTest, RunsFromTheDataFolder)
{
    // A carriage return before the newline and a last line without one must both load.
    test::WriteFile("data/startup.lua", "a = 1\r\nb = a + 1");
    EXPECT_EQ(0, S::Get().RunStartupScript());
    EXPECT_EQ("2", Eval("b"));
}

// A game split into files, some of them inside an archive.
TEST_F(StartupScriptTest, FilesComeThroughTheFileSystemOnce)
{
    // runs counts how often the file is executed. It stays 1 over several require calls, which
    // also hand back the same table.
    test::WriteFile("data/enemies.lua", "runs = (runs or 0) + 1\nreturn {kind = 'robot'}\n");
    // Returns nothing, so require answers true.
    test::WriteFile("data/quiet.lua", "quiet = true\n");
    test::WriteFile("data/broken.lua", "local x = nil\nreturn x.y\n");
    test::WriteFile("data/loop.lua", "return require('loop')\n");
    // levels/one.lua returns its first argument, the module name, with "!" added:
    // require('levels.one') turns the dot into a folder and passes the name unchanged. sum.lua
    // returns two values, so the tests can see that dofile keeps both.
    test::WriteZip("data/levels.pk3", {{"levels/one.lua", "return ... .. '!'"}, {"sum.lua", "return 1 + 2, 'more'"}});
    // Init takes the program's path; on Linux this link gives the running test's own.
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, CFileSystem::Get().Init(app.c_str()));
    testing::internal::GetCapturedStdout();

    struct Case
    {
        const char* code;
        const char* answer;
    };
    const Case cases[] = {
        {"require('enemies').kind", "robot"},
        {"require('enemies') == require('enemies') and runs", "1"},
        {"require('quiet') and quiet", "true"},
        {"require('levels.one')", "levels.one!"},
        {"select('#', dofile('sum.lua'))", "2"},
        {"loadfile('sum.lua')()", "3"},
        {"select(2, loadfile('missing.lua'))", "cannot open missing.lua"},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, Eval(c.code)) << c.code;
    // Here answer is a part of the error text. Order matters for the two 'broken' rows: the first
    // load fails with the file's own error, and the second finds the mark that failure left. The
    // Run after << is evaluated only when a check fails, so each row normally runs once.
    const Case errors[] = {
        {"require('missing')", "module 'missing' not found"},
        {"require('../secret')", "not a module name"},
        {"require('broken')", "broken.lua:2: attempt to index local 'x'"},
        {"require('broken')", "loop or previous error loading module 'broken'"},
        {"require('loop')", "loop or previous error loading module 'loop'"},
        {"dofile()", "bad argument #1 to 'dofile'"},
        {"dofile('missing.lua')", "cannot open missing.lua"},
    };
    for (const Case& c : errors)
        EXPECT_NE(std::string::npos, Run(c.code).find(c.answer)) << c.code << ": " << Run(c.code);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, lua_gettop(L()));
    CFileSystem::Get().Shutdown();
}

TEST_F(StartupScriptTest, EmptyScriptRuns)
{
    test::WriteFile("startup.lua", "");
    EXPECT_EQ(0, S::Get().RunStartupScript());
}

TEST_F(StartupScriptTest, ErrorOnTheLastLineKeepsWhatWasMade)
{
    test::WriteFile("startup.lua", "made = 7\nerror('late')\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, S::Get().RunStartupScript());
    // Compares the whole console, so a second message about the same failure would fail the test.
    EXPECT_EQ("ERROR: Script error: startup.lua:2: late\nstack traceback:\n\tstartup.lua:2: in main chunk\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ("7", Eval("made"));
    EXPECT_EQ(0, lua_gettop(L()));
    // In the log too, as an error whose traceback keeps its lines.
    EXPECT_NE(std::string::npos,
              test::ReadFile("log.html")
                  .find("<b>ERROR:</b> Script error: startup.lua:2: late<br>\nstack traceback:<br>\n"
                        "&nbsp;&nbsp;&nbsp;&nbsp;startup.lua:2: in main chunk </font><br>"));
}

TEST_F(StartupScriptTest, ErrorsSayWhereTheyHappenedAndHowTheyWereReached)
{
    // An engine function failing with a value that names no place.
    S::Get().RegisterFunction("Refuse", [](lua_State* L) {
        // The number is the topmost value when RaiseError runs, so it becomes the error value. It
        // holds no file or line; the report has to add "startup.lua:2: Refuse: " before the 3.
        lua_pushnumber(L, 3);
        S::RaiseError(L);
        return 0;
    });
    S::Get().RegisterFunction("TakesTwo", [](lua_State* L) {
        S::CheckArgCount(L, 2);
        return 0;
    });
    struct Case
    {
        const char* script;
        const char* console;
    };
    // Each text need only occur in the console, so some rows stop before the traceback. down(50)
    // is 51 calls deep when it raises, more than the traceback prints.
    const Case cases[] = {
        {"local function inner(t) return t.x end\nfunction outer() inner(nil) end\n\nouter()\n",
         "Script error: startup.lua:1: attempt to index local 't' (a nil value)\nstack traceback:\n"
         "\tstartup.lua:1: in function 'inner'\n\tstartup.lua:2: in function 'outer'\n"
         "\tstartup.lua:4: in main chunk\n"},
        {"x = 1\nRefuse(1, 2)\n",
         "Script error: startup.lua:2: Refuse: 3\nstack traceback:\n\tstartup.lua:2: in main chunk\n"},
        // The error value of a wrong count is the last argument; the console says what went wrong.
        {"TakesTwo(1, 2)\nTakesTwo('a')\n",
         "Script error: startup.lua:2: TakesTwo: wrong number of arguments (1 given)\nstack traceback:\n"},
        // A count error caught by the script itself leaves no note behind for the next error,
        // whoever raises it.
        {"pcall(TakesTwo)\nRefuse()\n", "Script error: startup.lua:2: Refuse: 3\n"},
        {"pcall(TakesTwo)\nlocal t\nprint(t.x)\n",
         "Script error: startup.lua:3: attempt to index local 't' (a nil value)\n"},
        {"pcall(TakesTwo, 1)\nfunction f() error('own message') end\nf()\n",
         "Script error: startup.lua:2: own message\n"},
        {"print(pcall(TakesTwo, 'x'))\nTakesTwo(1, 2, 3)\n",
         "Script error: startup.lua:2: TakesTwo: wrong number of arguments (3 given)\n"},
        {"error({})\n",
         "Script error: startup.lua:1: (error value is a table)\nstack traceback:\n\tstartup.lua:1: in main chunk\n"},
        // error() at level 2 already names its place: the caller's line.
        {"function check(v) if not v then error('no value', 2) end end\ncheck(false)\n",
         "Script error: startup.lua:2: no value\nstack traceback:\n\tstartup.lua:1: in function 'check'\n"
         "\tstartup.lua:2: in main chunk\n"},
        // Deep recursion: the innermost frames, then a mark that more were cut.
        {"function down(n) if n == 0 then error('bottom') end down(n - 1) end\ndown(50)\n",
         "\tstartup.lua:1: in function 'down'\n\t...\n"},
    };
    for (const Case& c : cases) {
        // The cases share one interpreter, so globals of earlier scripts remain and only the file
        // is new.
        test::WriteFile("startup.lua", c.script);
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, S::Get().RunStartupScript());
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, console.find(c.console)) << console;
        EXPECT_EQ(0, lua_gettop(L()));
    }
}

TEST_F(StartupScriptTest, SyntaxErrorIsLogged)
{
    test::WriteFile("startup.lua", "function (\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, S::Get().RunStartupScript());
    testing::internal::GetCapturedStdout();
    // A script that cannot be compiled never starts, so the message differs from that of an error
    // while running. Lua's own wording after the line number is left out of the comparison.
    EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("<b>ERROR:</b> Unable to run startup script: startup.lua:1: "));
    EXPECT_EQ(0, lua_gettop(L()));
}

TEST_F(StartupScriptTest, MissingScriptFails)
{
    testing::internal::CaptureStdout();
    // No file was written in this test. A missing script answers -1 like a failing one, but is
    // logged as a warning rather than an error.
    EXPECT_EQ(-1, S::Get().RunStartupScript());
    EXPECT_EQ("WARNING: Unable to open startup.lua\n", testing::internal::GetCapturedStdout());
}

} // namespace
