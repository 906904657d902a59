#pragma once

// Registers the script functions of time and input: GetTime, GetFrameTime, SetFrameFunction,
// SetFrameRateLimit, IsKeyDown, IsMouseButtonDown, GetMouseMotion, SetKeyFunction and
// SetDefaultControls; and puts what they set back to its defaults, so that each start of the
// engine begins afresh. Returns 0.
int RegisterTimeInputFunctions();
