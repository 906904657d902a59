#include "AnimationRows.h"

#include "BenchGameFolder.h"
#include "TablePrinter.h"

#include "app/Engine.h"
#include "model/ModelManager.h"
#include "model/ModelSubgroup.h"
#include "model/Model_MD3.h"
#include "render/Material.h"
#include "render/Renderer.h"

#include <GL/gl.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kCharacters = 50;
constexpr int kColumns = 10;
// Quake III's animation numbers, as animation.cfg lists them.
constexpr int kLegsRun = 15;
constexpr int kTorsoAttack = 7;

struct SAnimationState
{
    std::unique_ptr<CBenchGameFolder> folder;
    CModel_MD3* figures[2] = {nullptr, nullptr};
    int frame = 0; // frames drawn so far: every frame moves each figure on a step
    std::size_t lastTriangles = 0;
};

// Ten across and five deep in front of the default view (no camera: eye at the origin, looking
// down -z), every other one a guard.
CVector3 Place(int i)
{
    return CVector3(-6.0f + 1.35f * float(i % kColumns), -1.5f, -7.0f - 2.0f * float(i / kColumns));
}

const CQuaternion kFacing = CQuaternion::FromAxisAngle(CVector3(0, 1, 0), 0.6f);

// Where a figure's animation is, frame by frame: the range's frames in turn, a quarter of the way
// further each frame, each figure at its own phase.
CMD3FrameState StateOf(const char* part, const CMD3Animation& range, int frame, int figure)
{
    const int frames = range.m_numFrames > 0 ? range.m_numFrames : 1;
    const int step = frame + 3 * figure;
    const int a = range.m_firstFrame + (step / 4) % frames;
    const int b = range.m_firstFrame + (step / 4 + 1) % frames;
    return {part, a, b, float(step % 4) * 0.25f};
}

void DrawBlended(SAnimationState& state)
{
    for (int i = 0; i < kCharacters; ++i) {
        CModel_MD3* figure = state.figures[i % 2];
        const CMD3FrameState states[2] = {
            StateOf("upper", figure->GetAnimation(kTorsoAttack), state.frame, i),
            StateOf("lower", figure->GetAnimation(kLegsRun), state.frame, i)};
        figure->DrawAnimated(states, 2, Place(i), kFacing, nullptr);
    }
    ++state.frame;
}

// A part's first stored frame drawn as it is, then its children at frame 0's tags: what the
// figure costs with no blending (the held-weapon tag stays empty, as in the blended side).
std::size_t DrawStoredFrame(const CMD3Part& part)
{
    std::size_t triangles = 0;
    for (const CMD3Surface& surface : part.m_surfaces) {
        if (surface.m_vertices.empty() || surface.m_normals.size() != surface.m_vertices.size())
            continue;
        if (surface.m_material != nullptr)
            surface.m_material->Bind();
        glVertexPointer(3, GL_FLOAT, 0, surface.m_vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, surface.m_texCoords.data());
        glNormalPointer(GL_FLOAT, 0, surface.m_normals.data());
        glDrawElements(GL_TRIANGLES, GLsizei(surface.m_indices.size()), GL_UNSIGNED_INT, surface.m_indices.data());
        triangles += surface.m_indices.size() / 3;
    }
    for (int n = 0; n < part.m_linkCount && std::size_t(n) < part.m_tags.size(); ++n) {
        const CMD3Link& link = part.m_links[std::size_t(n)];
        if (link.m_child == nullptr)
            continue;
        const CMD3Tag& tag = part.m_tags[std::size_t(n)];
        const CVector3* axes = tag.m_axes;
        const GLfloat matrix[16] = {axes[0].x, axes[0].y, axes[0].z, 0, axes[1].x,     axes[1].y,     axes[1].z,     0,
                                    axes[2].x, axes[2].y, axes[2].z, 0, tag.m_origin.x, tag.m_origin.y, tag.m_origin.z, 1};
        glPushMatrix();
        glMultMatrixf(matrix);
        triangles += DrawStoredFrame(*link.m_child);
        glPopMatrix();
    }
    return triangles;
}

void DrawStored(SAnimationState& state)
{
    CVertexArrays arrays;
    std::size_t triangles = 0;
    for (int i = 0; i < kCharacters; ++i) {
        PushPose(Place(i), kFacing);
        triangles += DrawStoredFrame(*state.figures[i % 2]->GetPart("lower"));
        glPopMatrix();
    }
    state.lastTriangles = triangles;
}

// Pixels of the frame drawn so far that differ from the clear colour: shows the figures are in view.
std::size_t CoveredPixels()
{
    const SImage image = CRenderer::Get().ReadFrameBuffer();
    const std::uint32_t clear = image.At(0, 0);
    std::size_t covered = 0;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            covered += image.At(x, y) != clear;
    return covered;
}

} // namespace

std::vector<SBenchRow> MakeAnimationRows()
{
    auto state = std::make_shared<SAnimationState>();

    SBenchRow row;
    row.name = "Animation, 50 MD3 characters";
    row.subject.name = "`DrawAnimated`, torso and legs each blending two frames, + swap";
    row.subject.run = [state] {
        DrawBlended(*state);
        CRenderer::Get().EndFrame();
    };
    row.reference.name = "the same parts drawn from one stored frame, no blending, + swap";
    row.reference.run = [state] {
        DrawStored(*state);
        CRenderer::Get().EndFrame();
    };
    row.setUp = [state] {
        state->folder = std::make_unique<CBenchGameFolder>();
        state->folder->SetStartupScript("SetVideoMode(800, 600, 32)\n");
        if (velmar::StartEngine(CBenchGameFolder::AppPath().c_str()) != 0)
            throw std::runtime_error("the engine did not start for the animation row");
        const char* files[2] = {"hero.oz3", "guard.oz3"};
        for (int k = 0; k < 2; ++k) {
            state->figures[k] = dynamic_cast<CModel_MD3*>(CModelManager::Get().LoadModel(files[k]));
            if (state->figures[k] == nullptr || state->figures[k]->GetPart("lower") == nullptr)
                throw std::runtime_error(std::string("the animation row cannot load ") + files[k]);
        }
    };
    row.remark = [state] {
        DrawBlended(*state);
        const std::size_t blended = CoveredPixels();
        CRenderer::Get().EndFrame();
        DrawStored(*state);
        const std::size_t stored = CoveredPixels();
        CRenderer::Get().EndFrame();
        return FormatCount(state->lastTriangles) + " triangles a frame; pixels covered " + FormatCount(blended) +
               " (stored frame: " + FormatCount(stored) + ") of 480,000";
    };
    row.tearDown = [state] {
        velmar::ShutdownEngine();
        state->folder.reset();
    };
    return {row};
}
