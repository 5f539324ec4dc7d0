#pragma once
// Resumable routines on C++20 coroutines. A routine is a member function returning Routine that
// suspends with `co_await wait(seconds)` (game time) or `co_await nextFrame()`:
//
//   Routine Door::swing() {
//     co_await wait(2.0);
//     open();
//   }
//   ... startRoutine(swing());
//
// The runtime runs a new routine at once up to its first suspension, then resumes it in the routine
// pass of the frame in which its wait is over. A wait of zero or less seconds is over in the next
// frame (like nextFrame()), so a routine started during a frame never resumes in that frame.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace eng {

using RoutineId = std::uint64_t;

struct WaitSeconds {
  double seconds;
};
struct WaitFrame {};
inline WaitSeconds wait(double seconds) { return {seconds}; }
inline WaitFrame nextFrame() { return {}; }

class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Seconds, Frame };
    Wait waitKind = Wait::None;
    double waitSeconds = 0.0;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    std::suspend_always await_transform(WaitSeconds w) {
      waitKind = Wait::Seconds;
      waitSeconds = w.seconds;
      return {};
    }
    std::suspend_always await_transform(WaitFrame) {
      waitKind = Wait::Frame;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

}  // namespace eng
