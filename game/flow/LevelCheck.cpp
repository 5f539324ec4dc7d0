#include "game/flow/LevelCheck.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneManager.h"
#include "game/GameModules.h"

namespace game {
namespace {

using nlohmann::json;

// Operations of `But` that load a scene, as a control or an animation event reaches them.
struct OpLoad {
  // The two targets are alternatives: butOp uses scene when it is set and buildIndex only when
  // scene is null.
  const char* op;
  int buildIndex;      // -1: by name
  const char* scene;   // by name, or nullptr
};
// Must match the handlers in But.cpp. The reload handler rlod1 has no entry, since loading the
// scene already open adds no route.
constexpr OpLoad kButLoads[] = {{"startGame", 1, nullptr}, {"pilot", 3, nullptr}, {"MENU", -1, "Menu"}};
// Operations of `But` that set a parameter on its own object's animator.
const std::map<std::string, std::string, std::less<>> kButParameters = {
    {"CamButtonUp", "UpDown"}, {"CamButtonUp2", "UpDown"}, {"CamBrake", "Brake"}, {"CamBrake2", "Brake"}};

// Scenes a story component loads by name from the scene it is in. While no scene holds such a
// component yet (its place is still empty), its scene counts as reached.
const std::map<std::string, std::string, std::less<>> kStoryLoads = {
    {"GameStart1", "Depi Tun"}, {"HudController", "Depi City"}, {"NewMission", "Depi Start"}};

// The router's route codes.
const std::map<int, std::string> kRouteCodes = {{1, "City"}, {2, "Startgame"}, {3, "Startgame"}, {4, "Pub"}};

// Templates a component copies by name.
const std::map<std::string, std::vector<std::string>, std::less<>> kTemplates = {
    {"NewMission", {"ArrowCucadrich", "Diana011 (1)"}},
    {"AutoUdar", {"LightEffectGroup"}},
    {"LightNightTimer1", {"LightEffectGroup"}},
    {"AutoUdar1", {"LightEffectGroup"}},
    {"StoreSystem", {"Lambargini", "NewCar", "FreeCar"}},
};

// States and parameters a component plays or sets on the animator of the object one of its fields
// names ("" : its own object).
struct AnimUse {
  // Must not be null: animation() reads its first character to tell an empty name from a field
  // name.
  const char* field;
  std::vector<std::string> states;
  std::vector<std::string> parameters;
  int index = -1;  // the field is a list: its element at this index
};
// Holds uses checked for every instance of a class. Those that depend on an instance's trigger
// number are in the tables below.
const std::map<std::string, std::vector<AnimUse>, std::less<>> kAnimation = {
    {"StartAppBackPlugin", {{"menu_cam", {"MainMenuAnim"}, {}}, {"Door", {"DoorAnim"}, {}}, {"Mtecucich", {"Mtecucich 0"}, {}}}},
    {"GameStart",
     {{"MyPivot", {"Sitting", "Grounded"}, {}}, {"MyPivot1", {"Girl xar@ 1", "Girl xar@"}, {}}, {"MyPivot2", {"Mtecucich 0"}, {}}}},
    {"GameStart1",
     {{"Mard", {"Sitting Idle (1)"}, {}},
      {"MyPivot", {"Sitting Idle2"}, {"IsJumping", "Swiming"}},
      {"MardCam", {"camera Anim 3", "Camera anim 4"}, {"Dubl2"}},
      {"Girl", {"Xextve"}, {}},
      {"mutbaceffect", {"Mtecucich 1", "Mtecucich 0", "Mtecucich"}, {}},
      {"BlurEffect", {"BlurEffect"}, {}},
      {"GirlPrkvox", {"girl_idle2"}, {}}}},
    {"CopVsCar", {{"PoliceActionMusic", {"AudioMinus 0", "AudioMinus"}, {}}}},
};

// The mission chain's steps play states and set parameters by trigger number, on the objects the
// instance's fields name; a control bound to a sport operation does so on its target's `grvacq`.
const std::map<int, std::vector<AnimUse>> kNewMissionSteps = {
    {0, {{"grvacq", {"Mission anim", "Mission anim minus"}, {}}}},
    {5, {{"Voxchar", {"DialogMissionComp"}, {}, 7}}},
    {15, {{"car", {"DialogMissionComp"}, {}, 0}}},
    {16, {{"grvacq", {"Mission anim", "Mission anim minus"}, {}}, {"grvacq2", {"NoCarAnim", "New State"}, {}}}},
    {17, {{"Voxchar", {}, {"Pizza"}, 1}}},
    {18, {{"grvacq", {"DialogMissionComp"}, {}}}},
    {20, {{"grvacq2", {}, {"qaylel"}}}},
    {21, {{"grvacq", {}, {"Trnel"}}}},
};
// The helicopter's story spots play a state on their pivot by trigger number; a control bound to
// boarding opens and closes the door on the bound instance's pivot.
const std::map<int, std::vector<AnimUse>> kHelicopterSpots = {
    {1, {{"MyPivot", {"Girl xar@ 0"}, {}}}},
    {2, {{"MyPivot", {"sleep"}, {}}}},
    {5, {{"MyPivot", {"female_Idle wall 0"}, {}}}},
    {6, {{"MyPivot", {"Rest 0"}, {}}}},
};
const AnimUse kHelicopterBoarding{"MyPivot", {"mutqbacacum", "mutqmtecum"}, {}};
const std::map<std::string, std::string, std::less<>> kNewMissionOpParameters = {
    {"Mission3_Sport_True", "Sport"}, {"Mission3_Sport_False", "Sport"},
    {"Mission3_Sport2_True", "Sport2"}, {"Mission3_Sport2_False", "Sport2"}};

// The game's own script classes live in namespace game; the runtime's (colliders, texts, kits) do not.
bool isGameClass(const eng::ClassInfo& info) {
  int status = 0;
  // The type name is mangled, so the namespace can be read only after demangling. The returned
  // buffer comes from malloc, which is why the pointer releases it with std::free.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info.type.name(), nullptr, nullptr, &status), std::free);
  // On failure the buffer is null; testing status first keeps a string_view from being built on
  // it.
  return status == 0 && std::string_view(name.get()).starts_with("game::");
}

// Joins the names from the root down: an object Door under House under the root Town gives
// "Town/House/Door". References in scene data are matched against this exact form.
std::string pathOf(const eng::SceneObject& o) {
  return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

void eachObject(eng::Scene& scene, const std::function<void(eng::SceneObject&)>& fn) {
  // Passes each parent to fn before its children. It is a std::function because a lambda held in
  // an auto variable could not name itself in its own body.
  std::function<void(eng::SceneObject&)> walk = [&](eng::SceneObject& o) {
    fn(o);
    for (eng::SceneObject* c : o.children()) walk(*c);
  };
  for (eng::SceneObject* r : scene.roots()) walk(*r);
}

// Reads a field through reflection as JSON. An unknown field name gives JSON null, which the
// callers' type tests treat like an unset value.
json fieldOf(const eng::Component& c, std::string_view name) {
  const eng::FieldInfo* f = c.classInfo().findField(name);
  return f ? f->write(c) : json();
}

eng::SceneObject* objectAt(eng::Scene& scene, const json& path) {
  if (!path.is_string() || path.get<std::string>().empty()) return nullptr;
  eng::SceneObject* found = nullptr;
  eachObject(scene, [&](eng::SceneObject& o) {
    // The walk cannot stop early, so the test of found keeps the first match when two objects
    // share a path.
    if (!found && pathOf(o) == path.get<std::string>()) found = &o;
  });
  return found;
}

const eng::Component* componentNamed(const eng::SceneObject& o, std::string_view cls) {
  for (const eng::Component* c : o.components())
    if (c->classInfo().name == cls) return c;
  return nullptr;
}

struct SceneFacts {
  std::string file;
  // One reason is kept for each target: emplace leaves an existing entry alone, so the message
  // names the first loader met.
  std::map<std::string, std::string> byNameWhy;  // scene -> "object, component"
  std::map<int, std::string> byIndexWhy;
};

class Checker {
 public:
  explicit Checker(eng::Runtime& rt) : rt_(rt) {}

  void inspect(const std::string& file, eng::Scene& scene) {
    // Keyed by scene name because the build list and the load targets use names too; the file is
    // kept for the messages.
    SceneFacts& facts = scenes_[scene.name()];
    facts.file = file;
    eachObject(scene, [&](eng::SceneObject& o) {
      for (const eng::Component* c : o.components()) component(facts, scene, o, *c);
    });
  }

  // Call once, after every scene has been inspected: only then are the noted loads and placed_
  // complete, and a second call would add the same problems again.
  std::vector<std::string> finish() {
    const auto& build = rt_.scenes().buildList();
    for (auto& [name, facts] : scenes_) {
      for (auto& [scene, why] : facts.byNameWhy)
        if (!rt_.scenes().inBuildList(scene))
          problems_.push_back(fmt::format("{}: {} loads the scene \"{}\", which the build list lacks", facts.file, why, scene));
      // Valid indexes run from 0 to size - 1, so pilot's index 3 needs a list of at least four
      // scenes.
      for (auto& [index, why] : facts.byIndexWhy)
        if (index >= int(build.size()))
          problems_.push_back(fmt::format("{}: {} loads build index {}, which the build list lacks ({} scenes)", facts.file,
                                          why, index, build.size()));
    }
    // An empty list has no first scene to start from, and front() on it would be undefined.
    if (build.empty()) return problems_;
    std::set<std::string> reached{build.front()};
    for (const auto& [cls, scene] : kStoryLoads)
      if (!placed_.count(cls)) reached.insert(scene);
    // Holds the scenes whose own loads are still to be followed, beginning with the one at the
    // head of the build list.
    std::vector<std::string> todo{build.front()};
    while (!todo.empty()) {
      const std::string s = todo.back();
      todo.pop_back();
      auto it = scenes_.find(s);
      // A scene that was not inspected has no noted loads to follow.
      if (it == scenes_.end()) continue;
      // Loads by name and by index are merged into one list of names. An index past the end was
      // reported above and is dropped here, because build[] does not check its bounds.
      std::vector<std::string> next;
      for (auto& [scene, why] : it->second.byNameWhy) next.push_back(scene);
      for (auto& [index, why] : it->second.byIndexWhy)
        if (index < int(build.size())) next.push_back(build[std::size_t(index)]);
      // The insert succeeds only the first time a scene is met, so a loop such as menu to level
      // and back to menu comes to an end.
      for (auto& n : next)
        if (rt_.scenes().inBuildList(n) && reached.insert(n).second) todo.push_back(n);
    }
    for (const auto& s : build)
      if (!reached.count(s))
        problems_.push_back(fmt::format("scene \"{}\" is in the build list, but no route from \"{}\" reaches it", s, build.front()));
    return problems_;
  }

 private:
  // The chain of class tests notes scene loads and control bindings. The table lookups after it
  // run whichever branch was taken, so a class needs only a table entry to have its story load,
  // templates or animations checked.
  void component(SceneFacts& facts, eng::Scene& scene, eng::SceneObject& o, const eng::Component& c) {
    const std::string& cls = c.classInfo().name;
    const std::string where = fmt::format("object \"{}\", component {}", pathOf(o), cls);
    if (cls == "lvl2" || cls == "AdditiveLoad") {
      const json level = fieldOf(c, "level");
      if (level.is_string()) facts.byNameWhy.emplace(level.get<std::string>(), where);
    } else if (cls == "SceneLoader") {
      // Iterating over JSON null runs zero times, so a loader without this field adds nothing.
      for (const auto& s : fieldOf(c, "scenes"))
        if (s.is_string()) facts.byNameWhy.emplace(s.get<std::string>(), where);
    } else if (cls == "LoadMianqamic") {
      router(facts, scene, c, where);
    } else if (cls == "Button" || cls == "Toggle") {
      // Both kinds of control keep a list of bindings, each with a target path, a component and an
      // op; only the name of the field holding the list differs.
      for (const auto& b : fieldOf(c, cls == "Button" ? "onClick" : "onValueChanged")) {
        if (!b.is_object()) continue;
        // The operation acts on the object named by the target mission's own field, so the check
        // runs from the target and its NewMission, not from the control.
        if (auto p = kNewMissionOpParameters.find(b.value("op", "")); p != kNewMissionOpParameters.end() &&
                                                                       b.value("component", "") == "NewMission")
          if (eng::SceneObject* target = objectAt(scene, b.value("target", json())))
            if (const eng::Component* mission = componentNamed(*target, "NewMission"))
              animation(facts, scene, *target, *mission, AnimUse{"grvacq", {}, {p->second}},
                        where + " (" + p->first + " on \"" + pathOf(*target) + "\")");
        if (b.value("component", "") == "Helicopter" && b.value("op", "") == "func3")
          if (eng::SceneObject* target = objectAt(scene, b.value("target", json())))
            if (const eng::Component* heli = componentNamed(*target, "Helicopter"))
              animation(facts, scene, *target, *heli, kHelicopterBoarding, where + " (func3 on \"" + pathOf(*target) + "\")");
        if (b.value("component", "") == "But") {
          butOp(facts, b.value("op", ""), where);
          auto p = kButParameters.find(b.value("op", ""));
          eng::SceneObject* target = objectAt(scene, b.value("target", json()));
          // With an empty field name animation() looks only at the target's own Animator and never
          // reads c, so passing the control in its place is enough.
          if (p != kButParameters.end() && target)
            animation(facts, scene, *target, c, AnimUse{"", {}, {p->second}}, where + " (" + p->first + ")");
        }
      }
    } else if (cls == "Animator" && componentNamed(o, "But")) {
      // Animation events call operations of the components on the animator's own object.
      const json name = fieldOf(c, "controller");
      const json* ctrl = name.is_string() ? rt_.assets().find("controllers", name.get<std::string>()) : nullptr;
      // Each contains() test must come before its [] because on a const json, [] with a missing
      // key is undefined. Data of another shape adds no routes.
      if (ctrl && ctrl->contains("states") && (*ctrl)["states"].is_object())
        for (const auto& st : (*ctrl)["states"])
          if (st.is_object() && st.contains("events") && st["events"].is_array())
            for (const auto& ev : st["events"])
              if (ev.is_object() && ev.contains("op") && ev["op"].is_string())
                butOp(facts, ev["op"].get<std::string>(), fmt::format("object \"{}\", animation event", pathOf(o)));
    }
    if (auto it = kStoryLoads.find(cls); it != kStoryLoads.end()) {
      facts.byNameWhy.emplace(it->second, where);
      // Tells finish() that this class is really in a scene, so its target has to be reached
      // through that scene and is no longer assumed reached.
      placed_.insert(cls);
    }
    if (auto it = kTemplates.find(cls); it != kTemplates.end())
      for (const auto& t : it->second)
        if (!rt_.scenes().hasTemplate(t))
          problems_.push_back(fmt::format("{}: {} copies the template \"{}\", which data/templates lacks", facts.file, where, t));
    if (auto it = kAnimation.find(cls); it != kAnimation.end())
      for (const auto& use : it->second) animation(facts, scene, o, c, use, where);
    // The two classes keep their trigger number in differently named fields, so the field name is
    // passed along with the table.
    if (cls == "Helicopter") byNumber(facts, scene, o, c, "trgNumber", kHelicopterSpots, where);
    if (cls == "NewMission") byNumber(facts, scene, o, c, "tiv", kNewMissionSteps, where);
  }

  // The states and parameters of the branch that the instance's trigger number selects.
  void byNumber(SceneFacts& facts, eng::Scene& scene, eng::SceneObject& o, const eng::Component& c, const char* field,
                const std::map<int, std::vector<AnimUse>>& table, const std::string& where) {
    // A number without a table entry, such as 3 for a Helicopter, leaves nothing to check, and
    // neither does a field that is not an integer.
    const json n = fieldOf(c, field);
    if (auto it = n.is_number_integer() ? table.find(n.get<int>()) : table.end(); it != table.end())
      for (const auto& use : it->second)
        animation(facts, scene, o, c, use, fmt::format("{} ({} {})", where, field, n.get<int>()));
  }

  // Turns an operation name into a noted load: "MENU" notes the scene Menu, "startGame" notes
  // index 1, and "Continue", which is not in the table, notes nothing.
  void butOp(SceneFacts& facts, const std::string& op, const std::string& where) {
    for (const auto& l : kButLoads)
      if (op == l.op) {
        if (l.scene) facts.byNameWhy.emplace(l.scene, where + " (" + op + ")");
        else facts.byIndexWhy.emplace(l.buildIndex, where + " (" + op + ")");
      }
  }

  // Notes every route code as a load, then checks that the loader on the object named by the
  // Button field lists the scene. With no such object or loader the list stays empty and every
  // code is reported. Codes 2 and 3 both open Startgame, so they note one load but can give two
  // messages.
  void router(SceneFacts& facts, eng::Scene& scene, const eng::Component& c, const std::string& where) {
    const eng::SceneObject* button = objectAt(scene, fieldOf(c, "Button"));
    const eng::Component* loader = button ? componentNamed(*button, "SceneLoader") : nullptr;
    std::set<std::string> listed;
    if (loader)
      for (const auto& s : fieldOf(*loader, "scenes"))
        if (s.is_string()) listed.insert(s.get<std::string>());
    for (const auto& [code, opens] : kRouteCodes) {
      facts.byNameWhy.emplace(opens, where);
      if (!listed.count(opens))
        problems_.push_back(fmt::format("{}: {}: route code {} opens \"{}\", which its loading-screen loader does not list",
                                        facts.file, where, code, opens));
    }
  }

  // Goes from field to object to Animator to controller, then looks each state and parameter up in
  // the controller's data. For the field Voxchar with index 7, it takes the eighth path in that
  // list, finds the object there and checks that object's controller for DialogMissionComp.
  void animation(SceneFacts& facts, eng::Scene& scene, eng::SceneObject& o, const eng::Component& c, const AnimUse& use,
                 const std::string& where) {
    eng::SceneObject* target = &o;
    if (*use.field) {
      json ref = fieldOf(c, use.field);
      // A list that is too short gives JSON null, which objectAt turns into no target, just like
      // an unset reference.
      if (use.index >= 0) ref = ref.is_array() && std::size_t(use.index) < ref.size() ? ref[std::size_t(use.index)] : json();
      target = objectAt(scene, ref);
      if (!target) return;  // an unset reference is the component's own concern
    }
    const eng::Component* animator = componentNamed(*target, "Animator");
    const json name = animator ? fieldOf(*animator, "controller") : json();
    const json* ctrl = name.is_string() ? rt_.assets().find("controllers", name.get<std::string>()) : nullptr;
    const std::string field = use.index >= 0 ? fmt::format("{}[{}]", use.field, use.index) : std::string(use.field);
    const std::string whose = *use.field ? fmt::format("field \"{}\" names \"{}\"", field, pathOf(*target))
                                         : std::string("its own object");
    // One message covers three cases: no Animator, no controller name, or a name the assets do not
    // have. The names cannot be looked up without a controller, so the check ends here.
    if (!ctrl) {
      problems_.push_back(fmt::format("{}: {}: {}, which has no animator with a controller", facts.file, where, whose));
      return;
    }
    // A controller with no states section at all counts as lacking each state; parameters are
    // treated the same way below.
    for (const auto& s : use.states)
      if (!(ctrl->contains("states") && (*ctrl)["states"].contains(s)))
        problems_.push_back(fmt::format("{}: {} plays the state \"{}\" on {}: controller \"{}\" lacks it", facts.file,
                                        where, s, pathOf(*target), name.get<std::string>()));
    for (const auto& p : use.parameters)
      if (!(ctrl->contains("parameters") && (*ctrl)["parameters"].contains(p)))
        problems_.push_back(fmt::format("{}: {} sets the parameter \"{}\" on {}: controller \"{}\" lacks it", facts.file,
                                        where, p, pathOf(*target), name.get<std::string>()));
  }

  eng::Runtime& rt_;
  std::map<std::string, SceneFacts> scenes_;
  std::vector<std::string> problems_;
  // The classes from kStoryLoads seen in at least one inspected scene.
  std::set<std::string> placed_;
};

// Fragment files under parts/ that no scene of the build list includes, directly or through another
// fragment: a place filled where the game never looks.
// Walked with a list of its own, not the call stack: the file is data.
void collectIncludes(const json* file, std::set<std::string>& out) {
  if (!file) return;
  std::vector<const json*> todo{file};
  while (!todo.empty()) {
    const json& j = *todo.back();
    todo.pop_back();
    if (j.is_object())
      if (auto it = j.find("include"); it != j.end() && it->is_string()) out.insert(it->get<std::string>());
    if (j.is_structured())
      for (const auto& v : j) todo.push_back(&v);
  }
}

// Through the loader's own reader; what it refuses, the data's own check reports.
std::shared_ptr<const json> readQuietly(eng::Runtime& rt, const std::filesystem::path& file) {
  std::vector<std::string> ignored;
  return rt.scenes().readSceneFile(file, ignored);
}

void unusedFragments(eng::Runtime& rt, std::vector<std::string>& problems) {
  const auto dir = rt.scenes().dataDir();
  std::set<std::string> included, done;
  for (const auto& s : rt.scenes().buildList()) collectIncludes(readQuietly(rt, dir / "scenes" / (s + ".json")).get(), included);
  for (const auto& t : rt.scenes().templateNames())
    collectIncludes(readQuietly(rt, dir / "templates" / (t + ".json")).get(), included);
  std::vector<std::string> todo(included.begin(), included.end());
  while (!todo.empty()) {
    const std::string f = todo.back();
    todo.pop_back();
    if (!done.insert(f).second) continue;
    std::set<std::string> more;
    collectIncludes(readQuietly(rt, dir / "parts" / (f + ".json")).get(), more);
    for (const auto& m : more)
      if (included.insert(m).second) todo.push_back(m);
  }
  std::error_code ec;
  std::vector<std::string> unused;
  for (auto it = std::filesystem::recursive_directory_iterator(dir / "parts", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (it->path().extension() != ".json" || !it->is_regular_file(typeEc)) continue;
    auto rel = it->path().lexically_relative(dir / "parts").replace_extension().generic_string();
    if (!included.count(rel)) unused.push_back(it->path().string());
  }
  std::sort(unused.begin(), unused.end());
  for (const auto& u : unused) problems.push_back(u + ": no scene includes this fragment");
}

// What a fresh runtime's scripts report, played as a fresh install plays: its first frames, then
// with every object it holds hidden shown (as the story shows them later), then on without a player
// until the delayed steps and routines it started have fallen due. A line is named once, by `where`
// and the moment it was first seen.
class StartedAlone {
 public:
  StartedAlone(const LevelCheckOptions& options, std::vector<std::string>& problems)
      : options_(options), problems_(problems) {}

  void play(eng::Runtime& rt, const std::string& where) {
    std::size_t seen = 0;
    auto report = [&](const char* when) {
      const auto& lines = rt.log().lines();
      for (; seen < lines.size(); ++seen)
        if (lines[seen].level == eng::LogLevel::Error && said_.insert(lines[seen].text).second)
          problems_.push_back(fmt::format("{}, {}: {}", where, when, lines[seen].text));
    };
    for (int i = 0; i < 3; ++i) rt.frame(kFrame);
    report("when it starts");
    showHidden(rt);
    for (int i = 0; i < 3; ++i) rt.frame(kFrame);
    report("with its hidden objects shown");
    for (double t = 0; t < options_.delayedSeconds && (rt.pendingInvokes() > 0 || rt.runningRoutines() > 0); t += kFrame)
      rt.frame(kFrame);
    report("as its delayed steps fall due");
  }

 private:
  static constexpr double kFrame = 1.0 / 60.0;

  static void showHidden(eng::Runtime& rt) {
    std::vector<eng::SceneObject*> hidden;
    for (eng::Scene* scene : rt.loadedScenes())
      eachObject(*scene, [&](eng::SceneObject& o) {
        if (!o.activeSelf()) hidden.push_back(&o);
      });
    for (eng::SceneObject* o : hidden) o->setActive(true);
  }

  const LevelCheckOptions& options_;
  std::vector<std::string>& problems_;
  std::set<std::string> said_;
};

// Every scene of the build list started alone, and every template copied alone into an empty scene,
// each in a fresh runtime: what their scripts report (a part a ride's model lacks, a reference the
// data leaves unset, used at once or in a step that falls due minutes later, in the scene or in one
// it loads) is a data error the check names before play meets it. Load errors are the data check's
// own findings and are not repeated.
void startEverySceneAndTemplate(eng::Runtime& rt, const LevelCheckOptions& options, std::vector<std::string>& problems) {
  StartedAlone alone(options, problems);
  for (const auto& scene : rt.scenes().buildList()) {
    auto fresh = freshRuntime(rt.scenes().dataDir());
    fresh->log().clear();
    if (fresh->scenes().loadNow(scene)) alone.play(*fresh, fmt::format("scene \"{}\"", scene));
  }
  for (const auto& name : rt.scenes().templateNames()) {
    auto fresh = freshRuntime(rt.scenes().dataDir());
    fresh->log().clear();
    fresh->scenes().loadFromJson("(template check)", json{{"objects", json::array()}});
    if (fresh->scenes().instantiateTemplate(name)) alone.play(*fresh, fmt::format("template \"{}\", copied", name));
  }
}

}  // namespace

std::vector<std::string> levelCheck(eng::Runtime& runtime, const LevelCheckOptions& options) {
  Checker checker(runtime);
  auto problems = runtime.scenes().check([&](const std::string& file, eng::Scene& scene) { checker.inspect(file, scene); });
  for (auto& p : checker.finish()) problems.push_back(std::move(p));
  unusedFragments(runtime, problems);
  startEverySceneAndTemplate(runtime, options, problems);
  return problems;
}

std::vector<std::string> unplacedClasses(eng::Runtime& runtime) {
  // Classes are matched by the address of their ClassInfo, not by name.
  std::set<const eng::ClassInfo*> used;
  // Used here only to visit the scenes; the problems it returns are dropped, since levelCheck
  // already passes them on.
  runtime.scenes().check([&](const std::string&, eng::Scene& scene) {
    eachObject(scene, [&](eng::SceneObject& o) {
      for (const eng::Component* c : o.components()) used.insert(&c->classInfo());
    });
  });
  std::vector<std::string> problems;
  for (const eng::ClassInfo* info : runtime.registry().classes())
    if (isGameClass(*info) && !used.count(info))
      problems.push_back(fmt::format("component class {} is registered by the game, but no scene of the build list uses it",
                                     info->name));
  return problems;
}

}  // namespace game
