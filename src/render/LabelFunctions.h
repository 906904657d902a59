#pragma once

// Registers CreateLabel, SetLabelText, SetLabelPosition, SetLabelColor, ShowLabel and
// ShowFrameRate, the script functions that put text on screen; returns 0.
int RegisterLabelFunctions();
