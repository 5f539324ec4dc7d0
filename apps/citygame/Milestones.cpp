/*
 * Turns engine callbacks into lines handed to the sink. The watch list comes from a JSON file. A
 * loaded scene first waits in one list, and endFrame moves it to the list of started scenes; only
 * then do changes to its objects count as milestones. Saved keys, money and ads are polled in
 * endFrame, which compares each with what it saw last time and reports the difference.
 */
#include "apps/citygame/Milestones.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/ads/AdNetwork.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/economy/Point.h"

namespace citygame {

namespace {

constexpr std::size_t kMaxWatches = 256;
constexpr std::size_t kMaxText = 120;

// Whatever is not Interstitial gets the second name, so endFrame filters out None before calling
// this.
const char* adName(eng::AdOnScreen s) {
  return s == eng::AdOnScreen::Interstitial ? "interstitial" : "rewarded video";
}

// A text from the file, checked: a non-empty string of printable characters, not too long.
std::string readText(const nlohmann::json& entry, const char* key, std::string& why) {
  const auto it = entry.find(key);
  // A missing key is not an error here: the result is empty and why stays as it was, so the caller
  // decides whether the key was required.
  if (it == entry.end()) return {};
  if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
    why = fmt::format("\"{}\" takes a non-empty string", key);
    return {};
  }
  const std::string& text = it->get_ref<const std::string&>();
  // The length is counted in bytes. Text that printableText would alter in any way is refused, not
  // silently cleaned.
  if (text.size() > kMaxText || eng::printableText(text, kMaxText) != text) {
    why = fmt::format("\"{}\" takes at most {} printable characters", key, kMaxText);
    return {};
  }
  return text;
}

}  // namespace

Milestones::Milestones(eng::Runtime& runtime, Sink sink) : rt_(runtime), sink_(std::move(sink)) {}

// {"milestones": [{"shown": "Canvas/Rescue/Text3", "scene": "Startgame", "say": "mission passed: the rescue"},
//                 {"hidden": "Path", ...}, {"stored": "Race", "say": ...}, ...]}
std::string Milestones::load(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload does not throw, so a path that cannot be examined counts as a missing
  // file and gives no message.
  if (!std::filesystem::exists(file, ec)) return {};
  nlohmann::json doc;
  if (std::string why = eng::readJsonFile(file, doc); !why.empty()) return why;
  const std::string name = eng::printableText(file.string());
  if (!doc.is_object() || !doc.contains("milestones") || !doc["milestones"].is_array())
    return name + ": needs a \"milestones\" array";
  const auto& list = doc["milestones"];
  if (list.size() > kMaxWatches) return fmt::format("{}: more than {} milestones", name, kMaxWatches);
  // Entries are collected here and replace watches_ only after the last one has passed, so one bad
  // entry leaves the old list in place.
  std::vector<Watch> watches;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& entry = list[i];
    std::string why;
    Watch w{};
    if (!entry.is_object()) {
      why = "is not an object";
    } else {
      int kinds = 0;
      // All three keys are tried so that an entry with two of them is noticed: "shown" plus
      // "stored" gives kinds == 2 and is refused below, as is an entry with none.
      for (auto [key, kind] : {std::pair{"shown", Watch::Kind::Shown}, std::pair{"hidden", Watch::Kind::Hidden},
                               std::pair{"stored", Watch::Kind::Stored}}) {
        if (std::string what = readText(entry, key, why); !what.empty()) {
          w.kind = kind;
          w.what = std::move(what);
          ++kinds;
        }
      }
      if (why.empty() && kinds != 1) why = "needs one of \"shown\", \"hidden\" or \"stored\"";
      // From here each check runs only while why is empty, so the first problem found is the one
      // reported. An absent scene stays empty and matches any scene.
      if (why.empty()) w.scene = readText(entry, "scene", why);
      if (why.empty()) w.say = readText(entry, "say", why);
      if (why.empty() && w.say.empty()) why = "needs \"say\"";
      for (const auto& [key, value] : entry.items())
        if (why.empty() && key != "shown" && key != "hidden" && key != "stored" && key != "scene" && key != "say")
          why = fmt::format("has an unknown key \"{}\"", eng::printableText(key, 40));
    }
    if (!why.empty()) return fmt::format("{}: milestone {} {}", name, i + 1, why);
    // "Canvas/Rescue/Text3" gives the leaf "Text3"; "Path" has no slash and is its own leaf.
    const auto slash = w.what.rfind('/');
    w.leaf = slash == std::string::npos ? w.what : w.what.substr(slash + 1);
    // Starting state for endFrame's comparison: a key that is already stored at this point is not
    // announced as new.
    if (w.kind == Watch::Kind::Stored) w.present = rt_.store().hasKey(w.what);
    objectWatches_ = objectWatches_ || w.kind != Watch::Kind::Stored;
    watches.push_back(std::move(w));
  }
  watches_ = std::move(watches);
  return {};
}

