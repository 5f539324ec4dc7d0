/*
 * Checks the engine's drawing components through small scenes written inline: renderers and their
 * materials, the main camera's cull distances, particle effects, and lights with the ambient
 * colour. A test builds its own runtime without the game, sets asset data where materials are
 * needed, loads a scene, and then reads the live components by object name. Assets come back as
 * shared pointers, so comparing pointers tells a shared material from a renderer's own copy.
 * Refusals and state changes are read back from the runtime's log and trace.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestRuntime.h"

namespace {

testsupport::TestOptions engineOnly(int memoryMb = 4096) {
  testsupport::TestOptions o;
  o.withGame = false;
  o.memoryMb = memoryMb;
  return o;
}

using eng::Material;
using nlohmann::json;

// Day names its textures by their keys under "textures". Its colour has three channels and reads
// back with alpha 1, while Night gives its own alpha of 0.5. Paint sets nothing, which takes an
// explicit empty object.
const json kAssets = {
    {"textures", {{"Body", {{"width", 256}, {"height", 128}}}, {"Glow", {{"width", 64}, {"height", 64}}}}},
    {"materials",
     {{"Day", {{"color", {1, 0.5, 0}}, {"mainTexture", "Body"}, {"textures", {{"_EmissionMap", "Glow"}}}}},
      {"Night", {{"color", {0, 0, 0.2, 0.5}}}},
      {"Paint", json::object()}}}};

// An empty slot becomes "(none)", so a list with a null material can still be compared as text.
std::vector<std::string> names(const std::vector<std::shared_ptr<Material>>& ms) {
  std::vector<std::string> out;
  for (const auto& m : ms) out.push_back(m ? m->name : "(none)");
  return out;
}

// Car uses Day in two slots and Van uses it once, which shows both that copies are made per slot
// and that one renderer's copies don't reach another.
TEST(Renderer, MaterialCopiesCarryTheInstanceNameAndAreMadeOnce) {
  testsupport::TestRuntime t(engineOnly());
  t->assets().setData(kAssets);
  t.load({{"objects",
           {{{"name", "Car"}, {"components", {{{"type", "MeshRenderer"}, {"materials", {"Day", "Night", "Day"}}}}}},
            {{"name", "Van"}, {"components", {{{"type", "MeshRenderer"}, {"materials", {"Day"}}}}}}}}});
  auto& car = t.get<eng::Renderer>("Car");
  // This has to be read before the first materials() call, because that call puts copies in the
  // slots.
  const auto shared = t->assets().get<Material>("Day");
  EXPECT_EQ(car.sharedMaterials()[0], shared);

  const auto first = car.materials();
  EXPECT_EQ(names(first), (std::vector<std::string>{"Day (Instance)", "Night (Instance)", "Day (Instance)"}));
  EXPECT_NE(first[0], shared);
  EXPECT_NE(first[0], first[2]);  // one copy per slot
  EXPECT_EQ(car.materials(), first);  // made once
  // The copies have taken the slots over, so even the shared list now gives them and not the
  // assets.
  EXPECT_EQ(car.sharedMaterials(), first);

  // A change to the copy stays with this renderer.
  first[0]->setColor({0, 1, 0, 1});
  // Green went to slot 0's copy only. The asset keeps its colour and its name without the
  // "(Instance)" ending, and Van still points at it.
  EXPECT_EQ(shared->color(), (eng::Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(shared->name, "Day");
  EXPECT_EQ(t.get<eng::Renderer>("Van").sharedMaterials()[0], shared);
  EXPECT_EQ(first[0]->mainTexture()->name, "Body");  // copies keep their settings

  // A shared material given back is copied on the next read; untouched slots keep their copies.
  auto mats = car.materials();
  // Only slot 0 changes: slots 1 and 2 are handed back holding the copies they already had.
  mats[0] = t->assets().get<Material>("Paint");
  car.setMaterials(mats);
  EXPECT_EQ(car.sharedMaterials()[0]->name, "Paint");
  const auto second = car.materials();
  EXPECT_EQ(names(second), (std::vector<std::string>{"Paint (Instance)", "Night (Instance)", "Day (Instance)"}));
  // The same pointer as before, so Night was not copied a second time and its name did not gain a
  // second "(Instance)".
  EXPECT_EQ(second[1], first[1]);
  EXPECT_EQ(t->assets().get<Material>("Paint")->name, "Paint");
}

TEST(Renderer, MeshShapeFromSceneDataAndUnknownShapesRefused) {
  testsupport::TestRuntime t(engineOnly());
  t.load({{"objects",
           {{{"name", "Ball"}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "Sphere"}}}}},
            {{"name", "Box"}, {"components", {{{"type", "MeshRenderer"}}}}},
            {{"name", "Taxi"}, {"components", {{{"type", "MeshRenderer"}, {"model", "Car"}}}}}}}});
  EXPECT_EQ(t.get<eng::Renderer>("Ball").mesh, eng::MeshShape::Sphere);
  EXPECT_EQ(t.get<eng::Renderer>("Taxi").model, "Car") << "a generated model named in the data";
  EXPECT_EQ(t.get<eng::Renderer>("Box").model, "");
  EXPECT_EQ(t.get<eng::Renderer>("Box").mesh, eng::MeshShape::Cube) << "a renderer without a shape draws a cube";

  // An unknown shape makes the whole load return null instead of falling back to the cube that a
  // missing shape gets.
  const json bad = {{"objects", {{{"name", "Blob"}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "Blob"}}}}}}}};
  EXPECT_EQ(t->scenes().loadFromJson("Bad", bad), nullptr);
  bool named = false;
  for (const auto& line : t->log().lines())
    named |= line.text.find("field \"mesh\": expected a mesh name") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(Material, ColourAndTexturesByName) {
  testsupport::TestRuntime t(engineOnly());
  t->assets().setData(kAssets);
  auto day = t->assets().get<Material>("Day");
  EXPECT_EQ(day->color(), (eng::Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(t->assets().get<Material>("Night")->color(), (eng::Color{0, 0, 0.2f, 0.5f}));
  ASSERT_TRUE(day->mainTexture());
  // A material holds the same texture object that the asset store hands out, not one of its own.
  EXPECT_EQ(day->mainTexture(), t->assets().get<eng::Texture>("Body"));
  EXPECT_EQ(day->mainTexture()->width, 256);
  EXPECT_EQ(day->getTexture("_EmissionMap")->name, "Glow");
  EXPECT_EQ(day->getTexture("_Illum"), nullptr);

  auto glow = t->assets().get<eng::Texture>("Glow");
  day->setMainTexture(glow);
  day->setTexture("_Illum", glow);
  EXPECT_EQ(day->getTexture(Material::kMainTexture), glow);
  // The names come back in alphabetical order, not in the order they were set. The main texture is
  // listed among them under its property name.
  EXPECT_EQ(day->textureProperties(), (std::vector<std::string>{"_EmissionMap", "_Illum", "_MainTex"}));
  // Setting null takes the property away, so hasTexture turns false.
  day->setTexture("_Illum", nullptr);
  EXPECT_FALSE(day->hasTexture("_Illum"));
}

// Three objects carry the MainCamera tag, but Side is inactive and Empty has no Camera, so main()
// must pass over both and find the third.
TEST(Camera, LayerCullDistancesFallBackToTheFarClip) {
  testsupport::TestRuntime t(engineOnly());
  t.load({{"objects",
           {{{"name", "Side"}, {"tag", "MainCamera"}, {"active", false}, {"components", {{{"type", "Camera"}}}}},
            {{"name", "Empty"}, {"tag", "MainCamera"}},
            {{"name", "Main Camera"},
             {"tag", "MainCamera"},
             {"components", {{{"type", "Camera"}, {"farClipPlane", 450.0}}}}}}}});
  auto main = eng::Camera::main();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->object().name(), "Main Camera");
  EXPECT_EQ(main->farClipPlane(), 450.0f);

  eng::Camera& cam = *main;
  // Layers -1 and 32 lie outside the 32 entries and must give the far clip distance, not read past
  // the array.
  for (int layer : {0, 10, 31, -1, 32}) EXPECT_EQ(cam.cullDistanceOf(layer), 450.0f) << layer;

  // A zero entry means "use the far clip". Layer 10 gets 15 m, while layer 9 stays at 0 and so
  // follows the far clip from 450 to 150 when that changes.
  std::array<float, 32> d{};
  d[10] = 15.0f;
  cam.setLayerCullDistances(d);
  EXPECT_EQ(cam.cullDistanceOf(10), 15.0f);
  EXPECT_EQ(cam.cullDistanceOf(9), 450.0f);
  cam.setFarClipPlane(150.0f);
  EXPECT_EQ(cam.cullDistanceOf(9), 150.0f);
  // The distances read back as they were set, with the zeros still in place and not filled in from
  // the far clip.
  EXPECT_EQ(cam.layerCullDistances(), d);

  // A list of the wrong length is refused whole: it is logged, and the earlier distances stay.
  cam.setLayerCullDistances(std::vector<float>(31, 5.0f));
  EXPECT_TRUE(t->log().contains("layer cull distances need 32 entries, got 31"));
  EXPECT_EQ(cam.layerCullDistances(), d);

  t.obj("Main Camera").setActive(false);
  EXPECT_FALSE(eng::Camera::main());
}

TEST(ParticleEffect, PlayAndStop) {
  testsupport::TestRuntime t(engineOnly());
  t.load({{"objects",
           {{{"name", "Sparks"}, {"components", {{{"type", "ParticleEffect"}}}}},
            {{"name", "Puff"},
             {"components",
              {{{"type", "ParticleEffect"}, {"playOnAwake", false}, {"loop", false}, {"duration", 1.0}}}}}}}});
  auto& sparks = t.get<eng::ParticleEffect>("Sparks");
  auto& puff = t.get<eng::ParticleEffect>("Puff");
  EXPECT_TRUE(sparks.isPlaying());  // plays on awake, loops
  EXPECT_FALSE(puff.isPlaying());

  // Puff doesn't loop and lasts 1.0 s. At sixty frames a second it still plays after 59 frames and
  // ends on the 60th.
  puff.play();
  t.frames(59);
  EXPECT_TRUE(puff.isPlaying());
  t.frames(1);
  EXPECT_FALSE(puff.isPlaying());  // ran its duration

  t.frames(600);
  EXPECT_TRUE(sparks.isPlaying());
  sparks.stop();
  EXPECT_FALSE(sparks.isPlaying());
  sparks.stop();  // already stopped: no second trace

  // Hidden it stops and cannot play; shown again it starts over.
  t.obj("Puff").setActive(false);
  puff.play();
  EXPECT_FALSE(puff.isPlaying());
  t.obj("Sparks").setActive(false);
  t.obj("Sparks").setActive(true);
  EXPECT_TRUE(sparks.isPlaying());
  EXPECT_EQ(sparks.time(), 0.0);

  std::vector<std::string> events;
  for (const auto& e : t->trace().recorded())
    if (e.value("event", "").rfind("particles", 0) == 0)
      events.push_back(e["event"].get<std::string>() + " " + e["object"].get<std::string>());
  // Puff running out, the second stop and the play while hidden leave no event. Showing Sparks
  // again does, because it plays on awake.
  EXPECT_EQ(events, (std::vector<std::string>{"particles played Sparks", "particles played Puff",
                                              "particles stopped Sparks", "particles played Sparks"}));
}

TEST(Light, KindShadowsFromSceneDataAndTheAmbientColour) {
  testsupport::TestRuntime t(engineOnly());
  t.load({{"settings", {{"ambient", {0.1, 0.2, 0.3}}}},
          {"objects",
           {{{"name", "Sun"}, {"components", {{{"type", "Light"}, {"lightType", 2}, {"shadows", 2}, {"intensity", 0.8}}}}},
            {{"name", "Lamp"}, {"components", {{{"type", "Light"}}}}}}}});
  auto& sun = t.get<eng::Light>("Sun");
  // The scene gives kinds as numbers: light type 2 reads as Spot and shadows 2 as Soft. Lamp gives
  // no type and comes out Directional.
  EXPECT_EQ(sun.type(), eng::LightType::Spot);
  EXPECT_EQ(t.get<eng::Light>("Lamp").type(), eng::LightType::Directional);
  EXPECT_EQ(sun.shadows(), eng::LightShadows::Soft);
  EXPECT_EQ(sun.intensity(), 0.8f);

  EXPECT_EQ(eng::Lighting::ambient(t.rt()), (eng::Color{0.1f, 0.2f, 0.3f, 1}));
  eng::Lighting::setAmbient(t.rt(), {0.5f, 0.5f, 0.5f, 1});
  // The ambient colour lives in the active scene, so setting it through Lighting shows up there,
  // and the change is the last event traced.
  EXPECT_EQ(t->activeScene()->ambientLight, (eng::Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(t->trace().recorded().back()["event"], "ambient light set");
}

}  // namespace
