/*
 * Fills a runtime's registry with the story components, one registration per type. Each pairs a
 * class with a name string, so the includes above must supply the class definitions.
 */
#include "game/story/StoryModule.h"

#include "engine/core/Runtime.h"
#include "game/story/CameraRotete.h"
#include "game/story/Cat_Ad.h"
#include "game/story/CatCall.h"
#include "game/story/DianchoWalk.h"
#include "game/story/fartrigger2.h"
#include "game/story/GameStart.h"
#include "game/story/GameStart1.h"
#include "game/story/HudController.h"
#include "game/story/NewMission.h"
#include "game/story/Pizza.h"
#include "game/story/Swimming.h"
#include "game/story/TextConsoleSimulator.h"
#include "game/story/TextScript.h"
#include "game/story/TextTimer.h"
#include "game/story/Timeing.h"
#include "game/story/Xpvel.h"

namespace game {

// Each string repeats its class name exactly, unusual spellings and letter case included, as in
// "Timeing" and "fartrigger2". A new story component needs both its header above and a line here.
void installStory(eng::Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<Timeing>("Timeing");
  r.add<TextTimer>("TextTimer");
  r.add<TextConsoleSimulator>("TextConsoleSimulator");
  r.add<TextScript>("TextScript");
  r.add<HudController>("HudController");
  r.add<CameraRotete>("CameraRotete");
  r.add<DianchoWalk>("DianchoWalk");
  r.add<CatCall>("CatCall");
  r.add<Cat_Ad>("Cat_Ad");
  r.add<Pizza>("Pizza");
  r.add<fartrigger2>("fartrigger2");
  r.add<Swimming>("Swimming");
  r.add<Xpvel>("Xpvel");
  r.add<GameStart>("GameStart");
  r.add<GameStart1>("GameStart1");
  r.add<NewMission>("NewMission");
}

}  // namespace game
