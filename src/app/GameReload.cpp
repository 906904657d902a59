// Reloading the game without restarting. Design notes, for the cases left open:
// - The script host is made anew for every reload rather than emptied: no global, upvalue,
//   metatable or kept function of the old run can reach the new one, and every handle the old
//   run held reads as gone because its interpreter is gone. The parts a reload makes again are
//   the game parts of the engine's one list (EngineParts.h), so a reload is exactly a shut-down
//   and a start of those parts, and nothing can be made by a start that a reload forgets.
// - What stays: the window and its GL context (so the textures of the caches stay valid; a
//   SetVideoMode asking for the window's size and depth keeps it), the log, the file system, the
//   sound device, the caches, the frame-rate label, the command line's wishes (full screen, the
//   frame-rate limit, applied around startup.lua as at the start), and a quit already asked for.
// - Which files changed is told by modification time and size, compared with how they stood at
//   the last start or reload. A change to startup.lua alone keeps every cache. A change to any
//   other file of data/ (a texture, a model, a sound, an archive, a folder added) mounts the file
//   system afresh (archives are opened when mounted, and entries are listed then) and empties the
//   caches of materials, models and sounds: which resource read which file is not recorded, and a
//   model holds its materials, so freeing all of them is the one way that is always right. Fonts
//   stay: the widget tree holds them for the life of the process; a changed font is read at the
//   next start.
// - F5 is taken out of the key events before the game's key function sees them; IsKeyDown("f5")
//   still answers as the keyboard stands.
// - An error while reloading leaves an empty world: the game parts are stopped and started once
//   more without the script, so nothing a half-run script made survives, and the next reload
//   starts clean. A quit (the window's close, a signal) during the reload's script is no error.
// - Watching polls the files twice a second of wall-clock time, the one place the engine reads
//   the wall clock for anything but pacing. The folders looked at are the working folder's
//   startup.lua and everything under data/ (folders linked there are not followed).

#include "app/GameReload.h"

#include "app/Engine.h"
#include "app/EngineParts.h"
#include "core/Console.h"
#include "core/Log.h"
#include "model/ModelManager.h"
#include "render/Font.h"
#include "render/MaterialManager.h"
#include "sound/SoundEngine.h"
#include "vfs/FileSystem.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace velmar {

namespace {

constexpr int kReloadKeyCode = 286; // SDL 1.2's F5
constexpr auto kWatchPollInterval = std::chrono::milliseconds(500);

// How one file stood when looked at.
struct SGameFileStamp
{
    std::int64_t modified = 0;
    std::uintmax_t size = 0;

    bool operator==(const SGameFileStamp&) const = default;
};

using CGameFileStamps = std::map<std::string, SGameFileStamp>;

struct SReloadState
{
    SStartOptions options;
    bool requested = false;
    bool watching = false;
    std::chrono::steady_clock::time_point nextPoll{};
    bool hasStamps = false;
    CGameFileStamps stamps;
    std::vector<SKeyEvent> keptEvents;
};

SReloadState& ReloadState()
{
    static SReloadState state;
    return state;
}

void StampGameFile(const std::filesystem::path& path, CGameFileStamps* stamps)
{
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error)
        return;
    const std::uintmax_t size = std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    (*stamps)[path.generic_string()] = {std::int64_t(modified.time_since_epoch().count()), error ? 0 : size};
}

CGameFileStamps StampGameFiles()
{
    CGameFileStamps stamps;
    StampGameFile("startup.lua", &stamps);
    std::error_code error;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator it("data", options, error), end; !error && it != end;
         it.increment(error))
        StampGameFile(it->path(), &stamps);
    return stamps;
}

// Whether anything but startup.lua differs between before and now.
bool GameDataDiffers(const CGameFileStamps& before, const CGameFileStamps& now)
{
    auto withoutScript = [](const CGameFileStamps& stamps) {
        CGameFileStamps data = stamps;
        data.erase("startup.lua");
        return data;
    };
    return withoutScript(before) != withoutScript(now);
}

bool KeepFontsOnly(const CResource& resource)
{
    return dynamic_cast<const CFont*>(&resource) != nullptr;
}

bool KeepNoModel(const CResource&)
{
    return false;
}

// Nothing of the old world holds a resource any more (its objects are gone): the caches are free
// to let go of theirs.
void ForgetChangedData()
{
    CFileSystem::Get().Remount();
    CModelManager::Get().FreeResources(KeepNoModel);
    CMaterialManager::Get().FreeResources(KeepFontsOnly);
    CSoundEngine::Get().FreeSounds();
}

// Why the reload's startup.lua did not run, for the log.
std::string WhyTheReloadFailed(const std::string& partFailure)
{
    if (!partFailure.empty())
        return partFailure;
    if (!CFileSystem::Get().Exists("startup.lua"))
        return "no startup.lua";
    return "startup.lua stopped with an error";
}

} // namespace

void RequestReload()
{
    ReloadState().requested = true;
}

bool IsReloadRequested()
{
    return ReloadState().requested;
}

std::span<const SKeyEvent> TakeReloadKey(std::span<const SKeyEvent> events)
{
    bool sawKey = false;
    for (const SKeyEvent& event : events)
        sawKey = sawKey || event.key == kReloadKeyCode;
    if (!sawKey)
        return events;
    SReloadState& state = ReloadState();
    state.keptEvents.clear();
    for (const SKeyEvent& event : events) {
        if (event.key != kReloadKeyCode)
            state.keptEvents.push_back(event);
        else if (event.down)
            state.requested = true;
    }
    return state.keptEvents;
}

void WatchGameFiles(const SStartOptions& options)
{
    SReloadState& state = ReloadState();
    state.options = options;
    state.watching = options.watch;
    state.nextPoll = std::chrono::steady_clock::now() + kWatchPollInterval;
    state.stamps = StampGameFiles();
    state.hasStamps = true;
}

void ForgetGameFiles()
{
    SReloadState& state = ReloadState();
    state = SReloadState{};
}

bool ReloadIfRequested()
{
    SReloadState& state = ReloadState();
    bool stamped = false;
    CGameFileStamps now;
    if (state.watching && !state.requested) {
        const auto clock = std::chrono::steady_clock::now();
        if (clock >= state.nextPoll) {
            state.nextPoll = clock + kWatchPollInterval;
            now = StampGameFiles();
            stamped = true;
            state.requested = !state.hasStamps || now != state.stamps;
        }
    }
    if (!state.requested)
        return false;
    state.requested = false;
    if (!stamped)
        now = StampGameFiles();

    CLog& log = CLog::Get();
    log.Info("Reloading the game");
    StopGameParts();
    if (!state.hasStamps || GameDataDiffers(state.stamps, now)) {
        log.Info("The game's data changed: its files are read again");
        ForgetChangedData();
    }
    // Noted before the script runs: a change made while it runs is the next reload's.
    state.stamps = std::move(now);
    state.hasStamps = true;

    std::string failure;
    const bool worked = StartGameParts(&failure) == 0 && RunGameScript(state.options) == 0;
    if (!worked && !CInput::Get().IsQuitRequested()) {
        log.Error("Unable to reload the game: " + WhyTheReloadFailed(failure) +
                  "; the world stays empty until the next reload");
        // What the script made before it stopped goes too.
        StopGameParts();
        StartGameParts(&failure);
    } else if (worked) {
        log.Info("Game reloaded");
    }
    CConsole::Get().Flush();
    return true;
}

} // namespace velmar
