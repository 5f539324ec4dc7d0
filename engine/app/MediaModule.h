#pragma once
namespace eng {
class Runtime;
void installMedia(Runtime& runtime);
}  // namespace eng