void Milestones::sceneLoaded(eng::Scene& scene) {
  starting_.emplace_back(&scene, rt_.time().frameCount());
  sink_(fmt::format("entered scene \"{}\"", scene.name()));
}

void Milestones::sceneUnloading(eng::Scene& scene) {
  // Both lists hold bare pointers, so the scene must leave them before it is destroyed; a later
  // scene at the same address would otherwise pass as started.
  std::erase_if(starting_, [&](const auto& s) { return s.first == &scene; });
  std::erase(loaded_, &scene);
}

void Milestones::objectActivityChanged(eng::SceneObject& object) {
  if (!objectWatches_) return;
  const bool shown = object.activeInHierarchy();
  std::string path;  // built once, only when a watch names this object
  for (const Watch& w : watches_) {
    if (w.kind != (shown ? Watch::Kind::Shown : Watch::Kind::Hidden) || w.leaf != object.name()) continue;
    // Passing this test also proves that object.scene() is a scene on the list, which the name
    // comparison below relies on.
    if (std::find(loaded_.begin(), loaded_.end(), object.scene()) == loaded_.end()) continue;
    if (!w.scene.empty() && object.scene()->name() != w.scene) continue;
    if (path.empty()) path = object.path();
    if (path == w.what) sink_(w.say);
  }
}

void Milestones::endFrame() {
  // A scene loaded in this frame starts in the next one; once that frame is over, it has begun.
  for (auto it = starting_.begin(); it != starting_.end();) {
    // A scene loaded at frame count 7 keeps waiting while endFrame still sees 7 and moves on at
    // the first call that sees another count.
    if (rt_.time().frameCount() == it->second) {
      ++it;
      continue;
    }
    loaded_.push_back(it->first);
    it = starting_.erase(it);
  }
  // A saved key is watched for turning up (a few lookups a frame, none of them allocating); the
  // first-run reset takes it away again.
  for (Watch& w : watches_) {
    if (w.kind != Watch::Kind::Stored) continue;
    const bool present = rt_.store().hasKey(w.what);
    if (present && !w.present) {
      const eng::Scene* active = rt_.activeScene();
      if (w.scene.empty() || (active && active->name() == w.scene)) sink_(w.say);
    }
    // Updated even when the scene did not match, so a key that turns up in another scene is not
    // reported later unless it disappears and comes back.
    w.present = present;
  }
  // Nothing is printed until a Point instance has been seen; the first balance is then printed
  // whatever it is, even 0, and later ones only when they differ.
  if (moneySeen_ || game::Point::instance) {
    if (!moneySeen_ || game::Point::money != money_) sink_(fmt::format("money {}", game::Point::money));
    moneySeen_ = true;
    money_ = game::Point::money;
  }
  if (eng::AdNetwork* net = eng::AdNetwork::of(rt_)) {
    const eng::AdOnScreen now = net->onScreen();
    if (int(now) != adOnScreen_ && now != eng::AdOnScreen::None) sink_(fmt::format("ad shown: {}", adName(now)));
    // None is stored too, so the same kind of ad prints again once a frame has ended with no ad in
    // between.
    adOnScreen_ = int(now);
    if (net->bannerShown() && !banner_) sink_("ad shown: banner");
    banner_ = net->bannerShown();
  }
}

}  // namespace citygame
