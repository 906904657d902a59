// Deleting an object on a script's word goes the way of an object that killed itself: marked now,
// deleted by the frame's deletion step, which lies outside every walk over the world and every
// event, so nothing that is running loses its object. What else could reach a deleted object
// reaches it weakly or goes with it:
// - a held weapon: the holder's reference to it and its reference to the holder are weak, so a
//   character without its weapon draws and fires nothing, and a weapon without holder lies nowhere;
// - the player object: the controller holds it weakly and the camera it holds is freed with it,
//   so the player's input reaches nothing and nothing is drawn until another object is named;
// - a terrain block: it leaves the terrain's lists, so the ground has a hole there (nothing stands
//   on it, and the terrain's height reads as none);
// - a body a joint joins: the joint goes with the body (its handle reads as gone), and the other
//   body moves freely instead of being tied to the world;
// - an object smoke follows: the smoke stops making puffs and ends when the last has faded;
// - an object with a scriptable entity: the entity is let go and lives on only while a script
//   still holds it.
// Weapons are the one kind outside the world list: the store that keeps them hands one over.

#include "game/ObjectDeletion.h"

#include "game/Object.h"
#include "game/Weapon.h"

bool ScheduleDeletion(CObject* object)
{
    if (object == nullptr || object->IsDead())
        return false;
    if (auto* weapon = dynamic_cast<CWeapon*>(object))
        MoveWeaponToWorld(weapon);
    object->Kill();
    return true;
}
