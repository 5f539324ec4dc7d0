/*
 * Shows and hides a panel, using the presence of a key in the settings store to remember that it
 * was closed once.
 */
#include "engine/ui/ControlsHelp.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/store/SettingsStore.h"

namespace eng {

void ControlsHelp::onStart() {
  if (!firstRunKey.empty() && !runtime().store().hasKey(firstRunKey)) show();
}

void ControlsHelp::show() {
  if (panel) panel->setActive(true);
}

void ControlsHelp::hide() {
  if (panel) panel->setActive(false);
  // Only the key's presence counts, not its value; checking first spares a database write at each
  // later close.
  if (!firstRunKey.empty() && !runtime().store().hasKey(firstRunKey)) runtime().store().setInt(firstRunKey, 1);
}

void ControlsHelp::reflect(ClassBuilder<ControlsHelp>& b) {
  b.field("panel", &ControlsHelp::panel).field("firstRunKey", &ControlsHelp::firstRunKey);
  b.op("Show", &ControlsHelp::show).op("Hide", &ControlsHelp::hide);
}

}  // namespace eng
