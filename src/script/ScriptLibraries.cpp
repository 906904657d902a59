#include "script/ScriptLibraries.h"

#include "core/Console.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "vfs/File.h"
#include "vfs/FileSystem.h"

#include <lua.hpp>

#include <memory>
#include <string>

// Decided here:
// - require("a.b") looks for "a/b.lua", as Lua's own path template "?.lua" would; a name that
//   is empty or that holds "..", a backslash or a leading "/" is refused rather than looked up,
//   so a module name never reaches outside the game's folders.
// - A module runs once. What it answers is kept (true when it answers nothing). A module that
//   raised an error stays marked as running, as Lua's own require leaves it: a later require of it
//   says "loop or previous error loading module" instead of running half of it again, and its
//   first error reaches the error handler with the module's lines in the traceback. A module
//   requiring itself, directly or not, gets the same error instead of running forever.
// - dofile() without a name would read standard input, which a game has no use for: an error.
// - print() is Lua's own (tostring on each value, tabs between, a line end) but writes through the
//   console, so that what a script prints shows in the in-game console too. The line is made
//   whole first: a tostring that fails leaves no half line behind.

namespace {

// Registry key of the table of modules already run (or running), by module name.
char s_modulesKey;
// What the modules table holds while a module is running.
char s_moduleRunning;

// Loads name through the file system as a chunk named after it; 0 with the chunk on top, or
// non-zero with an error text on top.
int LoadScriptFile(lua_State* L, const char* name)
{
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(name);
    if (!file) {
        lua_pushfstring(L, "cannot open %s", name);
        return LUA_ERRFILE;
    }
    std::string text;
    if (file->ReadAll(text) != 0) {
        lua_pushfstring(L, "cannot read %s", name);
        return LUA_ERRFILE;
    }
    const std::string chunk = std::string("@") + name;
    return luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str());
}

int LoadFileFunction(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (LoadScriptFile(L, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int DoFileFunction(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (LoadScriptFile(L, name) != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

int PrintFunction(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    const int tostring = count + 1;
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            luaL_addchar(&line, '\t');
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_tostring(L, -1) == nullptr)
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        // Up to a zero byte, as Lua's own print writes it.
        lua_pushstring(L, lua_tostring(L, -1));
        lua_remove(L, -2);
        luaL_addvalue(&line);
    }
    luaL_addchar(&line, '\n');
    luaL_pushresult(&line);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    CConsole::Get().Write(std::string_view(text, length));
    return 0;
}

// The file a module name stands for, or an empty text for a name that is refused.
std::string ModuleFile(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return {};
    std::string file = name;
    for (char& c : file)
        if (c == '.')
            c = '/';
    return file + ".lua";
}

int RequireFunction(lua_State* L)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const std::string name(text, length);
    lua_settop(L, 1);
    lua_pushlightuserdata(L, &s_modulesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const int modules = 2;
    lua_getfield(L, modules, name.c_str());
    if (lua_touserdata(L, -1) == &s_moduleRunning)
        return luaL_error(L, "loop or previous error loading module '%s'", name.c_str());
    if (lua_toboolean(L, -1))
        return 1;
    lua_pop(L, 1);

    const std::string file = ModuleFile(name);
    if (file.empty())
        return luaL_error(L, "module '%s' not found: not a module name", name.c_str());
    if (LoadScriptFile(L, file.c_str()) != 0)
        return luaL_error(L, "module '%s' not found: no file '%s' in the game's folders", name.c_str(),
                          file.c_str());
    lua_pushlightuserdata(L, &s_moduleRunning);
    lua_setfield(L, modules, name.c_str());
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, modules, name.c_str());
    return 1;
}

bool Open(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 0, 0) == 0)
        return true;
    CLog::Get().Warning(std::string("Unable to open Lua ") + (*name ? name : "base") + " library! " +
                        (lua_tostring(L, -1) ? lua_tostring(L, -1) : ""));
    lua_pop(L, 1);
    return false;
}

// Leaves only clock, time, date and difftime in os.
void TrimOs(lua_State* L)
{
    lua_getglobal(L, LUA_OSLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_newtable(L);
    for (const char* kept : {"clock", "time", "date", "difftime"}) {
        lua_getfield(L, -2, kept);
        lua_setfield(L, -2, kept);
    }
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_pop(L, 1);
}

bool s_frameClock = false;
long long s_frameClockEpoch = 0;

double FrameSeconds()
{
    return CTimer::Get().GetTicks() * 0.001;
}

// os.time(): the frame clock; os.time(table): the library's own, kept as upvalue 1.
int FrameClockTime(lua_State* L)
{
    if (lua_isnoneornil(L, 1)) {
        lua_pushnumber(L, lua_Number(s_frameClockEpoch + (long long)(CTimer::Get().GetTicks() / 1000)));
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int FrameClockClock(lua_State* L)
{
    lua_pushnumber(L, FrameSeconds());
    return 1;
}

// os.date(format): the library's own (upvalue 1) at the frame clock's time.
int FrameClockDate(lua_State* L)
{
    if (lua_gettop(L) < 2 || lua_isnil(L, 2)) {
        lua_settop(L, 1);
        lua_pushnumber(L, lua_Number(s_frameClockEpoch + (long long)(CTimer::Get().GetTicks() / 1000)));
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Wraps os[name] (when there) as upvalue of function.
void WrapOs(lua_State* L, const char* name, lua_CFunction function)
{
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
}

} // namespace

void SetScriptFrameClock(bool on, long long epoch)
{
    s_frameClock = on;
    s_frameClockEpoch = epoch;
}

void ApplyScriptFrameClock(lua_State* L)
{
    lua_getglobal(L, LUA_OSLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // Wrapped once: a second wrap would only call the first.
    lua_getfield(L, -1, "clock");
    const bool wrapped = lua_tocfunction(L, -1) == FrameClockClock;
    lua_pop(L, 1);
    if (!wrapped) {
        WrapOs(L, "time", FrameClockTime);
        WrapOs(L, "date", FrameClockDate);
        lua_pushcfunction(L, FrameClockClock);
        lua_setfield(L, -2, "clock");
    }
    lua_pop(L, 1);
}

int OpenScriptLibraries(lua_State* L)
{
    bool opened = Open(L, luaopen_base, "");
    opened = Open(L, luaopen_math, LUA_MATHLIBNAME) && opened;
    opened = Open(L, luaopen_string, LUA_STRLIBNAME) && opened;
    opened = Open(L, luaopen_table, LUA_TABLIBNAME) && opened;
    opened = Open(L, luaopen_os, LUA_OSLIBNAME) && opened;
    TrimOs(L);
    if (s_frameClock)
        ApplyScriptFrameClock(L);

    lua_pushlightuserdata(L, &s_modulesKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_register(L, "loadfile", LoadFileFunction);
    lua_register(L, "dofile", DoFileFunction);
    lua_register(L, "require", RequireFunction);
    lua_register(L, "print", PrintFunction);
    return opened ? 0 : -1;
}
