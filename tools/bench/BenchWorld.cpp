/*
 * Starts the engine without a window in a temporary folder, fills it with terrain and gives it a
 * fixed camera whose frustum is worked out here on the CPU. The matrices are built by hand because
 * no window means no GL matrices to read back. The engine must be running before the terrain and
 * the camera's box are made, and it is shut down before the folder is left and removed.
 */
#include "BenchWorld.h"

#include "BenchObjects.h"

#include "app/Engine.h"
#include "render/CameraView.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The projection the renderer sets up for an 800 × 600 window: gluPerspective(60°, 4/3, 0.5, 1500),
// column-major.
void Perspective(float* m)
{
    constexpr float kNear = 0.5f;
    constexpr float kFar = 1500.0f;
    constexpr float kAspect = 800.0f / 600.0f;
    // Half of the 60° field of view: 1 / tan(30°) is about 1.732, which makes m[0] about 1.299 at
    // 4:3.
    const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = f / kAspect;
    m[5] = f;
    m[10] = (kFar + kNear) / (kNear - kFar);
    // Copies -z into w, so the later divide shrinks things with distance.
    m[11] = -1.0f;
    m[14] = 2.0f * kFar * kNear / (kNear - kFar);
}

// What gluLookAt(eye, eye + forward, up) loads, column-major, for a unit forward.
void LookAlong(const CVector3& eye, const CVector3& f, const CVector3& up, float* m)
{
    // Forward × up, the camera's right. The two must not be parallel, or the length is 0 and the
    // division below fails.
    CVector3 s(f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x);
    const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    s = CVector3(s.x / length, s.y / length, s.z / length);
    // Needs no normalising: s and f are perpendicular unit vectors.
    const CVector3 u(s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x);
    const float rows[3][3] = {{s.x, s.y, s.z}, {u.x, u.y, u.z}, {-f.x, -f.y, -f.z}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[c * 4 + r] = rows[r][c];
        // Moves the eye to the origin: each entry is minus the eye's dot product with that axis.
        m[12 + r] = -(rows[r][0] * eye.x + rows[r][1] * eye.y + rows[r][2] * eye.z);
        m[3 + r * 4] = 0.0f;
    }
    m[15] = 1.0f;
}

} // namespace

CBenchWorld::CBenchWorld()
{
    // The renderer starts SDL's video; with no window asked for, nothing needs a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);

    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    if (velmar::InitEngine(app.c_str()) != 0) {
        // A constructor that throws never reaches its destructor, so the shutdown has to happen
        // here.
        velmar::ShutdownEngine();
        throw std::runtime_error("the engine did not start");
    }
    BuildBenchTerrain();

    // A box far below the terrain holds the camera, so it is never in view itself.
    m_cameraHolder = new CBenchBox(CVector3(0.0f, -1000.0f, 0.0f));
    CCameraView* camera = m_cameraHolder->AttachCamera();
    camera->position = CVector3(-50.0f, 60.0f, 0.5f * kBenchTerrainSide);
    // Close to unit length, as LookAlong expects, and tilted down by nearly 6 degrees.
    camera->forward = CVector3(0.995f, -0.0998f, 0.0f);
    camera->up = CVector3(0.0f, 1.0f, 0.0f);
    float projection[16];
    float modelView[16];
    Perspective(projection);
    LookAlong(camera->position, camera->forward, camera->up, modelView);
    // The planes are extracted once here; moving the camera later would need this step again.
    camera->ExtractFrustum(projection, modelView);
}

CBenchWorld::~CBenchWorld()
{
    velmar::ShutdownEngine();
    std::error_code error;
    std::filesystem::current_path(m_previous, error);
    std::filesystem::remove_all(m_folder, error);
}

const float* CBenchWorld::GetFrustumPlanes() const
{
    return &m_cameraHolder->GetCamera()->frustumPlanes[0][0];
}
