#include "render/Renderer.h"

#include "core/Log.h"

#include <SDL.h>

#include <string>

CRenderer& CRenderer::Get()
{
    static CRenderer renderer;
    return renderer;
}

int CRenderer::Init()
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0)
        CLog::Get().Warning(std::string("Unable to start video: ") + SDL_GetError());
    return 0;
}

int CRenderer::Shutdown()
{
    SDL_Quit();
    return 0;
}
