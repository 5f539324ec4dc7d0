#pragma once
#include <stdexcept>
#include <string>

namespace eng {

// Thrown when a script uses an empty or stale reference. The runtime catches it at the edge of the
// callback that used it, logs one line and carries on, so bad scene data never takes the game down.
class MissingReferenceError : public std::runtime_error {
 public:
  explicit MissingReferenceError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace eng
