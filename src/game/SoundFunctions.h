#pragma once

// Registers the sound functions (LoadSound, PlaySound, StopSound, SetSoundLooping, PlayMusic,
// StopMusic, SetVolume, SetSoundDistance) and has the sound engine forget scripts' handles of
// voices that end; returns 0.
int RegisterSoundFunctions();

// The frame's sound step: the listener from the renderer's camera (as it stands after the camera
// update), the following voices moved, the music refilled; returns 0.
int UpdateSoundFrame();
