/*
 * Shows CatAd when a collider tagged "dambul" enters this volume and hides it when one leaves;
 * other tags change nothing.
 */
#include "game/story/Cat_Ad.h"

#include "engine/physics/Collider.h"

namespace game {

void Cat_Ad::onTriggerEnter(Collider& other) {
  if (other.object().hasTag("dambul")) show(CatAd);
}

void Cat_Ad::onTriggerExit(Collider& other) {
  if (other.object().hasTag("dambul")) hide(CatAd);
}

void Cat_Ad::reflect(ClassBuilder<Cat_Ad>& b) { b.field("CatAd", &Cat_Ad::CatAd); }

}  // namespace game
