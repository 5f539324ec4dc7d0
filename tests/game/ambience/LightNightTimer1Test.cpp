// Day and night: the step timeline, the light, the ambient colour, the materials and the light
// effects placed at night and taken away by day.
#include <gtest/gtest.h>

#include "engine/math/Euler.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "tests/game/ambience/AmbienceFixture.h"

using namespace ambiencetest;

namespace {

const json kSun = {{"name", "Sun"}, {"rotation", {50, 30, 0}}, {"components", {{{"type", "Light"}, {"intensity", 1.0}}}}};

json lamp(const std::string& name, json timer, json slots = {"Glass"}, const std::string& tag = "Untagged",
          eng::Vec3 at = {0, 0, 0}) {
  json fields = {{"type", "LightNightTimer1"},
                 {"Light1", "Sun"},
                 {"Shenq", "Day"},
                 {"theNewMaterial", "Night"},
                 {"endcolor", {0.1, 0.1, 0.2, 1}},
                 {"cerekcolor", {0.8, 0.8, 0.7, 1}},
                 {"NightColor", true}};
  for (auto it = timer.begin(); it != timer.end(); ++it) fields[it.key()] = it.value();
  return {{"name", name},
          {"tag", tag},
          {"position", {at.x, at.y, at.z}},
          {"components", {{{"type", "MeshRenderer"}, {"materials", slots}}, fields}}};
}

struct DayNight : World {
  eng::Light& sun() { return t.get<eng::Light>("Sun"); }
  std::vector<std::string> slots(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& m : t.get<eng::Renderer>(path).sharedMaterials()) out.push_back(m->name);
    return out;
  }
  eng::Color ambient() { return eng::Lighting::ambient(t.rt()); }
  // Runs to `gameSeconds` of game time in frames of 0.5 s of real time.
  void runTo(double gameSeconds) {
    while (t->time().time() + 1e-9 < gameSeconds) t.frames(1, 0.5);
  }
};

}  // namespace

TEST(LightNightTimer1Test, StepsFollowTheTimelineOnGameTime) {
  // Dusk, night and day: the first day lasts 130 s, then 240 s days, 23 s dusks and 150 s nights.
  // Each step falls due its delay after the one before, and runs in the first frame that reaches it.
  const std::vector<std::pair<double, float>> steps = {{130, 0.67f}, {23, 0.15f}, {150, 1.3f},
                                                       {240, 0.67f}, {23, 0.15f}, {150, 1.3f}};
  for (float scale : {1.0f, 1.4f}) {
    SCOPED_TRACE(scale);
    DayNight w;
    w.t.load({{"objects", {kSun, lamp("Lamp", json::object())}}});
    w.t->time().setTimeScale(scale);
    w.t.frames(1, 0.5);  // the scene starts
    double previous = w.t->time().time();
    std::vector<std::pair<double, float>> seen;
    float last = w.sun().intensity();
    while (w.t->time().time() < 720) {
      w.t.frames(1, 0.5);
      if (w.sun().intensity() != last) {
        seen.emplace_back(w.t->time().time() - previous, last = w.sun().intensity());
        previous = w.t->time().time();
      }
    }
    ASSERT_EQ(seen.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_GE(seen[i].first, steps[i].first - 1e-4) << i;
      EXPECT_LT(seen[i].first, steps[i].first + 0.5 * scale) << i;
      EXPECT_EQ(seen[i].second, steps[i].second) << i;
    }
  }
  DayNight still;
  still.t.load({{"objects", {kSun, lamp("Lamp", json::object())}}});
  still.t->time().setTimeScale(0);
  still.t.frames(2000, 0.5);
  EXPECT_EQ(still.sun().intensity(), 1.0f);
  EXPECT_EQ(still.slots("Lamp"), std::vector<std::string>{"Day"});
}

