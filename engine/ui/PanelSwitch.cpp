/*
 * Turns bound operations into setActive calls on the target; flip negates the target's own
 * activeSelf flag, not its activity in the hierarchy.
 */
#include "engine/ui/PanelSwitch.h"

#include "engine/core/SceneObject.h"

namespace eng {

void PanelSwitch::show() { target->setActive(true); }
void PanelSwitch::hide() { target->setActive(false); }
void PanelSwitch::flip() { target->setActive(!target->activeSelf()); }

void PanelSwitch::reflect(ClassBuilder<PanelSwitch>& b) {
  b.field("target", &PanelSwitch::target).op("Show", &PanelSwitch::show).op("Hide", &PanelSwitch::hide).op("Flip", &PanelSwitch::flip);
}

}  // namespace eng
