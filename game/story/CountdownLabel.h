#pragma once
#include <string>

namespace game {

// A countdown's label: whole seconds, halves away from zero. A value just below zero reads "0": a
// countdown never shows "-0".
std::string wholeSeconds(float seconds);

}  // namespace game
