#pragma once
namespace eng {
class Runtime;
void installAds(Runtime& runtime);
}  // namespace eng
