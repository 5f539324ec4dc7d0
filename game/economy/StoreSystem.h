#pragma once
// The vehicle store: four vehicles bought from the wallet, each purchase remembered under its own
// presence flag, and a free car. Selecting brings a vehicle to the store's spot.
#include <string>
#include <string_view>
#include <vector>

#include "game/Script.h"
#include "game/flow/SaveKeys.h"

namespace eng {
class AudioSource;
}  // namespace eng

namespace game {

class StoreSystem : public Component {
 public:
  static std::string currentXP;  // the value written into the vehicle flags; always empty

  Ref<SceneObject> Cars;          // the newest copy made by SelectCar0, SelectCar1 or SelectCarFree
  Ref<SceneObject> FlyingCar;     // vehicle 2, switched off in the scene until selected
  Ref<SceneObject> Vertalyot;     // vehicle 3, likewise
  Ref<SceneObject> CarTransMoti;  // where a selected vehicle goes (its position only)
  std::vector<Ref<SceneObject>> BuyButton;     // vehicles 0..3
  std::vector<Ref<SceneObject>> SelectButton;  // vehicles 0..3
  std::vector<Ref<eng::AudioSource>> Sounds;   // 0: bought, 1: money short

  void Car0();  // 5000
  void Car1();  // 7000
  void Car2();  // 10000
  void Car3();  // 20000

  void SelectCar0();
  void SelectCar1();
  void SelectCar2();
  void SelectCar3();
  void SelectCarFree();

  static void reflect(eng::ClassBuilder<StoreSystem>& b);

 protected:
  void onStart() override;

 private:
  static constexpr const char* MONEY_KEY = keys::PlayerMoney;

  void buy(int vehicle, int price);
  SceneObject* copyToSpot(std::string_view templateName);
  void bringToSpot(const Ref<SceneObject>& vehicle);
};

}  // namespace game
