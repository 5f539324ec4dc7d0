/*
 * Sells four vehicles against Point::money and brings the selected one to the store's spot. At
 * start, each vehicle whose key is saved has its buy button swapped for its select button; buy
 * makes the same swap on purchase, then lowers the balance and writes it with the vehicle's key.
 * Selection either copies a template or moves an object the scene already holds.
 */
#include "game/economy/StoreSystem.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Errors.h"
#include "engine/store/SettingsStore.h"
#include "game/economy/Point.h"

namespace game {

std::string StoreSystem::currentXP;

void StoreSystem::onStart() {
  for (int i = 0; i < 4; ++i) {
    // Only the key's presence marks a vehicle as owned; the string stored under it is not tested.
    if (store().hasKey(keys::Cars[i])) {
      currentXP = store().getString(keys::CurrentXP);
      hide(BuyButton.at(i));
      show(SelectButton.at(i));
    }
  }
}

void StoreSystem::Car0() { buy(0, 5000); }
void StoreSystem::Car1() { buy(1, 7000); }
void StoreSystem::Car2() { buy(2, 10000); }
void StoreSystem::Car3() { buy(3, 20000); }

void StoreSystem::buy(int vehicle, int price) {
  // A balance equal to the price is enough: 7000 buys vehicle 1 and leaves 0, while 6999 plays
  // sound 1 and changes nothing.
  if (Point::money < price) {
    Sounds.at(1)->play();
    return;
  }
  hide(BuyButton.at(vehicle));
  show(SelectButton.at(vehicle));
  Point::money -= price;
  Sounds.at(0)->play();
  // The vehicle and its price together: a kill between them would give a free car.
  eng::SettingsStore::Batch purchase(store());
  // Both writes must stay below the declaration of `purchase` and in its scope, which ends with
  // the function.
  store().setString(keys::Cars[vehicle], currentXP);
  store().setInt(MONEY_KEY, Point::money);
}

void StoreSystem::SelectCar0() { Cars = copyToSpot("Lambargini"); }
void StoreSystem::SelectCar1() { Cars = copyToSpot("NewCar"); }
// Vehicles 2 and 3 are single scene objects, so selecting one again moves the same object back to
// the spot, and `Cars` is not changed.
void StoreSystem::SelectCar2() { bringToSpot(FlyingCar); }
void StoreSystem::SelectCar3() { bringToSpot(Vertalyot); }
void StoreSystem::SelectCarFree() { Cars = copyToSpot("FreeCar"); }

SceneObject* StoreSystem::copyToSpot(std::string_view templateName) {
  const Vec3 spot = CarTransMoti->position();
  SceneObject* copy = scenes().instantiateTemplate(templateName, spot);
  // Throwing leaves the caller before its assignment, so `Cars` keeps its earlier value when a
  // template cannot be copied.
  if (!copy) throw eng::MissingReferenceError("template \"" + std::string(templateName) + "\"");
  return copy;
}

void StoreSystem::bringToSpot(const Ref<SceneObject>& vehicle) {
  show(vehicle);
  vehicle->setPosition(CarTransMoti->position());
}

void StoreSystem::reflect(eng::ClassBuilder<StoreSystem>& b) {
  b.state("Cars", &StoreSystem::Cars)
      .field("FlyingCar", &StoreSystem::FlyingCar)
      .field("Vertalyot", &StoreSystem::Vertalyot)
      .field("CarTransMoti", &StoreSystem::CarTransMoti)
      .field("BuyButton", &StoreSystem::BuyButton)
      .field("SelectButton", &StoreSystem::SelectButton)
      .field("Sounds", &StoreSystem::Sounds)
      .staticField("currentXP", &StoreSystem::currentXP)
      .op("Car0", &StoreSystem::Car0)
      .op("Car1", &StoreSystem::Car1)
      .op("Car2", &StoreSystem::Car2)
      .op("Car3", &StoreSystem::Car3)
      .op("SelectCar0", &StoreSystem::SelectCar0)
      .op("SelectCar1", &StoreSystem::SelectCar1)
      .op("SelectCar2", &StoreSystem::SelectCar2)
      .op("SelectCar3", &StoreSystem::SelectCar3)
      .op("SelectCarFree", &StoreSystem::SelectCarFree);
}

}  // namespace game
