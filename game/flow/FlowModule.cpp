/*
 * Enters this group's component classes in a runtime's registry, each paired with the name it is
 * known by as text.
 */
#include "game/flow/FlowModule.h"

#include "engine/core/Runtime.h"
#include "game/flow/AdditiveLoad.h"
#include "game/flow/But.h"
#include "game/flow/Disable.h"
#include "game/flow/ExampleClass.h"
#include "game/flow/FirstTime.h"
#include "game/flow/HideIfSaved.h"
#include "game/flow/InputButton.h"
#include "game/flow/LoadMianqamic.h"
#include "game/flow/MyAd.h"
#include "game/flow/StartAppBackPlugin.h"
#include "game/flow/lvl2.h"

namespace game {

void installFlow(eng::Runtime& runtime) {
  // Saved progress.
  runtime.registry().add<FirstTime>("FirstTime");
  runtime.registry().add<MyAd>("MyAd");

  // Routing, menus and quality tiers.
  runtime.registry().add<LoadMianqamic>("LoadMianqamic");
  // LevelCheck compares class names as text, \"lvl2\", \"AdditiveLoad\", \"But\" and
  // \"LoadMianqamic\" among them. A name changed only here would make its checks pass over that
  // class without a report.
  runtime.registry().add<lvl2>("lvl2");
  runtime.registry().add<AdditiveLoad>("AdditiveLoad");
  runtime.registry().add<But>("But");
  runtime.registry().add<StartAppBackPlugin>("StartAppBackPlugin");
  runtime.registry().add<Disable>("Disable");
  runtime.registry().add<ExampleClass>("ExampleClass");
  runtime.registry().add<InputButton>("InputButton");
  runtime.registry().add<HideIfSaved>("HideIfSaved");
}

}  // namespace game
