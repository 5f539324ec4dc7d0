#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"

namespace eng {

class Runtime;

// The application and its screen: frame rate, quitting, opening web addresses, device memory and
// the display mode. There is no window yet; the state and the trace are what a client would apply.
class Application : public Subsystem {
 public:
  explicit Application(Runtime& runtime) : runtime_(runtime) {}
  static Application* of(Runtime& runtime);

  // -1: as fast as the platform likes.
  void setTargetFrameRate(int fps);
  int targetFrameRate() const;

  void quit();
  bool quitRequested() const;

  // Opens `address` only when it is one of the game's own addresses (a value of the "urls" object
  // in the game's settings) and an https:// address on a host of the settings' "url_hosts" list;
  // anything else is refused with one log line. True when opened.
  bool openUrl(std::string_view address);
  const std::vector<std::string>& openedUrls() const { return opened_; }

  // Device memory in megabytes, as the platform reports it.
  int systemMemoryMb() const;

  // A size of 0 or less, or a negative refresh rate, logs a warning and changes nothing. A refresh
  // rate of 0 leaves the choice to the display.
  void setResolution(int width, int height, bool fullScreen, int preferredRefreshRate = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  bool fullScreen() const { return fullScreen_; }
  int refreshRate() const { return refreshRate_; }

 private:
  Runtime& runtime_;
  std::vector<std::string> opened_;
  int width_ = 1280;
  int height_ = 720;
  bool fullScreen_ = true;
  int refreshRate_ = 60;
};

}  // namespace eng
