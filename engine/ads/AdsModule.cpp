/*
 * Puts the simulated ad network into a runtime and lets scenarios drive and check it. installAds
 * adds the subsystem and registers a step handler and an expectation handler under their JSON
 * keys. Both handlers look the network up through the step's context on each call and keep no
 * state of their own. The step changes the network or plays the viewer's part, while the
 * expectation only reads. Success is an empty string and failure a message, and the ad type
 * parsers follow the same convention, handing their result back through a reference.
 */
#include "engine/ads/AdsModule.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/ads/AdNetwork.h"
#include "engine/core/Runtime.h"
#include "engine/runner/ScenarioSteps.h"

namespace eng {

namespace {

using nlohmann::json;

// 0 when the name is not an ad type.
int typeByName(const std::string& name) {
  if (name == "interstitial") return ad::kInterstitial;
  if (name == "banner") return ad::kBanner;
  if (name == "rewarded") return ad::kRewardedVideo;
  if (name == "medium_rectangle") return ad::kMediumRectangle;
  return 0;
}

// Zero doubles as the failure mark: a value that is not a string and a string that names no type
// both end with type 0 and the same message.
std::string typeOf(const json& j, int& type) {
  type = j.is_string() ? typeByName(j.get<std::string>()) : 0;
  return type ? std::string()
              : "an ad type is \"interstitial\", \"rewarded\", \"banner\" or \"medium_rectangle\", got " + j.dump();
}

// Ors the types together, so ["interstitial", "rewarded"] gives 1 | 4 = 5, a duplicate changes
// nothing and an empty list gives 0 without an error. After an error the mask holds the types read
// before the bad name and must not be used.
std::string typeMask(const json& list, int& mask) {
  mask = 0;
  if (!list.is_array()) return "a list of ad types is expected, got " + list.dump();
  for (const auto& name : list) {
    int t = 0;
    if (auto err = typeOf(name, t); !err.empty()) return err;
    mask |= t;
  }
  return {};
}

// Actions run in the order of the code below, not in the order the JSON lists them, and the first
// error ends the step. Nothing is rolled back: with a valid "fill" and a bad "click", the fill has
// already taken effect.
std::string adsStep(const json& step, StepContext& ctx) {
  const json& a = step["ads"];
  if (!a.is_object()) return "\"ads\" takes an object";
  AdNetwork* net = AdNetwork::of(ctx.runtime);
  if (!net) return "no ad network in this runtime";

  static const char* const known[] = {"fill",   "no_fill", "load_delay", "fail_show", "expire", "click",
                                      "close",  "watch_to_end", "amount", "currency", "order"};
  // Keys are checked before anything touches the network, so a misspelt action fails the step
  // instead of being passed over.
  for (auto it = a.begin(); it != a.end(); ++it)
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
        std::end(known))
      return "unknown ads key \"" + it.key() + "\"";
  if (!a.contains("watch_to_end"))
    for (const char* k : {"amount", "currency", "order"})
      if (a.contains(k)) return std::string("\"") + k + "\" goes with \"watch_to_end\"";

  // A missing key reads as false. The output is reset first because the calls below share one
  // variable, and a true left by an earlier key would trigger the next action.
  auto flag = [&](const char* key, bool& out) -> std::string {
    out = false;
    if (!a.contains(key)) return {};
    if (!a[key].is_boolean()) return std::string("\"") + key + "\" takes true or false";
    out = a[key].get<bool>();
    return {};
  };

