/*
 * Declares the one call that registers the story components with a runtime.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installStory(eng::Runtime& runtime);
}  // namespace game
