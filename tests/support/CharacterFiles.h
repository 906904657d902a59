#pragma once

#include "AnimationConfig.h"

#include <string>
#include <vector>

namespace test {

// A player character under data/: models/players/<name>/head.md3, upper.md3 and lower.md3
// (boxes of frames frames joined at their tags), its animation.cfg listing animations, and
// <name>.oz3 naming it.
void WritePlayerCharacter(const std::string& name, const std::vector<md3::SAnimation>& animations, int frames);

} // namespace test
