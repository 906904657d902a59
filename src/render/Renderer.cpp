#include "render/Renderer.h"

#include "core/Log.h"
#include "game/Object.h"
#include "render/CameraView.h"
#include "render/Environment.h"
#include "render/GUI.h"
#include "render/Material.h"
#include "script/ScriptSystem.h"
#include "vfs/FileSystem.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using S = CScriptSystem;

// Larger sizes cannot be described by SDL 1.2's 16-bit rectangles.
constexpr int kMaxWindowSize = 16384;
// Alpha below this is treated as a hole by the overlay's alpha test.
constexpr float kOverlayAlphaRef = 0.0625f;

int ScriptSetVideoMode(lua_State* L)
{
    S::CheckArgCount(L, 3);
    const int width = S::GetInteger(L, -3);
    const int height = S::GetInteger(L, -2);
    const int bpp = S::GetInteger(L, -1);
    int result = -1;
    if (width >= 0 && height >= 0)
        result = CRenderer::Get().SetVideoMode(unsigned(width), unsigned(height), bpp);
    else
        CLog::Get().Error("Unable to set SDL video mode: negative size");
    S::PushBoolean(L, result != 0);
    return 1;
}

int ScriptEnableWireframe(lua_State*)
{
    CRenderer::Get().SetShadingMode(SHADE_WIREFRAME);
    return 0;
}

int ScriptEnableFlatShading(lua_State*)
{
    CRenderer::Get().SetShadingMode(SHADE_FLAT);
    return 0;
}

int ScriptEnableSmoothShading(lua_State*)
{
    CRenderer::Get().SetShadingMode(SHADE_SMOOTH);
    return 0;
}

} // namespace

std::uint32_t SImage::At(unsigned x, unsigned y) const
{
    if (x >= width || y >= height)
        return 0;
    const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

CRenderer& CRenderer::Get()
{
    static CRenderer renderer;
    return renderer;
}

int CRenderer::Init()
{
    m_verticalSync = true;
    m_fullscreen = false;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const std::string name = error ? std::string() : folder.filename().string();
    m_title = "Velmar: " + (name.empty() ? folder.string() : name);

    // Left to itself, SDL 1.2 without an X display goes on to the console's frame buffer or to
    // drawing in text characters: a game there is a garbled terminal, not a window.
    m_videoProblem.clear();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || *driver == '\0') {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            m_videoProblem = "no X display (DISPLAY is not set): run it on a desktop, or under xvfb-run";
            CLog::Get().Error("Unable to start video: " + m_videoProblem);
            return -1;
        }
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        m_videoProblem = std::string("video cannot start: ") + SDL_GetError();
        CLog::Get().Error("Unable to start video: " + std::string(SDL_GetError()));
        return -1;
    }
    return 0;
}

int CRenderer::RegisterScriptFunctions()
{
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("SetVideoMode", ScriptSetVideoMode);
    script.RegisterFunction("EnableWireframe", ScriptEnableWireframe);
    script.RegisterFunction("EnableFlatShading", ScriptEnableFlatShading);
    script.RegisterFunction("EnableSmoothShading", ScriptEnableSmoothShading);
    SetShadingMode(SHADE_SMOOTH);
    return 0;
}

int CRenderer::SetFullscreen(bool on)
{
    if (!m_hasWindow) {
        m_fullscreen = on;
        return 0;
    }
    if (on == m_fullscreen)
        return 0;
    // Toggled in place: a new SDL_SetVideoMode may give a new GL context, and every texture with it.
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen == nullptr || SDL_WM_ToggleFullScreen(screen) == 0)
        return -1;
    m_fullscreen = on;
    return 0;
}

void CRenderer::SetWindowTitle(const std::string& title)
{
    m_title = title;
    if (m_hasWindow)
        SDL_WM_SetCaption(m_title.c_str(), m_title.c_str());
}

int CRenderer::Shutdown()
{
    // The GL context goes with SDL; nothing may draw or keep a camera past this point.
    m_hasWindow = false;
    m_camera = nullptr;
    m_in2D = false;
    m_overlayMaterial = nullptr;
    m_billboards.clear();
    m_capture = nullptr;
    SDL_Quit();
    return 0;
}

