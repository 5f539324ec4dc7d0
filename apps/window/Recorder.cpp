#include "apps/window/Recorder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "apps/window/HudView.h"
#include "engine/ads/AdNetwork.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputRecorder.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UiLayout.h"

namespace citygame {

namespace {

using ordered = nlohmann::ordered_json;

// Where the player stands may differ a little on another machine's floating point; a bug report
// is about more than that.
constexpr double kPositionTolerance = 0.05;

}  // namespace

Recorder::Recorder(std::string file, ordered header, double frameDt)
    : file_(std::move(file)), header_(std::move(header)), input_(std::make_shared<eng::InputRecorder>()) {
  input_->note({{"frame_dt", frameDt}});
}

std::shared_ptr<eng::InputSource> Recorder::wrap(std::shared_ptr<eng::InputSource> device) {
  return input_->wrap(std::move(device));
}

void Recorder::pointer(eng::Runtime& rt, const SDL_Event& e, int width, int height) {
  // The presses the interface takes: the left mouse button (not a finger's copy of it) and fingers.
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
    press(rt, float(e.button.x), float(e.button.y), width, height);
  else if (e.type == SDL_FINGERDOWN)
    press(rt, e.tfinger.x * float(width), e.tfinger.y * float(height), width, height);
}

void Recorder::press(eng::Runtime& rt, float x, float y, int width, int height) {
  if (eng::AdNetwork* ads = eng::AdNetwork::of(rt); ads && ads->fullScreenCount() > 0) {
    // A simulated full-screen ad covers everything; its buttons are where the interface draws them.
    const AdButtons b = adButtonsAt(float(width), float(height));
    if (b.close.contains(x, y)) input_->note({{"ads", {{"close", true}}}});
    else if (ads->rewardedInFront() && b.watch.contains(x, y)) input_->note({{"ads", {{"watch_to_end", true}}}});
    return;
  }
  const eng::UiScreen screen = eng::layoutScreen(rt, float(width), float(height));
  const eng::UiItem* hit = screen.hit(x, y);
  if (!hit || hit->kind != eng::UiKind::Control || !hit->pressable || !hit->object) return;
  // By label when a tap at the control's centre reaches this very control, as the "tap" step does it.
  long long index = -1, seen = 0;
  for (const auto& item : screen.items)
    if (item.kind == eng::UiKind::Control && item.text == hit->text && screen.seen(item)) {
      if (&item == hit) index = seen;
      ++seen;
    }
  const float cx = hit->box.centreX(), cy = hit->box.centreY();
  const bool centred = cx >= 0 && cy >= 0 && cx < screen.width && cy < screen.height && screen.hit(cx, cy) == hit;
  if (index < 0 || !centred || hit->text.empty()) {
    input_->note({{"press", hit->object->path()}});
    return;
  }
  ordered tap{{"tap", hit->text}};
  if (seen > 1) tap["index"] = index;
  tap["size"] = {width, height};
  input_->note(std::move(tap));
}

bool Recorder::mark(eng::Runtime& rt, std::string& error) {
  if (eng::Scene* scene = rt.activeScene()) input_->note({{"expect", {{"scene", scene->name()}}}});
  if (const eng::ClassInfo* wallet = rt.registry().find("Point"))
    if (const eng::StaticInfo* money = wallet->findStatic("money"))
      input_->note({{"expect", {{"static", "Point"}, {"name", "money"}, {"is", ordered::parse(money->get().dump())}}}});
  eng::SceneObject* player = nullptr;
  for (const std::string& tag : kPlayerTags)
    if (!player) player = rt.findWithTag(tag);
  if (player) {
    const eng::Vec3 p = player->position();
    input_->note({{"expect", {{"transform", player->path()}, {"position", {eng::shortestNumber(p.x), eng::shortestNumber(p.y), eng::shortestNumber(p.z)}}, {"tolerance", kPositionTolerance}}}});
  }
  return write(error);
}

bool Recorder::write(std::string& error) const {
  // Whole or not at all: a half-written file is worse than the last whole one.
  std::string text = "{\n";
  for (auto it = header_.begin(); it != header_.end(); ++it)
    text += "  " + ordered(it.key()).dump() + ": " + it.value().dump() + ",\n";
  text += "  \"steps\": [\n";
  const auto steps = input_->steps();
  for (std::size_t i = 0; i < steps.size(); ++i) text += "    " + steps[i].dump() + (i + 1 < steps.size() ? ",\n" : "\n");
  text += "  ]\n}\n";
  const std::string tmp = file_ + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      error = "cannot write the recording " + tmp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file_, ec);
  if (ec) {
    error = "cannot write the recording " + file_ + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace citygame
