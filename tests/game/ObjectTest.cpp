/*
 * Checks what the base object class provides by itself: a default pose, a death mark, references
 * that clear themselves, and a camera record shared with the renderer. The reference tests destroy
 * objects and references in differing orders, because each side must unlink from the other. The
 * camera tests all use the one global renderer, so each asserts at its start that no camera is
 * current and gives its own back before it ends.
 */
#include "game/Object.h"
#include "game/ObjectProbe.h"
#include "render/CameraView.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using test::CBareObject;
using test::CProbeObject;

TEST(ObjectTest, TheBaseGivesANeutralPose)
{
    CBareObject object;
    EXPECT_EQ(CVector3(0, 0, 0), object.GetPosition());
    EXPECT_EQ(CVector3(1, 0, 0), object.GetForward());
    EXPECT_EQ(CVector3(0, 1, 0), object.GetUp());
    EXPECT_EQ(CVector3(0, 0, 0), object.GetLinearVelocity());
    // The default has its one in x and zero in w, so it differs from the 0, 0, 0, 1 that a zero
    // angle gives in the script function SetRotation.
    const CQuaternion rotation = object.GetRotation();
    EXPECT_EQ(1.0f, rotation.x);
    EXPECT_EQ(0.0f, rotation.y);
    EXPECT_EQ(0.0f, rotation.z);
    EXPECT_EQ(0.0f, rotation.w);

    // The setters of the base ignore what they are given.
    object.SetPosition({1, 2, 3});
    object.SetForward({0, 0, 1});
    object.SetRotation({0, 0, 0, 1});
    object.ApplyForce({5, 5, 5});
    EXPECT_EQ(CVector3(0, 0, 0), object.GetPosition());
    EXPECT_EQ(CVector3(1, 0, 0), object.GetForward());
    EXPECT_EQ(nullptr, object.GetCamera());
}

// Kill returns the object itself and may be repeated. The object lives on the stack here, so Kill
// must not delete it.
TEST(ObjectTest, KillOnlyMarksTheObject)
{
    CBareObject object;
    EXPECT_FALSE(object.IsDead());
    EXPECT_EQ(&object, object.Kill());
    EXPECT_TRUE(object.IsDead());
    EXPECT_EQ(&object, object.Kill());
    EXPECT_TRUE(object.IsDead());
}

TEST(ObjectRefTest, ReferencesReadNullOnceTheirObjectIsDestroyed)
{
    auto object = std::make_unique<CBareObject>();
    CObjectRef byConstructor(object.get());
    CObjectRef bySet;
    // A reference built without a target reads null until Set is called.
    EXPECT_EQ(nullptr, bySet.Get());
    bySet.Set(object.get());
    EXPECT_EQ(object.get(), byConstructor.Get());
    EXPECT_EQ(object.get(), bySet.Get());

    // Being dead is only a mark, so references keep their target until the destructor runs.
    object->Kill();
    EXPECT_EQ(object.get(), bySet.Get());
    object.reset();
    EXPECT_EQ(nullptr, byConstructor.Get());
    EXPECT_EQ(nullptr, bySet.Get());
    // Reusable afterwards, and destroyed later without touching the freed object.
    CBareObject next;
    // Locals are destroyed in reverse order, so next goes before the references and clears bySet
    // on its way out.
    bySet.Set(&next);
    EXPECT_EQ(&next, bySet.Get());
}

TEST(ObjectRefTest, ARetargetedOrDestroyedReferenceLeavesItsOldTarget)
{
    auto first = std::make_unique<CBareObject>();
    auto second = std::make_unique<CBareObject>();
    CObjectRef reference(first.get());
    // Set has to unlink from the first object before it links to the second. Otherwise destroying
    // the first would null a reference whose current target is alive.
    reference.Set(second.get());
    // Only a reference the first object still knew could be cleared here.
    first.reset();
    EXPECT_EQ(second.get(), reference.Get());
    reference.Set(nullptr);
    EXPECT_EQ(nullptr, reference.Get());
    reference.Set(second.get());
    // Setting the same target twice must still let a single destruction clear the reference.
    reference.Set(second.get());

    {
        // Goes out of scope at once while its target lives on, so its destructor has to unregister
        // it.
        CObjectRef shortLived(second.get());
    }
    // Freed references must be gone from the object's list, or this destruction writes into them.
    auto heapReference = std::make_unique<CObjectRef>(second.get());
    heapReference.reset();
    // Of the references made to this object, only one still exists, and it must be the only one
    // written to.
    second.reset();
    EXPECT_EQ(nullptr, reference.Get());
}