int CRenderer::SetVideoMode(unsigned width, unsigned height, int bpp)
{
    CLog& log = CLog::Get();
    // SDL 1.2 dereferences its video driver in every GL call: without one there is nothing to ask.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        log.Message("Setting SDL video mode...");
        log.Error("Unable to set SDL video mode: video is not available");
        return -1;
    }
    if (bpp == 16) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    } else if (bpp == 32) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Without it a simple scene swaps as fast as the driver can, a whole core for frames nobody sees.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, m_verticalSync ? 1 : 0);

    log.Message("Setting SDL video mode...");
    if (width > unsigned(kMaxWindowSize) || height > unsigned(kMaxWindowSize)) {
        log.Error("Unable to set SDL video mode: size out of range");
        return -1;
    }
    // The window a reloaded game asks for again is the one it has: kept as it is, so that the GL
    // context, and every texture the caches hold in it, stays.
    if (m_hasWindow && width == m_width && height == m_height && bpp == m_bpp) {
        if (SetupGLState() != 0)
            return -1;
        log.Message("Video mode set!");
        CGUI::Get().Init();
        return 0;
    }
    // The title first: the window manager sees it the moment the window maps.
    SDL_WM_SetCaption(m_title.c_str(), m_title.c_str());
    SDL_Surface* screen =
        SDL_SetVideoMode(int(width), int(height), bpp, SDL_OPENGL | (m_fullscreen ? SDL_FULLSCREEN : 0));
    if (screen == nullptr) {
        log.Error(std::string("Unable to set SDL video mode: ") + SDL_GetError());
        return -1;
    }
    m_fullscreen = (screen->flags & SDL_FULLSCREEN) != 0;
    // A size of 0 asks SDL for the desktop's; keep what the window really got.
    m_width = unsigned(screen->w);
    m_height = unsigned(screen->h);
    m_bpp = bpp;
    m_hasWindow = true;
    if (SetupGLState() != 0)
        return -1;
    log.Message("Video mode set!");
    CGUI::Get().Init();
    log.Message("GUI initialized");
    return 0;
}

int CRenderer::SetupGLState()
{
    const double aspect = m_height > 0 ? double(m_width) / double(m_height) : 1.0;
    glViewport(0, 0, GLsizei(m_width), GLsizei(m_height));
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glClearColor(0.7f, 0.8f, 0.9f, 0.0f);

    m_viewportHeight = float(m_height);
    m_nearPlane = 0.5f;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gluPerspective(60.0, aspect, m_nearPlane, 1500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat position[] = {0.0f, 1.0f, 0.0f, 0.0f};
    const GLfloat ambient[] = {0.3f, 0.3f, 0.3f, 1.0f};
    const GLfloat diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat specular[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);

    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);

    glFogi(GL_FOG_MODE, GL_LINEAR);
    // A new context starts from GL's defaults: the shading mode and the fog set so far are
    // carried over, including fog set before the first window existed.
    SetShadingMode(m_shadingMode);
    CEnvironment::Get().ApplyFog();
    return 0;
}

void CRenderer::SetShadingMode(int mode)
{
    switch (mode) {
    case SHADE_WIREFRAME:
        if (m_hasWindow)
            glPolygonMode(GL_FRONT, GL_LINE);
        break;
    case SHADE_FLAT:
        if (m_hasWindow) {
            glPolygonMode(GL_FRONT, GL_FILL);
            glShadeModel(GL_FLAT);
        }
        break;
    case SHADE_SMOOTH:
        if (m_hasWindow) {
            glPolygonMode(GL_FRONT, GL_FILL);
            glShadeModel(GL_SMOOTH);
        }
        break;
    default:
        return;
    }
    m_shadingMode = mode;
}

CCameraView* CRenderer::SetCamera(CCameraView* camera)
{
    if (camera == m_camera)
        return camera;
    if (m_camera != nullptr) {
        CCameraView* old = m_camera;
        // Cleared first: the owner's DetachCamera frees the record and tells us to forget it.
        m_camera = nullptr;
        if (old->owner != nullptr)
            old->owner->DetachCamera();
    }
    m_camera = camera;
    return camera;
}

void CRenderer::ForgetCamera(const CCameraView* camera)
{
    if (camera != nullptr && camera == m_camera)
        m_camera = nullptr;
}

void CRenderer::Enter2DState(float nearPlane)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(m_width), double(m_height), 0.0, nearPlane, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void CRenderer::Leave2DState()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    if (m_shadingMode == SHADE_WIREFRAME)
        glPolygonMode(GL_FRONT, GL_LINE);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

int CRenderer::Begin2D(CMaterial* material)
{
    if (m_in2D)
        return -1;
    m_in2D = true;
    Enter2DState(-1.0f);
    if (material != nullptr)
        material->Bind();
    m_overlayMaterial = material;
    // Overlay quads blend without the alpha test, so that a glyph's faint edge still shows. The
    // state is set once for the whole overlay: with nothing changed between its quads, the driver
    // draws a line of text as one batch instead of a draw (and a state check) per glyph.
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    if (m_shadingMode == SHADE_WIREFRAME)
        glPolygonMode(GL_FRONT, GL_FILL);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    return 0;
}

int CRenderer::SetOverlayColor(const SColor& color)
{
    if (!m_in2D)
        return -1;
    glColor4f(color.r, color.g, color.b, 1.0f);
    return 0;
}

int CRenderer::End2D()
{
    if (!m_in2D)
        return -1;
    m_in2D = false;
    glDisable(GL_BLEND);
    m_overlayMaterial = nullptr;
    Leave2DState();
    return 0;
}

