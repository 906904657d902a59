#pragma once

// Registers the seven scriptable-entity script functions with the script host.
void RegisterScriptableEntityFunctions();