TEST(ObjectRefTest, RemovingAStrangersReferenceChangesNothing)
{
    CBareObject owner, stranger;
    CObjectRef reference(&owner);
    // An object ignores a reference that is not in its own list.
    stranger.RemoveReference(&reference);
    EXPECT_EQ(&owner, reference.Get());
    // Removal by the real target also nulls the reference, not just the list entry.
    owner.RemoveReference(&reference);
    EXPECT_EQ(nullptr, reference.Get());
}

TEST(ObjectCameraTest, AttachingTwiceKeepsOneRecord)
{
    CRenderer& renderer = CRenderer::Get();
    ASSERT_EQ(nullptr, renderer.GetCamera());
    auto holder = std::make_unique<CProbeObject>();
    // Attaching creates the record, names the holder as its owner and makes it the renderer's
    // current camera.
    CCameraView* camera = holder->AttachCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(holder.get(), camera->owner);
    EXPECT_EQ(camera, holder->GetCamera());
    EXPECT_EQ(camera, renderer.GetCamera());

    // A holder that already has the current camera gets the same record back, so pointers to it
    // stay valid.
    EXPECT_EQ(camera, holder->AttachCamera());
    EXPECT_EQ(camera, holder->GetCamera());
    EXPECT_EQ(camera, renderer.GetCamera());

    holder->position = {1, 2, 3};
    holder->forward = {0, 0, -1};
    // The pose reaches the record only through this call. The probe does not override GetUp, so up
    // is the base default.
    holder->UpdateCamera();
    EXPECT_EQ(CVector3(1, 2, 3), camera->position);
    EXPECT_EQ(CVector3(0, 0, -1), camera->forward);
    EXPECT_EQ(CVector3(0, 1, 0), camera->up);

    // The renderer must not be left pointing at the freed record.
    holder.reset();
    EXPECT_EQ(nullptr, renderer.GetCamera());
}

TEST(ObjectCameraTest, ANewHolderFreesThePreviousHoldersRecord)
{
    CRenderer& renderer = CRenderer::Get();
    ASSERT_EQ(nullptr, renderer.GetCamera());
    auto first = std::make_unique<CProbeObject>();
    auto second = std::make_unique<CProbeObject>();
    first->AttachCamera();
    // There is one current camera at a time, so attaching here frees the first holder's record and
    // nulls its pointer.
    CCameraView* secondCamera = second->AttachCamera();
    EXPECT_EQ(nullptr, first->GetCamera());
    EXPECT_EQ(secondCamera, second->GetCamera());
    EXPECT_EQ(secondCamera, renderer.GetCamera());
    EXPECT_EQ(second.get(), secondCamera->owner);

    // Without a record the first holder's update has nothing to write.
    first->position = {9, 9, 9};
    first->UpdateCamera();
    // Still at zero, so the first holder's 9, 9, 9 did not leak into a camera it no longer owns.
    EXPECT_EQ(CVector3(0, 0, 0), secondCamera->position);

    // Taking the camera back makes a fresh record and frees the second holder's.
    CCameraView* again = first->AttachCamera();
    // From here on secondCamera points at a freed record and must not be read. The owner is
    // checked, as a new record could reuse the old address.
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(first.get(), again->owner);
    EXPECT_EQ(nullptr, second->GetCamera());
    EXPECT_EQ(again, renderer.GetCamera());

    // Destroying an object without the camera leaves the current one alone.
    second.reset();
    EXPECT_EQ(again, renderer.GetCamera());
    first.reset();
    EXPECT_EQ(nullptr, renderer.GetCamera());
}

TEST(ObjectCameraTest, DetachingFreesTheRecordAndTheRendererForgetsIt)
{
    CRenderer& renderer = CRenderer::Get();
    ASSERT_EQ(nullptr, renderer.GetCamera());
    CProbeObject holder;
    holder.AttachCamera();
    holder.DetachCamera();
    EXPECT_EQ(nullptr, holder.GetCamera());
    EXPECT_EQ(nullptr, renderer.GetCamera());
    // Both calls must cope with a holder that has no record.
    holder.UpdateCamera();
    holder.DetachCamera();

    // Detaching is not final: a later attach makes the camera current again.
    CCameraView* camera = holder.AttachCamera();
    EXPECT_EQ(camera, renderer.GetCamera());
    holder.DetachCamera();
}

} // namespace