void CRenderer::DrawQuad(float x, float y, float w, float h, float depth, const CTexRect& r)
{
    glBegin(GL_QUADS);
    glTexCoord2f(r.u, r.v + r.height);
    glVertex3f(x, y + h, depth);
    glTexCoord2f(r.u + r.width, r.v + r.height);
    glVertex3f(x + w, y + h, depth);
    glTexCoord2f(r.u + r.width, r.v);
    glVertex3f(x + w, y, depth);
    glTexCoord2f(r.u, r.v);
    glVertex3f(x, y, depth);
    glEnd();
}

int CRenderer::DrawQuad2D(float x, float y, const CTexRect* rect)
{
    const CTexRect r = rect ? *rect : CTexRect{};
    float w = 64.0f, h = 64.0f;
    if (m_overlayMaterial != nullptr) {
        w = float(m_overlayMaterial->GetWidth()) * r.width;
        h = float(m_overlayMaterial->GetHeight()) * r.height;
    }
    DrawQuad(x, y, w, h, 1.0f, r);
    return 0;
}

int CRenderer::FillRect2D(float x, float y, float w, float h, const SColor& color, float opacity)
{
    if (!m_hasWindow || Begin2D(nullptr) != 0)
        return -1;
    glDisable(GL_TEXTURE_2D);
    glColor4f(color.r, color.g, color.b, std::clamp(opacity, 0.0f, 1.0f));
    DrawQuad(x, y, w, h, 1.0f, CTexRect{});
    glEnable(GL_TEXTURE_2D);
    End2D();
    return 0;
}

int CRenderer::DrawTexturedQuad(float x, float y, CMaterial* material, const CTexRect* rect)
{
    if (material == nullptr)
        return -1;
    Enter2DState(0.0f);
    material->Bind();
    const CTexRect r = rect ? *rect : CTexRect{};
    const float w = float(material->GetWidth()) * r.width;
    const float h = float(material->GetHeight()) * r.height;
    glDisable(GL_LIGHTING);
    if (m_shadingMode == SHADE_WIREFRAME)
        glPolygonMode(GL_FRONT, GL_FILL);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, kOverlayAlphaRef);
    DrawQuad(x, y, w, h, 0.0f, r);
    glDisable(GL_ALPHA_TEST);
    Leave2DState();
    return 0;
}

void CRenderer::AddBillboard(const CVector3& position, float size, float alpha, CMaterial* material)
{
    m_billboards.push_back(CBillboard{position, size, material, alpha});
}

void CRenderer::DrawBillboards()
{
    if (m_billboards.empty())
        return;
    if (m_camera == nullptr || !m_hasWindow) {
        // Nothing can show them; a queue that is never drawn must not grow frame after frame (its
        // capacity stays at one frame's worth).
        m_billboards.clear();
        return;
    }
    const CVector3 eye = m_camera->position;
    std::sort(m_billboards.begin(), m_billboards.end(), [&eye](const CBillboard& a, const CBillboard& b) {
        return a.position.DistanceSquared(eye) > b.position.DistanceSquared(eye);
    });

    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const CVector3 right(m[0], m[4], m[8]);
    const CVector3 up(m[1], m[5], m[9]);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    const CMaterial* bound = nullptr;
    for (const CBillboard& b : m_billboards) {
        if (b.material != nullptr && b.material != bound) {
            b.material->Bind();
            bound = b.material;
        }
        glColor4f(1.0f, 1.0f, 1.0f, b.alpha);
        const CVector3 corners[4] = {
            b.position - (right + up) * b.size,
            b.position + (right - up) * b.size,
            b.position + (right + up) * b.size,
            b.position + (up - right) * b.size,
        };
        static const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            glNormal3f(1.0f, 0.0f, 0.0f);
            glTexCoord2f(tex[i][0], tex[i][1]);
            glVertex3f(corners[i].x, corners[i].y, corners[i].z);
        }
        glEnd();
    }
    // The capacity stays for the next frame, which queues about as many.
    m_billboards.clear();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

int CRenderer::EndFrame()
{
    if (!m_hasWindow)
        return 0;
    if (m_capture != nullptr) {
        *m_capture = ReadFrameBuffer();
        m_capture = nullptr;
    }
    SDL_GL_SwapBuffers();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_camera != nullptr)
        m_camera->Apply();
    return 0;
}

SImage CRenderer::ReadFrameBuffer() const
{
    SImage image;
    if (!m_hasWindow || m_width == 0 || m_height == 0)
        return image;
    image.width = m_width;
    image.height = m_height;
    const std::size_t row = std::size_t(m_width) * 4;
    std::vector<std::uint8_t> bottomUp(row * m_height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL reads from the bottom row up; pictures are stored top row first.
    image.rgba.resize(bottomUp.size());
    for (unsigned y = 0; y < m_height; ++y)
        std::copy_n(&bottomUp[(m_height - 1 - y) * row], row, &image.rgba[y * row]);
    // The window shows no alpha; the clear colour's 0 would make a saved picture transparent.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return image;
}
