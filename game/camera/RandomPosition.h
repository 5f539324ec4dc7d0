#pragma once
// Every 26 s, from the start, an object hops by one of its offsets (they add up from hop to hop)
// and takes one of its world rotations.
#include <vector>

#include "game/Script.h"

namespace game {

class RandomPosition : public Component {
 public:
  std::vector<Vec3> positions;  // offsets added to the local position
  std::vector<Quat> rotate;     // world rotations

  void func1();

  static void reflect(ClassBuilder<RandomPosition>& b);

 protected:
  void onStart() override;
};

}  // namespace game
