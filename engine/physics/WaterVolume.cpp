/*
 * Works out the water's surface height from the object's position at each call, so it follows a
 * moving object.
 */
#include "engine/physics/WaterVolume.h"

#include "engine/core/SceneObject.h"

namespace eng {

float WaterVolume::surfaceY() const { return object().position().y + surfaceHeight; }

void WaterVolume::reflect(ClassBuilder<WaterVolume>& b) { b.field("surfaceHeight", &WaterVolume::surfaceHeight); }

}  // namespace eng
