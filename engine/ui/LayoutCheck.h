#pragma once
// The interface's part of the data check: every canvas of every scene of the build list, laid out as
// the window draws it on 16:9 (1280x720), 19.5:9 (2340x1080) and 4:3 (1024x768) screens, as the scene
// starts and with each panel that starts hidden shown in turn. Findings, one line each, name the scene
// file and the objects:
//   - two pressable controls on screen together whose boxes overlap (as the scene starts, or both in
//     the panel shown; a modal panel's controls are not matched with those it covers);
//   - a control or text that lies partly or wholly off screen, and a control closer to the screen's
//     edge than kSafeMargin reference pixels;
//   - a control or text where the ad banner shows (the middle three fifths of the top edge);
//   - a control smaller than a thumb (kThumb reference pixels across, either way);
//   - a text, or a control's label, that does not fit its box;
//   - an element without a UiRect, stacked in the fallback column.
#include <string>
#include <vector>

namespace eng {

class Runtime;
class Scene;

inline constexpr float kThumb = 80.0f;       // about 7 mm on a phone's 720-pixel-high landscape screen
inline constexpr float kSafeMargin = 16.0f;  // reference pixels kept clear at the screen's edges

std::vector<std::string> layoutFindings(const std::string& file, const Scene& scene);
// layoutFindings of every scene of the build list (the scenes' own load problems are left to the
// rest of the check).
std::vector<std::string> layoutCheck(Runtime& runtime);

}  // namespace eng
