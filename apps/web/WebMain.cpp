// The game in a phone's browser: the same runtime, game and window views as the desktop client, on a
// WebGL2 canvas that fills the page, driven by the browser's animation frames. The save is the same
// SQLite file, in a folder the page keeps in IndexedDB.
//
//   citygame.html?scene=NAME      start in that scene instead of the build list's first
//   citygame.html?scenario=URL    let a scenario file drive the game (from a fresh save), one step per
//                                 frame; its trace goes to /trace.jsonl for the page's tests to read
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/citygame/Milestones.h"
#include "apps/window/AudioOut.h"
#include "apps/window/GlApi.h"
#include "apps/window/HudView.h"
#include "apps/window/SdlInput.h"
#include "apps/window/WorldView.h"
#include "engine/EngineModules.h"
#include "engine/app/Application.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/runner/ScenarioRunner.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/UiRect.h"
#include "game/GameModules.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kSaveDir = "/save";  // mounted on IndexedDB by the page
constexpr const char* kTraceFile = "/trace.jsonl";
constexpr double kScenarioFrameDt = 1.0 / 60.0;  // the headless runner's default, so traces compare

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The page copies the save folder to IndexedDB; a write in between is picked up by the next copy.
EM_JS(void, syncSaveToBrowser, (), {
  if (Module.citygameSyncSave) Module.citygameSyncSave();
});

// The page's viewport in CSS pixels: the canvas fills it, whatever the phone's orientation.
EM_JS(void, viewportSize, (int* w, int* h), {
  HEAP32[w >> 2] = Math.max(1, Math.round(window.innerWidth));
  HEAP32[h >> 2] = Math.max(1, Math.round(window.innerHeight));
});

struct Options {
  std::string scene;
  std::string scenario;
};

class WebGame {
 public:
  explicit WebGame(const Options& o) : options_(o) {}

  // false (after saying why on the console) when the game cannot start.
  bool start() {
    if (!options_.scenario.empty()) {
      if (std::string why = eng::readJsonFile(options_.scenario, scenario_); !why.empty()) {
        std::cerr << "scenario " << why << '\n';
        return false;
      }
      if (!scenario_.is_object() || !scenario_.contains("steps") || !scenario_["steps"].is_array()) {
        std::cerr << "scenario " << options_.scenario << ": needs a \"steps\" array\n";
        return false;
      }
      if (scenario_.contains("data")) {
        std::cerr << "scenario " << options_.scenario << ": the page has only the game's own data\n";
        return false;
      }
      // A scenario starts from a fresh save, as the headless runner gives it.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(kSaveDir, ec)) fs::remove_all(entry.path(), ec);
    }
    eng::RuntimeConfig config;
    config.dataDir = "/data";
    config.saveDir = kSaveDir;
    config.seed = 1;
    config.memoryMb = 4096;
    if (scenario_.contains("memory_mb")) {
      std::int64_t mb = 0;
      if (!eng::detail::integerIn(scenario_["memory_mb"], 1, 1 << 24, mb)) {
        std::cerr << "scenario " << options_.scenario << ": \"memory_mb\" takes megabytes, 1 or more\n";
        return false;
      }
      config.memoryMb = int(mb);
    }
    eng::SettingsStore::setWriteHook(&syncSaveToBrowser);
    rt_ = std::make_unique<eng::Runtime>(config);
    if (!options_.scenario.empty() && !rt_->trace().open(kTraceFile)) {
      std::cerr << "cannot write the trace file " << kTraceFile << '\n';
      return false;
    }
    eng::installEngine(*rt_);
    game::installGame(*rt_);
    auto& milestones =
        rt_->addSubsystem<citygame::Milestones>(*rt_, [](const std::string& line) { std::cout << line << std::endl; });
    if (const std::string why = milestones.load("/data/milestones.json"); !why.empty()) std::cerr << why << '\n';
    if (!options_.scenario.empty()) {
      rt_->trace().setRecording(true);
      if (scenario_.contains("save"))
        if (const std::string why = eng::writeSavedValues(rt_->store(), scenario_["save"]); !why.empty()) {
          std::cerr << "scenario " << options_.scenario << ": \"save\": " << why << '\n';
          return false;
        }
    }
    std::string first = options_.scene;
    if (scenario_.contains("scene") && scenario_["scene"].is_string()) first = scenario_["scene"].get<std::string>();
    if (first.empty() && !rt_->scenes().buildList().empty()) first = rt_->scenes().buildList().front();
    if (first.empty() || !rt_->scenes().loadNow(first)) {
      std::cerr << "cannot load the first scene \"" << first << "\"\n";
      return false;
    }
    runner_ = std::make_unique<eng::ScenarioRunner>(*rt_, kScenarioFrameDt);
    scenarioState_ = options_.scenario.empty() ? "none" : "running";
    return openWindow();
  }

