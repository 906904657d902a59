#pragma once

#include "math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;
class CCameraView;
class CMaterial;

// Shading modes for SetShadingMode.
enum EShadingMode
{
    SHADE_WIREFRAME = 0,
    SHADE_SMOOTH = 1,
    SHADE_FLAT = 2,
};

// A rectangle in texture coordinates; v = 0 is the top row of the image.
struct CTexRect
{
    float u = 0.0f, v = 0.0f, width = 1.0f, height = 1.0f;
};

// A colour, each channel 0..1.
struct SColor
{
    float r = 1.0f, g = 1.0f, b = 1.0f;
};

// One camera-facing quad queued for the current frame.
struct CBillboard
{
    CVector3 position;            // world-space centre
    float size = 0.0f;            // half the edge length
    CMaterial* material = nullptr; // may be null: the quad reuses the bound texture
    float alpha = 1.0f;
};

// An RGBA picture read back from the frame buffer, top row first.
struct SImage
{
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y) from the top-left corner, as 0xRRGGBBAA.
    std::uint32_t At(unsigned x, unsigned y) const;
};

// The process-wide renderer: the OpenGL window, the fixed-function GL state,
// the current camera, the 2D overlay, the billboard queue and shading modes.
// It owns SDL's video subsystem, which also carries SDL's event queue: input
// and quit events exist only while it is started.
class CRenderer
{
public:
    // The process-wide renderer; lives until process exit.
    static CRenderer& Get();

    // Starts SDL's video subsystem (no window yet); 0, or -1 (logged, GetVideoProblem says why)
    // without video: no X display and no driver chosen through SDL_VIDEODRIVER (SDL's text-mode
    // drivers are never tried), or SDL refused.
    int Init();
    // Registers the video script functions in the script host and puts the shading mode back to
    // smooth, as every game starts; 0. Each start of a game's script host calls it.
    int RegisterScriptFunctions();
    // Why the last Init had no video, one line; empty when it had.
    const std::string& GetVideoProblem() const { return m_videoProblem; }
    // Stops SDL (SDL_Quit); the window and camera are gone afterwards. Returns 0.
    int Shutdown();

    // Opens the OpenGL window and sets up GL and the GUI; 0, or -1 (logged) when SDL refuses the
    // mode. A window already open at this size and depth is kept (its GL state set up afresh).
    int SetVideoMode(unsigned width, unsigned height, int bpp);
    // Whether the next SetVideoMode asks the driver for vertical sync (a swap waits for the
    // screen's refresh): yes from Init on, until a game paces its frames itself.
    void RequestVerticalSync(bool on) { m_verticalSync = on; }
    bool IsVerticalSyncRequested() const { return m_verticalSync; }
    // Switches the window to full screen or back (the GL context and its textures stay); before a
    // window opens, the next SetVideoMode's wish. 0, or -1 when the video driver cannot switch.
    int SetFullscreen(bool on);
    bool IsFullscreen() const { return m_fullscreen; }
    // Sets the window's title, now or when the window opens; Init makes it "Velmar: " and the
    // working folder's name.
    void SetWindowTitle(const std::string& title);
    const std::string& GetWindowTitle() const { return m_title; }

    // True once a video mode is set (a GL context exists) and until Shutdown.
    bool HasWindow() const { return m_hasWindow; }
    // SHADE_WIREFRAME, SHADE_SMOOTH or SHADE_FLAT; other values change nothing.
    void SetShadingMode(int mode);
    int GetShadingMode() const { return m_shadingMode; }

    // Makes camera current, first detaching the replaced one from its owner (which frees it);
    // returns camera. The renderer never owns a camera.
    CCameraView* SetCamera(CCameraView* camera);
    // The current camera or null; owned by its object.
    CCameraView* GetCamera() const { return m_camera; }
    // Drops camera if it is the current one (its owner is freeing it); the renderer then has none.
    void ForgetCamera(const CCameraView* camera);

    // Enters pixel-space overlay drawing with material bound (may be null); 0, or -1 when already in 2D.
    int Begin2D(CMaterial* material);
    // Tints what the overlay draws until End2D (Begin2D starts white); 0, or -1 when not in 2D.
    int SetOverlayColor(const SColor& color);
    // Leaves overlay drawing; 0, or -1 when not in 2D.
    int End2D();
    // Draws one overlay quad at (x, y) (top-left, pixels); rect null means the whole texture. Returns 0.
    int DrawQuad2D(float x, float y, const CTexRect* rect);
    // Draws a flat rectangle w by h pixels with its top-left corner at (x, y) over what is drawn,
    // in color blended by opacity (0..1), with its own 2D set-up; 0, or -1 without a window or
    // while in 2D.
    int FillRect2D(float x, float y, float w, float h, const SColor& color, float opacity);
    // Draws material's quad at (x, y) with its own 2D set-up; 0, or -1 for a null material.
    int DrawTexturedQuad(float x, float y, CMaterial* material, const CTexRect* rect);

    // Queues a camera-facing quad for this frame.
    void AddBillboard(const CVector3& position, float size, float alpha, CMaterial* material);
    // Draws the queued billboards farthest first, then empties the queue (also without a camera).
    void DrawBillboards();
    // The number of queued billboards.
    std::size_t GetBillboardCount() const { return m_billboards.size(); }
    // The billboards queued so far this frame, in the order they came.
    const std::vector<CBillboard>& GetBillboards() const { return m_billboards; }

    // Swaps buffers, clears, and re-applies the current camera; 0.
    int EndFrame();
    // Reads the back buffer (what the frame drew so far), alpha set to 255; empty without a window.
    SImage ReadFrameBuffer() const;
    // Makes the next EndFrame read its frame into out (owned by the caller, who keeps it alive) before the swap.
    void CaptureNextFrame(SImage* out) { m_capture = out; }

    unsigned GetScreenWidth() const { return m_width; }
    unsigned GetScreenHeight() const { return m_height; }
    float GetNearPlane() const { return m_nearPlane; }
    float GetViewportHeight() const { return m_viewportHeight; }

private:
    CRenderer() = default;
    int SetupGLState();
    // Pushes the pixel-space projection and an identity model-view.
    void Enter2DState(float nearPlane);
    // Back to the scene: lighting, depth test, the shading mode's polygon mode, both matrices popped.
    void Leave2DState();
    void DrawQuad(float x, float y, float w, float h, float depth, const CTexRect& rect);

    unsigned m_width = 0;
    unsigned m_height = 0;
    int m_bpp = 0;
    float m_viewportHeight = 0.0f;
    float m_nearPlane = 0.0f;
    CCameraView* m_camera = nullptr;
    bool m_in2D = false;
    CMaterial* m_overlayMaterial = nullptr;
    int m_shadingMode = SHADE_SMOOTH;
    std::vector<CBillboard> m_billboards;
    bool m_hasWindow = false;
    bool m_verticalSync = true;
    bool m_fullscreen = false;
    std::string m_title;
    std::string m_videoProblem;
    SImage* m_capture = nullptr;
};
