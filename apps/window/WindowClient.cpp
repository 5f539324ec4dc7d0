#include "apps/window/WindowClient.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "apps/window/AudioOut.h"
#include "apps/window/GlApi.h"
#include "apps/window/HudView.h"
#include "apps/window/Inspector.h"
#include "apps/window/Recorder.h"
#include "apps/window/SdlInput.h"
#include "apps/window/WorldView.h"
#include "engine/app/Application.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/runner/ScenarioRunner.h"
#include "engine/scene/SceneReload.h"

namespace citygame {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Reads the framebuffer as it stands, so it must run after drawing and before the swap, when the
// back buffer's contents become undefined.
bool writePng(const std::string& file, int width, int height) {
  std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // The framebuffer's first row is the bottom one.
  std::vector<unsigned char> flipped(pixels.size());
  const std::size_t row = std::size_t(width) * 4;
  // Rows are copied in reverse: at a height of 720, output row 0 comes from row 719.
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + std::ptrdiff_t(std::size_t(height - 1 - y) * row), row,
                flipped.begin() + std::ptrdiff_t(std::size_t(y) * row));
  // Blending can leave alpha below full, which would make parts of the saved picture see-through.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return stbi_write_png(file.c_str(), width, height, 4, flipped.data(), int(row)) != 0;
}