  // One animation frame: events, a runtime frame (or the scenario's next step), the picture.
  void frame() {
    const auto start = Clock::now();
    followViewport();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    const bool interactive = scenarioState_ == "none";
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F3) overlay_ = !overlay_;
      if (!interactive) continue;
      // Clicks and fingers on the interface stay there; the rest (and every key) is the game's.
      if (hud_.pointer(*rt_, citygame::inDrawablePixels(window_, e, width, height), width, height, input_.get())) continue;
      if (input_) input_->handle(e, width, height);
    }
    const auto beforeRuntime = Clock::now();
    if (scenarioState_ == "running") {
      stepScenario();
    } else if (interactive && !rt_->quitRequested()) {
      rt_->frame(std::clamp(std::chrono::duration<double>(start - last_).count(), 0.0, 0.1));
    }
    last_ = start;
    times_.runtimeMs = msSince(beforeRuntime);
    draw(width, height, interactive);
    audio_->update(*rt_);
    times_.frameMs = msSince(start);
    ++framesShown_;
    workMs_ += times_.frameMs;
  }

  // What the page shows and its tests read: the scene, the scenario's state and how fast it runs.
  std::string status() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - opened_).count();
    nlohmann::json s = {{"scene", rt_->activeScene() ? rt_->activeScene()->name() : std::string()},
                        {"frames", framesShown_},
                        {"runtime_frames", rt_->time().frameCount()},
                        {"scenario", scenarioState_},
                        {"fps", seconds > 0 ? double(framesShown_) / seconds : 0.0},
                        {"work_ms", framesShown_ > 0 ? workMs_ / double(framesShown_) : 0.0}};
    return s.dump();
  }

  // One scenario step against the running game (the tests' expectations); "" or the failure.
  std::string check(const std::string& stepText) {
    const nlohmann::json step = nlohmann::json::parse(stepText, nullptr, false);
    if (step.is_discarded() || !step.is_object() || !step.contains("expect")) return "a check is one \"expect\" step";
    return runner_->runStep(step, 0);
  }

  // Where the control with this label was drawn last frame, as fractions of the canvas: [x, y, w, h].
  std::string controlRect(const std::string& label) const {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    // The interface lists what it showed one entry a line: "[Play]\t12 12 160 64" in canvas pixels.
    std::istringstream lines(hud_.lastBoxes());
    const std::string entry = "[" + label + "]\t";
    for (std::string line; std::getline(lines, line);) {
      float x = 0, y = 0, w = 0, h = 0;
      if (width <= 0 || height <= 0 || line.compare(0, entry.size(), entry) != 0 ||
          std::sscanf(line.c_str() + entry.size(), "%f %f %f %f", &x, &y, &w, &h) != 4)
        continue;
      return nlohmann::json::array({x / float(width), y / float(height), w / float(width), h / float(height)}).dump();
    }
    return "null";
  }

 private:
  bool openWindow() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0) {
      std::cerr << "cannot start the video system: " << SDL_GetError() << '\n';
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    int w = 0, h = 0;
    viewportSize(&w, &h);
    window_ = SDL_CreateWindow("City", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      std::cerr << "cannot open the canvas: " << SDL_GetError() << '\n';
      return false;
    }
    viewW_ = w;
    viewH_ = h;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      std::cerr << "this browser gives no WebGL2 context: " << SDL_GetError() << '\n';
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (const char* missing = citygame::gl::load(&SDL_GL_GetProcAddress)) {
      std::cerr << "WebGL2 lacks " << missing << '\n';
      return false;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    if (fs::exists("/fonts/DejaVuSans.ttf")) ImGui::GetIO().Fonts->AddFontFromFileTTF("/fonts/DejaVuSans.ttf", 22.0f);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().FrameRounding = 6.0f;
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init("#version 300 es");
    try {
      world_ = std::make_unique<citygame::WorldView>(true);
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return false;
    }
    audio_ = std::make_unique<citygame::AudioOut>(std::cerr);
    if (scenarioState_ == "none") {
      input_ = std::make_shared<citygame::SdlInput>();
      if (auto* in = eng::Input::of(*rt_)) in->addSource(input_);
    }
    return true;
  }


  // A rotated phone or a resized browser window: the canvas keeps filling the page.
  void followViewport() {
    int w = 0, h = 0;
    viewportSize(&w, &h);
    if (w == viewW_ && h == viewH_) return;
    viewW_ = w;
    viewH_ = h;
    SDL_SetWindowSize(window_, w, h);
  }

  void stepScenario() {
    const auto& steps = scenario_["steps"];
    if (nextStep_ >= steps.size()) return;
    const std::string failure = runner_->runStep(steps[nextStep_], nextStep_ + 1);
    ++nextStep_;
    if (!failure.empty()) {
      scenarioState_ = "failed: " + failure;
      std::cerr << "scenario " << options_.scenario << " failed at " << failure << '\n';
    } else if (nextStep_ == steps.size()) {
      scenarioState_ = "passed";
      std::cout << fmt::format("scenario {} passed: {} steps, {} frames\n", options_.scenario, steps.size(),
                               runner_->framesRun());
    }
    if (scenarioState_ != "running") rt_->trace().close();
  }

  void draw(int width, int height, bool interactive) {
    const auto t = Clock::now();
    const citygame::ViewStats stats = world_->draw(*rt_, width, height);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The HUD is laid out in the canvas's own pixels, as the desktop window's is, so it stays sharp at
    // a phone's pixel density; the pointer comes in CSS pixels.
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 density = io.DisplayFramebufferScale;
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    if (io.MousePos.x > -FLT_MAX) io.MousePos = ImVec2(io.MousePos.x * density.x, io.MousePos.y * density.y);
    ImGui::NewFrame();
    // Sized to the shorter side, so a phone held upright gets the same HUD as one on its side.
    ImGui::GetIO().FontGlobalScale =
        std::clamp(std::min(float(width) / eng::UiRect::kReferenceWidth, float(height) / eng::UiRect::kReferenceHeight),
                   0.6f, 3.0f);
    auto* app = eng::Application::of(*rt_);
    times_.targetFps = app ? app->targetFrameRate() : 0;
    hud_.build(*rt_, *world_, stats, times_, input_.get(), width, height, {interactive, overlay_});
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    times_.drawMs = msSince(t);
  }

  Options options_;
  nlohmann::json scenario_ = nlohmann::json::object();
  std::unique_ptr<eng::Runtime> rt_;
  std::unique_ptr<eng::ScenarioRunner> runner_;
  std::string scenarioState_ = "none";
  std::size_t nextStep_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int viewW_ = 0, viewH_ = 0;
  std::unique_ptr<citygame::WorldView> world_;
  std::unique_ptr<citygame::AudioOut> audio_;
  std::shared_ptr<citygame::SdlInput> input_;
  citygame::HudView hud_;
  citygame::FrameTimes times_;
  bool overlay_ = false;
  Clock::time_point last_ = Clock::now();
  Clock::time_point opened_ = Clock::now();
  long long framesShown_ = 0;
  double workMs_ = 0;
};

// The page's game lives as long as the page: the browser calls back into it every frame.
WebGame* page = nullptr;
std::string answer;

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE const char* citygame_status() {
  answer = page ? page->status() : std::string("null");
  return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* citygame_check(const char* step) {
  answer = page ? page->check(step ? step : "") : std::string("the game has not started");
  return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* citygame_control_rect(const char* label) {
  answer = page ? page->controlRect(label ? label : "") : std::string("null");
  return answer.c_str();
}
}

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--scene") == 0) o.scene = argv[i + 1];
    else if (std::strcmp(argv[i], "--scenario") == 0) o.scenario = argv[i + 1];
    else std::cerr << "unknown option " << argv[i] << '\n';
  }
  page = new WebGame(o);
  if (!page->start()) {
    EM_ASM(if (Module.citygameFailed) Module.citygameFailed());
    return 1;
  }
  EM_ASM(if (Module.citygameStarted) Module.citygameStarted());
  emscripten_set_main_loop([] { page->frame(); }, 0, 1);
  return 0;
}
