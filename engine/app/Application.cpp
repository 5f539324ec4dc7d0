#include "engine/app/Application.h"

#include <fmt/format.h>

#include "engine/core/Runtime.h"

namespace eng {

namespace {
// Refused addresses come from game code or data; keep the log to one short printable line.
std::string printable(std::string_view s) {
  constexpr std::size_t kMax = 200;
  std::string out;
  for (char c : s.substr(0, kMax)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (s.size() > kMax) out += "...";
  return out;
}
}  // namespace

Application* Application::of(Runtime& runtime) { return runtime.subsystem<Application>(); }

void Application::setTargetFrameRate(int fps) { runtime_.time().setTargetFrameRate(fps); }
int Application::targetFrameRate() const { return runtime_.time().targetFrameRate(); }

void Application::quit() {
  runtime_.trace().emit("application quit");
  runtime_.quit();
}

bool Application::quitRequested() const { return runtime_.quitRequested(); }

namespace {

// The host of an https:// address ("" when it is not one, or holds spaces or control characters).
std::string_view httpsHost(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  if (address.substr(0, scheme.size()) != scheme) return {};
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return {};
  std::string_view rest = address.substr(scheme.size());
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.find('@') != std::string_view::npos) return {};  // no user part that could hide the real host
  return host.substr(0, host.find(':'));
}

}  // namespace

bool Application::openUrl(std::string_view address) {
  const nlohmann::json& settings = runtime_.settings();
  bool known = false;
  if (auto it = settings.find("urls"); it != settings.end() && it->is_object())
    for (const auto& v : *it)
      if (v.is_string() && !address.empty() && v.get<std::string>() == address) known = true;
  // Settings are data too: the address must also be https:// on one of the allowed hosts.
  bool allowed = false;
  const std::string_view host = httpsHost(address);
  if (auto it = settings.find("url_hosts"); !host.empty() && it != settings.end() && it->is_array())
    for (const auto& h : *it)
      if (h.is_string() && h.get<std::string>() == host) allowed = true;
  if (!known || !allowed) {
    runtime_.log().warning(fmt::format("Refused to open \"{}\": {}", printable(address),
                                       !known ? "not one of the game's addresses" : "not https:// on an allowed host"));
    return false;
  }
  opened_.emplace_back(address);
  runtime_.trace().emit("url opened", {{"url", std::string(address)}});
  return true;
}

int Application::systemMemoryMb() const { return runtime_.config().memoryMb; }

void Application::setResolution(int width, int height, bool fullScreen, int preferredRefreshRate) {
  if (width <= 0 || height <= 0 || preferredRefreshRate < 0) {
    runtime_.log().warning(fmt::format("Screen resolution {} x {} at {} Hz refused", width, height,
                                       preferredRefreshRate));
    return;
  }
  width_ = width;
  height_ = height;
  fullScreen_ = fullScreen;
  refreshRate_ = preferredRefreshRate;
  runtime_.trace().emit("resolution set", {{"width", width},
                                           {"height", height},
                                           {"fullScreen", fullScreen},
                                           {"refreshRate", preferredRefreshRate}});
}

}  // namespace eng
