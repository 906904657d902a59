#pragma once

#include "math/Vector3.h"

class CObject;

// The camera record: where the view stands, where it looks, and the six view
// frustum planes of the last Apply. Owned by the object that holds the camera
// (CObject::AttachCamera makes it, DetachCamera frees it); the renderer only
// points at the current one.
class CCameraView
{
public:
    enum EPlane
    {
        PLANE_RIGHT = 0,
        PLANE_LEFT,
        PLANE_BOTTOM,
        PLANE_TOP,
        PLANE_FAR,
        PLANE_NEAR,
        PLANE_COUNT
    };

    // A camera at the origin looking along +X with +Y up; throws std::runtime_error
    // ("Invalid params!") for a null owner.
    explicit CCameraView(CObject* owner);

    // Loads the view transform into the model-view matrix and refreshes the planes; returns 0.
    int Apply();
    // Recomputes the planes from the current GL projection and model-view matrices; returns 0.
    int ExtractFrustum();
    // Recomputes the planes from given column-major projection and model-view matrices; returns 0.
    int ExtractFrustum(const float* projection, const float* modelView);

    CVector3 position{0.0f, 0.0f, 0.0f};
    CVector3 forward{1.0f, 0.0f, 0.0f};
    CVector3 up{0.0f, 1.0f, 0.0f};
    CObject* owner;
    // (a, b, c, d) per plane, normalised so that (a, b, c) has length 1; a point p is on
    // the inner side when a p.x + b p.y + c p.z + d >= 0.
    float frustumPlanes[PLANE_COUNT][4] = {};
};
