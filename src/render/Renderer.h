#pragma once

// The process-wide renderer. It owns SDL's video subsystem, which also carries
// SDL's event queue: input and quit events exist only while it is started.
class CRenderer
{
public:
    // The process-wide renderer; lives until process exit.
    static CRenderer& Get();

    // Starts SDL's video subsystem (no window yet); returns 0. A failure is logged as a warning.
    int Init();
    // Stops SDL (SDL_Quit); returns 0.
    int Shutdown();

private:
    CRenderer() = default;
};
