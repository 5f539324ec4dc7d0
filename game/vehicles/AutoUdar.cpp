/*
 * Handles a prop in two separate stages. At start it may place a light, only in the "City Night"
 * scene and with activeLight set. Later the first accepted car contact swaps the models, frees the
 * body, pushes it and schedules its removal; `active` keeps that from happening twice.
 */
#include "game/vehicles/AutoUdar.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

namespace {

constexpr const char* kLightEffect = "LightEffectGroup";
constexpr const char* kNightScene = "City Night";
constexpr double kEffectLife = 8.2;
constexpr double kWreckLife = 10.2;

}  // namespace

void AutoUdar::onStart() {
  // Recorded for every prop, but a missing template is reported only where a light is wanted.
  lightTemplate = scenes().hasTemplate(kLightEffect) ? kLightEffect : "";
  const eng::Scene* scene = scenes().active();
  if (!scene || scene->name() != kNightScene || !activeLight) return;
  if (lightTemplate.empty()) {
    debugLog().error(fmt::format("{} on \"{}\": no template \"{}\"; the prop gets no night light",
                                 classInfo().name, object().path(), kLightEffect),
                     &object());
    return;
  }
  Light = scenes().instantiateTemplate(lightTemplate, object().position() + Vec3(0, 5.9f, 0), object().rotation(),
                                       Miacox.get());
}

void AutoUdar::onTriggerEnter(Collider& other) {
  SceneObject& car = other.object();
  if (!car.hasTag("Vehicle") && !car.hasTag(otherCarTag())) return;
  // Kinds outside 0 to 3 never react, which also keeps the kEffectOffset index within its three
  // entries.
  if (!active || trgNumber < 0 || trgNumber > 3) return;

  float push = 25.0f;
  if (trgNumber == 0) {
    push = 15.0f;
  } else {
    static const Vec3 kEffectOffset[] = {{0, 0, 0}, {1, 3, 1}, {1, 1, 1}};
    active = false;
    // Kind 2 takes entry 1, so with Miacox at (10, 0, 5) the effect appears at (11, 3, 6).
    const Vec3 at = Miacox->position() + kEffectOffset[trgNumber - 1];
    effect = scenes().instantiateTemplate(myTemplate.name, at, eng::identityQuat());
    // The effect goes at 8.2 s, 2 s before the prop itself.
    if (effect) destroy(*effect, kEffectLife);
  }

  auto body = object().getComponent<eng::Rigidbody>();
  // Must come before the impulse, because a kinematic body does not respond to one.
  body->isKinematic = false;
  hide(anjatvox);
  show(Miacox);
  destroy(object(), kWreckLife);
  // Along world z by the side of the origin the car is on; neither its heading nor the prop's
  // place enters the push.
  const float z = car.position().z;
  const Vec3 direction = std::abs(z) > 1e-5f ? Vec3(0, 0, z > 0 ? 1.0f : -1.0f) : Vec3(0.0f);
  // The minus sign pushes toward z = 0: a car at z = 40 hitting a kind 0 prop gives (0, 0, -15). A
  // car within 0.00001 of z = 0 gives no push.
  body->addImpulse(direction * -push);
  active = false;
}

// Kind 0 places no effect, so it may leave myTemplate empty.
void AutoUdar::checkData(std::vector<std::string>& problems) const {
  if (trgNumber >= 1 && trgNumber <= 3 && myTemplate.empty())
    problems.push_back(fmt::format("field \"myTemplate\": reaction kind {} copies an impact effect; none is given",
                                   trgNumber));
}

void AutoUdar::reflect(ClassBuilder<AutoUdar>& b) {
  b.field("anjatvox", &AutoUdar::anjatvox)
      .field("Miacox", &AutoUdar::Miacox)
      .field("trgNumber", &AutoUdar::trgNumber)
      .field("activeLight", &AutoUdar::activeLight)
      .field("myTemplate", &AutoUdar::myTemplate)
      .state("active", &AutoUdar::active)
      .state("lightTemplate", &AutoUdar::lightTemplate)
      .state("Light", &AutoUdar::Light)
      .state("effect", &AutoUdar::effect)
      .check(&AutoUdar::checkData);
}

}  // namespace game