TEST(LightNightTimer1Test, DuskTurnsTheSunAndTheColoursFollowNightAndDay) {
  for (bool nightColor : {true, false}) {
    SCOPED_TRACE(nightColor);
    DayNight w;
    w.t.load({{"objects", {kSun, lamp("Lamp", {{"NightColor", nightColor}})}}, {"settings", {{"ambient", {0.3, 0.3, 0.3}}}}});
    const eng::Color before = w.ambient();
    w.runTo(140);
    EXPECT_TRUE(eng::sameRotation(w.t.obj("Sun").rotation(), eng::quatFromEuler({514.5f, -217.4f, 0})));
    w.runTo(160);
    EXPECT_EQ(w.ambient(), nightColor ? (eng::Color{0.1f, 0.1f, 0.2f, 1}) : before);
    w.runTo(310);
    EXPECT_EQ(w.ambient(), (eng::Color{0.8f, 0.8f, 0.7f, 1}));  // by day whatever NightColor says
    // The dusk rotation stays through the day.
    EXPECT_TRUE(eng::sameRotation(w.t.obj("Sun").rotation(), eng::quatFromEuler({514.5f, -217.4f, 0})));
  }
}

TEST(LightNightTimer1Test, OnlySlotsZeroAndOneTakeTheDayAndNightMaterials) {
  const std::vector<std::pair<json, std::vector<std::string>>> cases = {
      {{"Glass"}, {"Night"}},
      {{"Glass", "Glass"}, {"Night", "Night"}},
      {{"Glass", "Glass", "Glass"}, {"Night", "Night", "Glass (Instance)"}},
  };
  for (const auto& [materials, night] : cases) {
    SCOPED_TRACE(materials.dump());
    DayNight w;
    w.t.load({{"objects", {kSun, lamp("Lamp", json::object(), materials)}}});
    w.t.frames(1);
    auto day = night;
    for (auto& s : day)
      if (s == "Night") s = "Day";
    EXPECT_EQ(w.slots("Lamp"), day);
    w.runTo(160);
    EXPECT_EQ(w.slots("Lamp"), night);
    w.runTo(310);
    EXPECT_EQ(w.slots("Lamp"), day);
  }
}

TEST(LightNightTimer1Test, WithoutANightMaterialTheCycleEndsAtNight) {
  DayNight w;
  w.t.load({{"objects", {kSun, lamp("Lamp", {{"theNewMaterial", nullptr}})}}});
  w.runTo(160);
  EXPECT_EQ(w.sun().intensity(), 0.15f);
  EXPECT_EQ(w.slots("Lamp"), std::vector<std::string>{"Day"});
  w.runTo(1000);
  EXPECT_EQ(w.sun().intensity(), 0.15f);
  EXPECT_EQ(w.t->pendingInvokes(), 0u);
}

TEST(LightNightTimer1Test, UdarPropsReArmByDayAndGetALightEffectAtNight) {
  DayNight w;
  w.t.load({{"objects", {kSun, lamp("Prop", json::object(), {"Glass"}, "udar", {10, 2, -4})}}});
  w.runTo(160);  // the first night: not armed by scene data
  EXPECT_EQ(w.count("LightEffectGroup(Clone)"), 0);
  w.runTo(310);  // day: re-armed; no copy to take away
  EXPECT_EQ(w.field("Prop", "LightNightTimer1", "LuysVarvac"), true);
  w.runTo(570);  // the second night
  ASSERT_EQ(w.count("LightEffectGroup(Clone)"), 1);
  auto& effect = *w.t->find("LightEffectGroup(Clone)");
  EXPECT_EQ(effect.parent(), &w.t.obj("Prop"));
  EXPECT_LT(glm::distance(effect.position(), eng::Vec3(10, 10.5f, -4)), 1e-4f);
  EXPECT_EQ(w.field("Prop", "LightNightTimer1", "LuysVarvac"), false);
  w.runTo(716.4);  // day: the copy goes 1 s later
  EXPECT_EQ(w.count("LightEffectGroup(Clone)"), 1);
  w.runTo(718);
  EXPECT_EQ(w.count("LightEffectGroup(Clone)"), 0);
}

TEST(LightNightTimer1Test, InstancesSteppingTogetherTakeAwayOneCopy) {
  DayNight w;
  w.t.load({{"objects",
             {kSun, lamp("A", {{"LuysVarvac", true}}), lamp("B", {{"LuysVarvac", true}}),
              lamp("C", {{"LuysVarvac", true}})}}});
  w.runTo(160);
  EXPECT_EQ(w.count("LightEffectGroup(Clone)"), 3);
  w.runTo(310);  // all three day steps found the same first copy
  EXPECT_EQ(w.count("LightEffectGroup(Clone)"), 2);
  EXPECT_EQ(w.t->find("LightEffectGroup(Clone)")->parent(), &w.t.obj("B"));
}
