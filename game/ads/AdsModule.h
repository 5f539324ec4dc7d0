/*
 * Declares the ad registration call; Runtime is only forward-declared, as a reference suffices.
 */
#pragma once
namespace eng {
class Runtime;
}
namespace game {
void installAds(eng::Runtime& runtime);
}  // namespace game
