#pragma once

class CObject;

// Marks object dead, so that the frame's deletion step deletes it as it deletes one that killed
// itself (a weapon first moves to the world list, where that step finds it); false, with nothing
// changed, when it is already marked. Every weak reference and script handle to it reads as gone
// once it is deleted.
bool ScheduleDeletion(CObject* object);
