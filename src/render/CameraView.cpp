/*
 * Loads a camera's look-at transform into OpenGL and derives from it the six planes that bound the
 * view. Apply sets the model-view matrix, then reads it back together with the projection, so the
 * projection must already be loaded when it runs.
 */
#include "render/CameraView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <stdexcept>

CCameraView::CCameraView(CObject* owner_) : owner(owner_)
{
    if (owner == nullptr)
        throw std::runtime_error("Invalid params!");
}

int CCameraView::Apply()
{
    glMatrixMode(GL_MODELVIEW);
    // gluLookAt multiplies the current matrix, so without this reset each call would pile onto the
    // last view.
    glLoadIdentity();
    const CVector3 target = position + forward;
    gluLookAt(position.x, position.y, position.z, target.x, target.y, target.z, up.x, up.y, up.z);
    return ExtractFrustum();
}

int CCameraView::ExtractFrustum()
{
    float projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    return ExtractFrustum(projection, modelView);
}

int CCameraView::ExtractFrustum(const float* p, const float* m)
{
    // clip = P x M, all column-major: clip[c * 4 + r] is row r, column c.
    float clip[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + r] * m[c * 4 + k];
            clip[c * 4 + r] = sum;
        }
    auto row = [&](int r, int c) { return clip[c * 4 + r]; };
    // Each plane is row 4 plus or minus one other row.
    const struct { int row; float sign; } combos[PLANE_COUNT] = {
        {0, -1.0f}, {0, 1.0f}, {1, 1.0f}, {1, -1.0f}, {2, -1.0f}, {2, 1.0f}};
    for (int i = 0; i < PLANE_COUNT; ++i) {
        float* plane = frustumPlanes[i];
        // A visible point has -w <= x <= w in clip space; w - x >= 0, row(3) minus row(0), is thus
        // the right plane, facing inwards.
        for (int c = 0; c < 4; ++c)
            plane[c] = row(3, c) + combos[i].sign * row(combos[i].row, c);
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        // A plane without a normal stays unscaled, avoiding division by zero.
        if (length > 0.0f)
            for (int c = 0; c < 4; ++c)
                plane[c] /= length;
    }
    return 0;
}
