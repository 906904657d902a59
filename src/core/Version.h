#pragma once

// The engine's version, as the log's header and `velmar --version` give it.
inline constexpr const char* kEngineVersion = "0.0.4";
