/*
 * Turns the object by a random yaw once, then by speed times frame time, so the rate does not
 * depend on frame rate.
 */
#include "game/camera/Rotateobject.h"

namespace game {

void Rotateobject::onStart() { object().rotate({0.0f, runtime().random().range(0.0f, 360.0f), 0.0f}); }

void Rotateobject::update() { object().rotate({0.0f, speed * deltaTime(), 0.0f}); }

void Rotateobject::reflect(ClassBuilder<Rotateobject>& b) { b.field("speed", &Rotateobject::speed); }

}  // namespace game
