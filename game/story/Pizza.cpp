/*
 * Looks up MyPivot's animator once at start, so PizzaiRejim can play "Pizza" on it and set the
 * step interval and animation speed on Mard's CharacterFootsteps; nothing here sets them back.
 */
#include "game/story/Pizza.h"

#include "game/camera/CharacterFootsteps.h"

namespace game {

void Pizza::onStart() { animPivot = MyPivot->getComponent<eng::Animator>(); }

void Pizza::PizzaiRejim() {
  animPivot->play("Pizza");
  auto character = Mard->getComponent<CharacterFootsteps>();
  character->m_StepInterval = 1.0f;
  character->m_AnimSpeedMultiplier = 1.2f;
}

void Pizza::reflect(ClassBuilder<Pizza>& b) {
  b.field("Mard", &Pizza::Mard).field("MyPivot", &Pizza::MyPivot).state("animPivot", &Pizza::animPivot);
  b.op("PizzaiRejim", &Pizza::PizzaiRejim);
}

}  // namespace game
