#pragma once

#include "core/Input.h"

#include <span>

// Reloading the game without restarting: F5, a change of the game's files under --watch, or a
// replay ask for it, and it runs between two frames.
namespace velmar {

struct SStartOptions;

// Asks for a reload at the start of the next frame; the request lasts until that reload.
void RequestReload();
// Whether a reload is asked for and not done yet.
bool IsReloadRequested();

// The frame boundary's work (the start of RunFrame). With --watch, first looks at the game's
// files when due (twice a second of wall-clock time) and asks for a reload when one changed.
// Then, when a reload is asked for: every object, entity, label, voice, event binding, frame and
// key function, the environment, the terrain, the player object and its camera go with the
// script host; the window, the file system and the caches stay, except that when a file under
// data/ changed the file system is mounted afresh and the cached materials, models and sounds
// are read again on their next use (fonts stay); then a new script host runs startup.lua. When
// that fails (reported as any script error, then "Unable to reload the game: ..." in the log) the
// world is emptied again and the engine goes on, waiting for the next reload. True when it
// reloaded, whether or not the script ran to its end.
bool ReloadIfRequested();

// The key events with F5's taken out, asking for a reload on an F5 press: F5 is the engine's.
// The events themselves when there is no F5 among them, else a copy valid until the next call.
std::span<const SKeyEvent> TakeReloadKey(std::span<const SKeyEvent> events);

// Keeps the start's options for the reloads (the full screen and frame-rate wishes around each
// run of startup.lua), watches the game's files when options.watch, and notes how the files
// stand now: what a reload compares against to tell whether data/ changed.
void WatchGameFiles(const SStartOptions& options);
// Forgets the options, the watch, the noted files and a pending request (the engine shuts down).
void ForgetGameFiles();

} // namespace velmar