// Everything that lives as long as the window: SDL, the GL context and ImGui, released in order.
struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool imgui = false;
  ~Window() {
    // The ImGui backends release GL objects, so they go while the context lives, and the context
    // goes before its window. The flag and null checks let this clean up after an open that
    // stopped halfway.
    if (imgui) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

class Session {
 public:
  Session(eng::Runtime& rt, const WindowOptions& o, bool interactive) : rt_(rt), options_(o), interactive_(interactive) {
    overlay_ = o.overlay;
    if (!o.recordFile.empty() && interactive) recorder_ = std::make_unique<Recorder>(o.recordFile, o.recordHeader, o.frameDt);
  }

  bool open(std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("cannot start the video system: ") + SDL_GetError();
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w_.window = SDL_CreateWindow("City", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                                 options_.height, flags);
    if (!w_.window) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    w_.context = SDL_GL_CreateContext(w_.window);
    if (!w_.context) {
      error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(w_.window, w_.context);
    SDL_GL_SetSwapInterval(options_.frameDt > 0 ? 0 : 1);
    if (const char* missing = gl::load(&SDL_GL_GetProcAddress)) {
      error = std::string("the OpenGL driver lacks ") + missing;
      return false;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing of the layout is worth keeping on disk
    // A clear scalable face where the system has one; the built-in bitmap font otherwise.
    if (const char* face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; SDL_RWops* probe = SDL_RWFromFile(face, "rb")) {
      SDL_RWclose(probe);
      ImGui::GetIO().Fonts->AddFontFromFileTTF(face, 22.0f);
    }
    ImGui::StyleColorsDark();
    ImGui::GetStyle().FrameRounding = 6.0f;
    ImGui_ImplSDL2_InitForOpenGL(w_.window, w_.context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    w_.imgui = true;
    try {
      world_ = std::make_unique<WorldView>(false);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    audio_ = std::make_unique<AudioOut>(std::cerr);
    if (interactive_) takeInput();
    return true;
  }

  // From here on the player's keys, mouse, fingers and controllers drive the game.
  void becomeInteractive() {
    if (interactive_) return;
    interactive_ = true;
    takeInput();
  }

  void takeInput() {
    // A game controller is welcome but not needed: without the subsystem the keys and mouse remain.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) std::cerr << "no game controllers: " << SDL_GetError() << '\n';
    input_ = std::make_shared<SdlInput>();
    source_ = recorder_ ? recorder_->wrap(input_) : input_;
    if (auto* in = eng::Input::of(rt_)) in->addSource(source_);
  }

  ~Session() {
    if (source_)
      if (auto* in = eng::Input::of(rt_)) in->removeSource(source_.get());
  }

  // Events, then (when `advance`) one runtime frame, then the picture. false once the window closed.
  bool frame(bool advance) {
    if (options_.onlyShots && !advance &&
        std::none_of(options_.screenshots.begin(), options_.screenshots.end(),
                     [&](const auto& s) { return s.first == framesShown_ + 1; })) {
      ++framesShown_;
      return true;
    }
    const auto start = Clock::now();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w_.window, &width, &height);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) return false;
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        if (e.key.keysym.scancode == SDL_SCANCODE_F3) overlay_ = !overlay_;
        if (e.key.keysym.scancode == SDL_SCANCODE_F4) world_->setShowTriggers(!world_->showTriggers());
        if (e.key.keysym.scancode == SDL_SCANCODE_F9 && recorder_) record(true);
        if (e.key.keysym.scancode == SDL_SCANCODE_F2 && interactive_) inspector_.toggle();
        if (e.key.keysym.scancode == SDL_SCANCODE_F5 && interactive_) reload();
      }
      if (inspector_.takes(inDrawablePixels(w_.window, e, width, height))) continue;
      if (recorder_) recorder_->pointer(rt_, inDrawablePixels(w_.window, e, width, height), width, height);
      // Clicks and fingers on the interface stay there; the rest (and every key) is the game's.
      if (interactive_ && hud_.pointer(rt_, inDrawablePixels(w_.window, e, width, height), width, height, input_.get())) continue;
      if (input_) input_->handle(e, width, height);
    }
    if (auto* in = eng::Input::of(rt_))
      SDL_SetRelativeMouseMode(interactive_ && in->cursorLockMode() == eng::CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);

    const auto beforeRuntime = Clock::now();
    if (advance) {
      const double dt = options_.frameDt > 0 ? options_.frameDt
                                             : std::clamp(std::chrono::duration<double>(start - last_).count(), 0.0, 0.1);
      rt_.frame(dt);
    }
    last_ = start;
    times_.runtimeMs = advance ? msSince(beforeRuntime) : times_.runtimeMs;
    draw(width, height);
    ++framesShown_;
    for (const auto& [at, file] : options_.screenshots)
      if (at == framesShown_) {
        if (!writePng(file, width, height)) std::cerr << "cannot write the screenshot " << file << '\n';
        // The interface's texts beside the picture, one per line, so a test can read what it shows.
        std::ofstream(file + ".txt") << hud_.lastTexts();
      }
    if (!options_.hudFile.empty() && hud_.lastBoxes() != hudWritten_) {
      // Whole or not at all: a reader never sees half a file.
      const std::string tmp = options_.hudFile + ".part";
      std::ofstream(tmp, std::ios::binary | std::ios::trunc) << hud_.lastBoxes();
      std::error_code ec;
      std::filesystem::rename(tmp, options_.hudFile, ec);
      hudWritten_ = hud_.lastBoxes();
    }
    SDL_GL_SwapWindow(w_.window);
    audio_->update(rt_);
    pace(start);
    times_.frameMs = msSince(start);
    return true;
  }

  long long framesShown() const { return framesShown_; }
  // The open scenes again from their files; what went wrong stays on screen.
  void reload() {
    const std::string why = eng::reloadScenes(rt_, kPlayerTags);
    inspector_.reselect(rt_);
    inspector_.notice(why.empty() ? "reloaded from disk" : "reload failed, the scene runs on as it was:\n" + why, !why.empty());
    if (recorder_) std::cerr << "a reload is not part of the recording; its replay plays the files as they are then\n";
  }
  // Writes the recording so far, with an expectation of the state now when `mark`.
  void record(bool mark) {
    if (!recorder_) return;
    std::string error;
    if (mark ? recorder_->mark(rt_, error) : recorder_->write(error))
      std::cout << "recorded " << rt_.time().frameCount() << " frames to " << recorder_->file() << std::endl;
    else
      std::cerr << error << '\n';
  }
  // One line for benchmarks and curious players: how fast the window ran.
  std::string summary() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - opened_).count();
    return fmt::format("window: {} frames in {:.2f} s, {:.1f} frames per second, {:.2f} ms drawing per frame, "
                       "{:.1f} draw calls and {:.0f} instances per frame",
                       framesShown_, seconds, seconds > 0 ? double(framesShown_) / seconds : 0.0,
                       framesShown_ > 0 ? drawTotalMs_ / double(framesShown_) : 0.0, world_->meanDrawCalls(),
                       world_->meanInstances());
  }

 private:
  void draw(int width, int height) {
    const auto t = Clock::now();
    const ViewStats stats = world_->draw(rt_, width, height);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::GetIO().FontGlobalScale = std::clamp(float(height) / 720.0f, 0.6f, 2.0f);
    auto* app = eng::Application::of(rt_);
    times_.targetFps = app ? app->targetFrameRate() : 0;
    hud_.build(rt_, *world_, stats, times_, input_.get(), width, height, {interactive_, overlay_});
    inspector_.build(rt_, *world_, width, height);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    times_.drawMs = msSince(t);
    drawTotalMs_ += times_.drawMs;
  }

  // On the clock, a frame lasts at least what the game's target frame rate gives it.
  void pace(Clock::time_point start) {
    if (options_.frameDt > 0 && !options_.paced) return;
    auto* app = eng::Application::of(rt_);
    const int fps = app ? app->targetFrameRate() : 0;
    if (fps <= 0 && !options_.paced) return;
    // A recording's fixed step keeps game time to real time, whatever rate the game asks for.
    const double budget = options_.paced ? options_.frameDt * 1000.0 : 1000.0 / fps;
    const double spent = msSince(start);
    if (spent < budget) SDL_Delay(Uint32(budget - spent));
  }

  eng::Runtime& rt_;
  WindowOptions options_;
  bool interactive_;
  bool overlay_ = false;
  Window w_;
  std::unique_ptr<WorldView> world_;
  std::unique_ptr<AudioOut> audio_;
  std::shared_ptr<SdlInput> input_;
  std::shared_ptr<eng::InputSource> source_;  // what the game polls: the device, or its recording
  std::unique_ptr<Recorder> recorder_;
  HudView hud_;
  Inspector inspector_;
  std::string hudWritten_;
  FrameTimes times_;
  Clock::time_point last_ = Clock::now();
  long long framesShown_ = 0;
  double drawTotalMs_ = 0;
  Clock::time_point opened_ = Clock::now();
};

}  // namespace

int runWindow(eng::Runtime& rt, eng::ScenarioRunner& runner, const nlohmann::json* steps,
              const WindowOptions& options, std::string& failure) {
  Session session(rt, options, steps == nullptr);
  std::string error;
  if (!session.open(error)) {
    std::cerr << error << '\n';
    return 2;
  }
  if (steps) {
    // The scenario owns the clock; the window draws each frame it runs and stays a view.
    bool closed = false;
    runner.setFrameObserver([&] {
      if (!closed && !session.frame(false)) closed = true;
    });
    failure = runner.run(*steps);
    runner.setFrameObserver(nullptr);
    if (!failure.empty() || !options.thenPlay || closed) {
      std::cout << session.summary() << '\n';
      return failure.empty() ? 0 : 1;
    }
    std::cout << "the scenario passed: the game is yours from here" << std::endl;
    session.becomeInteractive();
  }
  while (!rt.quitRequested() && (options.frames < 0 || session.framesShown() < options.frames))
    if (!session.frame(true)) break;
  session.record(false);
  std::cout << session.summary() << '\n';
  return 0;
}

}  // namespace citygame