  int mask = 0;
  // "no_fill" is applied second, so a type named in both lists ends up set to no-fill.
  for (const auto& [key, fills] : {std::pair{"fill", true}, std::pair{"no_fill", false}}) {
    if (!a.contains(key)) continue;
    if (auto err = typeMask(a[key], mask); !err.empty()) return err;
    net->setFill(mask, fills);
  }
  if (a.contains("load_delay")) {
    if (!a["load_delay"].is_number() || a["load_delay"].get<double>() < 0) return "\"load_delay\" takes seconds";
    net->setLoadDelay(a["load_delay"].get<double>());
  }
  bool on = false;
  if (auto err = flag("fail_show", on); !err.empty()) return err;
  // False does not cancel a failure that an earlier step armed.
  if (on) net->failNextShow();
  int type = 0;
  if (a.contains("expire")) {
    if (auto err = typeOf(a["expire"], type); !err.empty()) return err;
    if (auto err = net->expire(type); !err.empty()) return err;
  }
  if (a.contains("click")) {
    if (auto err = typeOf(a["click"], type); !err.empty()) return err;
    if (auto err = net->click(type); !err.empty()) return err;
  }
  if (auto err = flag("close", on); !err.empty()) return err;
  if (on)
    if (auto err = net->closeAd(); !err.empty()) return err;
  if (auto err = flag("watch_to_end", on); !err.empty()) return err;
  if (on) {
    // These repeat the default arguments of watchToEnd, because the call below passes all three;
    // keep the two places equal.
    double amount = 5.0;
    std::string currency = "coins";
    bool closedFirst = false;
    if (a.contains("amount")) {
      if (!a["amount"].is_number()) return "\"amount\" takes a number";
      amount = a["amount"].get<double>();
    }
    if (a.contains("currency")) {
      if (!a["currency"].is_string()) return "\"currency\" takes a string";
      currency = a["currency"].get<std::string>();
    }
    if (a.contains("order")) {
      const json& o = a["order"];
      if (o != "finished_first" && o != "closed_first") return "\"order\" is \"finished_first\" or \"closed_first\"";
      closedFirst = o == "closed_first";
    }
    if (auto err = net->watchToEnd(amount, currency, closedFirst); !err.empty()) return err;
  }
  return {};
}

// {"ad_on_screen": "interstitial" | "rewarded" | null}, {"banner_shown": bool},
// {"ad_loaded": "rewarded", "is": bool}; several may go in one expectation.
std::string adsExpectation(const json& e, StepContext& ctx) {
  AdNetwork* net = AdNetwork::of(ctx.runtime);
  if (!net) return "no ad network in this runtime";
  if (e.contains("ad_on_screen")) {
    const json& want = e["ad_on_screen"];
    if (!want.is_null() && want != "interstitial" && want != "rewarded")
      return "\"ad_on_screen\" is \"interstitial\", \"rewarded\" or null";
    // An empty screen becomes JSON null, so one comparison covers all cases. It relies on toString
    // giving the same two words that are accepted above.
    const json have = net->onScreen() == AdOnScreen::None ? json(nullptr) : json(toString(net->onScreen()));
    if (have != want) return "ad on screen is " + have.dump() + ", expected " + want.dump();
  }
  if (e.contains("banner_shown")) {
    if (!e["banner_shown"].is_boolean()) return "\"banner_shown\" takes true or false";
    if (net->bannerShown() != e["banner_shown"].get<bool>())
      return std::string("banner shown is ") + (net->bannerShown() ? "true" : "false") + ", expected " +
             e["banner_shown"].dump();
  }
  if (e.contains("ad_loaded")) {
    int type = 0;
    if (auto err = typeOf(e["ad_loaded"], type); !err.empty()) return err;
    // Without "is", the ad is expected to be loaded.
    const bool want = e.value("is", true);
    // Read without a request: a check must not leave a trace line the game did not cause.
    const bool have = net->loadedNow(type);
    if (have != want)
      return e["ad_loaded"].dump() + " loaded is " + (have ? "true" : "false") + ", expected " + (want ? "true" : "false");
  }
  return {};
}

}  // namespace

// May be called again for the same runtime: the network is added only when none is found, though
// the registrations run each time.
void installAds(Runtime& runtime) {
  if (!AdNetwork::of(runtime)) runtime.addSubsystem<AdNetwork>(runtime);
  registerScenarioStep("ads", adsStep);
  for (const char* key : {"ad_on_screen", "banner_shown", "ad_loaded"}) registerScenarioExpectation(key, adsExpectation);
}

}  // namespace eng
