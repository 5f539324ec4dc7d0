/*
 * Runs the numbered volumes of an errand, a car race and some further steps, with `tiv` choosing
 * what a volume does on entry and exit. A volume that has a manager also does the start-up, where
 * the Race and Home keys decide which markers, items and figures are shown. After that, most
 * progress is kept in the scene itself: a step hides one marker, shows another and switches
 * objects. Voxchar and car hold different things for different `tiv` values, so an index has a
 * meaning only within its step. The race and the hand-held items are staged by named operations
 * that follow each other through invoke.
 */
#include "game/story/NewMission.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/Vehicle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/MarkerHud.h"
#include "game/ads/SaveSystem.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/flow/SaveKeys.h"
#include "game/story/Timeing.h"

namespace game {

// Shared by the whole class, so the text that restore reads in one volume is what the volume with
// tiv 5 stores under Home.
std::string NewMission::opshisave;

namespace {

// Start-up hides markers 0 to 16, so the marker list needs at least 17 entries.
constexpr int kLastMarker = 16;
constexpr int kItemsIndex = 8;  // the highest Voxchar index start-up uses

// The items' home places, where the errand ends.
constexpr Vec3 kItemHome[3] = {{415.21f, -1.11f, -145.17f}, {413.14f, -1.11f, -142.23f}, {415.7f, -1.11f, -147.59f}};

// This and the shorthands below expect the component to be there; they do not test for it.
eng::Animator& animator(const Ref<SceneObject>& o) { return *o->getComponent<eng::Animator>(); }
void play(const Ref<SceneObject>& o, std::string_view state) { animator(o).play(state); }
void setBool(const Ref<SceneObject>& o, std::string_view name, bool value) { animator(o).setBool(name, value); }
void setBoxCollider(const Ref<SceneObject>& o, bool on) { o->getComponent<eng::BoxCollider>()->setEnabled(on); }
void setAudio(const Ref<SceneObject>& o, bool on) { o->getComponent<eng::AudioSource>()->setEnabled(on); }

// The tag alone does not settle it: an object without a Vehicle component, or a vehicle the player
// is not driving, gives false.
bool isDrivenByPlayer(const SceneObject& o) {
  auto vehicle = o.getComponent<eng::Vehicle>();
  return vehicle && vehicle->drivenByPlayer();
}

// Without a facade the request is dropped and the step goes on.
void showInterstitial() {
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
}

// Returns the slot itself, so a caller can replace the entry as well as read it. A bad index
// throws with the field's name and size, but an entry within range may still be an empty
// reference.
Ref<SceneObject>& at(std::vector<Ref<SceneObject>>& list, const char* field, int index) {
  if (index < 0 || std::size_t(index) >= list.size())
    throw std::out_of_range(fmt::format("{} has no index {} (it has {} entries)", field, index, list.size()));
  return list[std::size_t(index)];
}

}  // namespace

Ref<SceneObject>& NewMission::voxchar(int index) { return at(Voxchar, "Voxchar", index); }
Ref<SceneObject>& NewMission::raceProp(int index) { return at(car, "car", index); }

// ---------------------------------------------------------------------------------------------
// Start-up

void NewMission::onStart() {
  // Asked before the manager test, so the answer is known in volumes without a manager too.
  arrowTemplate = scenes().hasTemplate("ArrowCucadrich");
  if (!manager) return;
  for (int i = 0; i <= kLastMarker; ++i) manager->hideMarker(i);

  // The two keys are tested one after the other, not as alternatives. With both stored, markers 16
  // and 15 are both shown, and voxchar(8), hidden here, is shown again by the Home branch.
  if (store().hasKey(keys::Race)) {
    restore();
    manager->showMarker(16);
    manager->hideMarker(15);
    SceneObject* girl = scenes().instantiateTemplate("Diana011 (1)");
    if (!girl) throw eng::MissingReferenceError("no template \"Diana011 (1)\" to copy the girl from");
    Girl = girl;
    Girl->setPosition({1218.606f, 20.498f, 1079.028f});
    Girl->setLocalEulerAngles({2.996f, 175.0f, 0.0f});
    play(Girl, "Sitting Idle");
    // Physics must not push the seated figure off the spot set above.
    Girl->getComponent<eng::Rigidbody>()->isKinematic = true;
    showItemsAtHome();
    hide(voxchar(8));
  }
  if (store().hasKey(keys::Home)) {
    restore();
    manager->showMarker(15);
    showItemsAtHome();
    show(voxchar(8));
    manager->setEnabled(true);
  } else {
    // This else belongs to the Home test alone, so target1 also runs when only Race is stored.
    target1();
  }
}

// Reads back the saved text and, only where MartuTexadirqBul is set, moves the items home. It may
// run twice in one start-up, once for each key, with the same result.
void NewMission::restore() {
  opshisave = store().getString(keys::Opshisave);
  if (MartuTexadirqBul) {
    placeItemsAtHome();
    hide(grvacq2);
  }
}

// Only moves the items; showing them is left to showItemsAtHome. The coordinates are local, so
// they hold only under the parent the items have in the scene.
void NewMission::placeItemsAtHome() {
  for (int i = 0; i < 3; ++i) voxchar(i)->setLocalPosition(kItemHome[i]);
}

void NewMission::showItemsAtHome() {
  for (int i = 0; i < 3; ++i) {
    show(voxchar(i));
    // With the box off, an item already brought home no longer collides or triggers.
    setBoxCollider(voxchar(i), false);
  }
}

void NewMission::target1() {
  manager->setEnabled(true);
  manager->showMarker(0);
  if (arrow) show(arrow);
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving

void NewMission::onTriggerEnter(Collider& other) {
  SceneObject& o = other.object();
  const bool onFoot = o.hasTag("dambul");
  const bool vehicle = o.hasTag("Vehicle");
  const bool racingCar = o.hasTag("RacingCar");

  // Stands apart from the switch below because a vehicle sets it off as well as the player on
  // foot.
  if ((onFoot || vehicle) && tiv == 21) {
    setBool(grvacq, "Trnel", true);
    grvacq2->getComponent<eng::ParticleEffect>()->play();
    PointSound->play();
    destroy(object(), 5.0);
  }

  if (onFoot) {
    switch (tiv) {
      case 0:
        show(grvacq);
        play(grvacq, "Mission anim");
        break;
      case 1:
        manager->hideMarker(0);
        manager->showMarker(1);
        hide(arrow);
        // The ad is asked for once per volume. The flag is set even when there is no SaveSystem
        // and the request was dropped, so coming back does not ask again.
        if (!state) {
          showInterstitial();
          state = true;
        }
        break;
      case 2:
        // With both entries empty the swap is left out, but the marker still moves on. The next
        // two steps work the same way.
        if (voxchar(0) || voxchar(3)) {
          hide(voxchar(0));
          show(voxchar(3));
        }
        manager->hideMarker(1);
        manager->showMarker(2);
        break;
      case 3:
        if (voxchar(1) || voxchar(4)) {
          hide(voxchar(1));
          show(voxchar(4));
        }
        manager->hideMarker(2);
        manager->showMarker(3);
        break;
      case 4:
        if (voxchar(2) || voxchar(5) || voxchar(6)) {
          hide(voxchar(2));
          show(voxchar(5));
          setBoxCollider(voxchar(6), true);
        }
        manager->hideMarker(3);
        manager->showMarker(4);
        show(arrow);
        arrow->setLocalPosition({1202.94f, 22.12f, 1068.27f});
        break;
      case 5: {
        // One filled entry among 0 to 6 is enough. Items 0 to 2 then appear at home and entries 3
        // to 6, some of them shown by the earlier steps, are hidden.
        bool any = false;
        for (int i = 0; i <= 6; ++i) any = any || voxchar(i);
        if (any) {
          placeItemsAtHome();
          showItemsAtHome();
          for (int i = 3; i <= 6; ++i) hide(voxchar(i));
        }
        show(voxchar(7));
        play(voxchar(7), "DialogMissionComp");
        manager->hideMarker(4);
        manager->showMarker(15);
        show(voxchar(8));
        PointSound->play();
        hide(arrow);
        // From now on start-up takes the Home branch, which rebuilds what this step leaves behind:
        // marker 15, the three items and voxchar(8).
        store().setString(keys::Home, opshisave);
        break;
      }
      case 17:
        manager->showMarker(7);
        manager->hideMarker(6);
        hold(voxchar(2), voxchar(3), {0.301f, 1.279f, -0.719f}, {0.6f, 92.038f, 2.891f});
        setBool(voxchar(1), "Pizza", true);
        setAudio(voxchar(1), true);
        // An inactive volume cannot be entered again, so the step happens once.
        hide(&object());
        break;
      case 18:
        manager->hideMarker(7);
        manager->showMarker(9);
        hide(arrow);
        hide(grvacq2);
        show(grvacq);
        play(grvacq, "DialogMissionComp");
        hide(&object());
        break;
      case 19:
        show(grvacq2);
        hide(arrow);
        break;
      case 20: {
        setAudio(grvacq, false);
        setBool(grvacq2, "qaylel", true);
        auto& walker = *grvacq2->getComponent<CharacterFootsteps>();
        // onTriggerExit writes 1.46 and 0.35 back as fixed numbers. It does not remember what the
        // walker had before, so a change to its normal pace has to be made there too.
        walker.m_MoveSpeedMultiplier = 1.0f;
        walker.m_StepInterval = 0.8f;
        break;
      }
      default:
        break;
    }
  }

  if (racingCar) {
    // Each of these nine volumes calls StartMission when the racing car passes, then hides itself
    // so that it counts once.
    if (tiv >= 6 && tiv <= 14) {
      grvacq2->getComponent<Timeing>()->StartMission();
      PointSound->play();
      hide(&object());
    } else if (tiv == 15) {
      manager->showMarker(8);
      PointSound->play();
      hide(raceProp(2));
      show(raceProp(0));
      play(raceProp(0), "DialogMissionComp");
      // The copy was made by the object that ran Mission2, and its reference stays in that
      // object's own field. This volume therefore looks the copy up by name.
      ArrowCucadrich = find("ArrowCucadrich(Clone)");
      if (ArrowCucadrich) destroy(*ArrowCucadrich, 1.0);
      Time->EndMission();
      showInterstitial();
    }
  }

  if (tiv == 16 && racingCar) {
    // Remembers the car that drove in. Mission2 places whatever raceProp(0) holds, so on this
    // volume the entry has to be filled before the race is set up.
    raceProp(0) = &o;
    show(grvacq);
    play(grvacq, "Mission anim");
    PointSound->play();
  }

  // For a tagged vehicle with the player at the wheel, grvacq2 is shown in place of the race
  // prompt; leaving hides it again.
  if (tiv == 16 && vehicle && isDrivenByPlayer(o)) {
    show(grvacq2);
    play(grvacq2, "NoCarAnim");
  }
}

void NewMission::onTriggerExit(Collider& other) {
  SceneObject& o = other.object();
  if (o.hasTag("dambul")) {
    if (tiv == 0) {
      play(grvacq, "Mission anim minus");
    } else if (tiv == 19) {
      hide(grvacq2);
      show(arrow);
    } else if (tiv == 20) {
      setAudio(grvacq, true);
      setBool(grvacq2, "qaylel", false);
      auto& walker = *grvacq2->getComponent<CharacterFootsteps>();
      walker.m_MoveSpeedMultiplier = 1.46f;
      walker.m_StepInterval = 0.35f;
    }
  }
  if (tiv == 16 && o.hasTag("RacingCar")) play(grvacq, "Mission anim minus");
  if (tiv == 16 && o.hasTag("Vehicle") && isDrivenByPlayer(o)) {
    hide(grvacq2);
    play(grvacq2, "New State");
  }
}

// ---------------------------------------------------------------------------------------------
// Staged operations

void NewMission::LoadHome() {
  // HudController::NextLevel stores 1 under the same key, so the value tells the two ways of
  // arriving apart.
  store().setInt(keys::StartSave, 2);
  scenes().load("Depi Start");
}

void NewMission::Mission2() {
  // Always from the template: a copy that the finish or a failure destroyed cannot be copied again,
  // and the race may be set up more than once in a visit.
  SceneObject* copy = arrowTemplate ? scenes().instantiateTemplate("ArrowCucadrich") : nullptr;
  // Thrown before any marker or car is touched, so a missing template leaves the scene as it was.
  if (!copy) throw eng::MissingReferenceError("no template \"ArrowCucadrich\" to copy the race arrow from");
  ArrowCucadrich = copy;
  manager->hideMarker(16);
  show(raceProp(2));
  raceProp(0)->setPosition({982.83f, 20.804f, 925.28f});
  raceProp(0)->setLocalEulerAngles({0.0f, -180.0f, 0.0f});
  // For this second the car keeps its parent; Mission2Time then detaches it and shows raceProp(1).
  invoke("Mission2Time", 1.0);
}

void NewMission::Mission2Time() {
  manager->hideMarker(16);
  show(raceProp(1));
  raceProp(0)->setParent(nullptr);
}

void NewMission::MissionPizz() { manager->hideMarker(8); }

// Puts item 0 under holder 1 for five seconds, after which Mission3_Sport_False moves it to holder
// 2. The angles and offsets are local to each holder.
void NewMission::Mission3_Sport_True() {
  setBool(grvacq, "Sport", true);
  hold(voxchar(0), voxchar(1), {-0.049f, 0.012f, 0.205f}, {187.754f, -194.062f, 82.202f});
  manager->hideMarker(9);
  invoke("Mission3_Sport_False", 5.0);
}

void NewMission::Mission3_Sport_False() {
  setBool(grvacq, "Sport", false);
  hold(voxchar(0), voxchar(2), {0.03762246f, 1.777951f, 5.354511f}, {0.0f, -90.0f, 90.0f});
}

// The same exchange for two items: 0 goes to holder 1 and 3 to holder 4, and both end up under
// holder 2, at different offsets. Voxchar must reach index 4, or voxchar throws.
void NewMission::Mission3_Sport2_True() {
  setBool(grvacq, "Sport2", true);
  hold(voxchar(0), voxchar(1), {0.0261f, -0.0134f, -0.0251f}, {187.754f, -194.062f, 82.202f});
  hold(voxchar(3), voxchar(4), {0.009f, -0.02f, -0.026f}, {187.754f, -194.062f, 82.202f});
  invoke("Mission3_Sport2_False", 5.0);
}

void NewMission::Mission3_Sport2_False() {
  setBool(grvacq, "Sport2", false);
  hold(voxchar(0), voxchar(2), {-1.567f, -0.967f, -0.889f}, {1.905f, -86.483f, -84.936f});
  hold(voxchar(3), voxchar(2), {-1.608f, -0.978f, -1.564f}, {1.905f, -86.483f, -84.936f});
}

// Clears the race away as the finish does, finding the arrow by name. An arrow that is already
// gone is simply passed over.
void NewMission::MissionFailed() {
  hide(raceProp(2));
  ArrowCucadrich = find("ArrowCucadrich(Clone)");
  if (ArrowCucadrich) destroy(*ArrowCucadrich, 1.0);
}

// The parent comes first, because the position and angles that follow are measured from it. In the
// other order they would be applied relative to the old parent.
void NewMission::hold(const Ref<SceneObject>& item, const Ref<SceneObject>& holder, Vec3 localPosition,
                      Vec3 localEuler) {
  item->setParent(&*holder);
  item->setLocalPosition(localPosition);
  item->setLocalEulerAngles(localEuler);
}

// ---------------------------------------------------------------------------------------------
// Scene data

void NewMission::checkIndices(std::vector<std::string>& problems) const {
  // -1 means that no entry is needed, so even an empty list passes. The sizes are cast to int
  // below because -1 compared with an unsigned size would turn into a huge number.
  int voxchar = -1;
  int races = -1;
  // Each number is the highest index that onTriggerEnter uses for that tiv, so a step that starts
  // to use a higher one has to be raised here as well.
  switch (tiv) {
    case 2: voxchar = 3; break;
    case 3: voxchar = 4; break;
    case 4: voxchar = 6; break;
    case 5: voxchar = 8; break;
    case 17: voxchar = 3; break;
    case 15: races = 2; break;
    case 16: races = 0; break;
    default: break;
  }
  if (manager) {
    // Start-up needs entries of its own. tiv 2 asks for index 3 and so for 4 entries; with a
    // manager the larger index, 8, wins and 9 are needed.
    voxchar = std::max(voxchar, kItemsIndex);
    if (manager->count() <= kLastMarker)
      problems.push_back(fmt::format("the marker list of \"manager\" must reach index {} (it has {} markers)",
                                     kLastMarker, manager->count()));
  }
  if (int(Voxchar.size()) <= voxchar)
    problems.push_back(fmt::format("\"Voxchar\" must reach index {} for tiv {}{} (it has {} entries)", voxchar, tiv,
                                   manager ? " with a manager" : "", Voxchar.size()));
  if (int(car.size()) <= races)
    problems.push_back(fmt::format("\"car\" must reach index {} for tiv {} (it has {} entries)", races, tiv, car.size()));
}

// A static outlives the objects of a scene. Without this, text from an earlier run could be stored
// under Home by the tiv 5 step.
void NewMission::resetClassState() { opshisave.clear(); }

void NewMission::reflect(ClassBuilder<NewMission>& b) {
  // The strings given to op are the names invoke uses for the delayed steps, such as
  // "Mission2Time", and must change together with them. checkIndices is registered here so that
  // the scene data can be tested against the indices.
  b.field("manager", &NewMission::manager)
      .field("grvacq", &NewMission::grvacq)
      .field("grvacq2", &NewMission::grvacq2)
      .field("arrow", &NewMission::arrow)
      .field("tiv", &NewMission::tiv)
      .field("Voxchar", &NewMission::Voxchar)
      .field("car", &NewMission::car)
      .field("PointSound", &NewMission::PointSound)
      .field("Time", &NewMission::Time)
      .field("MartuTexadirqBul", &NewMission::MartuTexadirqBul)
      .state("ArrowCucadrich", &NewMission::ArrowCucadrich)
      .state("Girl", &NewMission::Girl)
      .state("state", &NewMission::state)
      .staticField("opshisave", &NewMission::opshisave)
      .check(&NewMission::checkIndices)
      .op("target1", &NewMission::target1)
      .op("LoadHome", &NewMission::LoadHome)
      .op("Mission2", &NewMission::Mission2)
      .op("Mission2Time", &NewMission::Mission2Time)
      .op("MissionPizz", &NewMission::MissionPizz)
      .op("Mission3_Sport_True", &NewMission::Mission3_Sport_True)
      .op("Mission3_Sport_False", &NewMission::Mission3_Sport_False)
      .op("Mission3_Sport2_True", &NewMission::Mission3_Sport2_True)
      .op("Mission3_Sport2_False", &NewMission::Mission3_Sport2_False)
      .op("MissionFailed", &NewMission::MissionFailed);
}

}  // namespace game
