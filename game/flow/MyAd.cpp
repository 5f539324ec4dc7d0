/*
 * Switches on the highlight's animator when a scene starts without the acknowledgement key; ad()
 * then creates that key from the string read at start.
 */
#include "game/flow/MyAd.h"

#include "engine/anim/Animator.h"

namespace game {

void MyAd::onStart() {
  StartAd = store().getString(keys::CityStartt);
  if (!store().hasKey(keys::CityStartt)) MyAdsTrue->getComponent<eng::Animator>()->setEnabled(true);
}

void MyAd::ad() { store().setString(keys::CityStartt, StartAd); }

void MyAd::reflect(eng::ClassBuilder<MyAd>& b) {
  b.field("MyAdsTrue", &MyAd::MyAdsTrue).state("StartAd", &MyAd::StartAd).op("ad", &MyAd::ad);
}

}  // namespace game
