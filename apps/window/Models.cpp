/*
 * Builds every model out of primitive parts and works out where each part goes for a given pose. A
 * name goes to findModel, which returns a cached model or finds the name's entry in table() and
 * runs its maker; the makers fill a Builder and hand back its Model. The caller then passes that
 * model's parts one at a time to posedPart, which turns the stored centre, size, angles and pivot
 * into a matrix. Makers and posedPart share conventions: y is up, +z is forward, a cylinder's
 * length is its y size, and a part sized in metres uses its pivot as a lift instead of a hinge.
 */
#include "apps/window/Models.h"

#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <string>

namespace citygame {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

// Splits a 0xRRGGBB number into channels of 0 to 1: 0x2f6fd6 gives 47/255, 111/255 and 214/255,
// about 0.18, 0.44 and 0.84. Alpha is not in the number and comes from the second argument.
eng::Color rgb(int hex, float a = 1.0f) {
  return {float((hex >> 16) & 255) / 255.0f, float((hex >> 8) & 255) / 255.0f, float(hex & 255) / 255.0f, a};
}

// Collects parts for one model. The references its methods return point into the vector, so finish
// setting a part before adding the next one: growth can move the parts.
struct Builder {
  Model m;
  ModelPart& add(Prim prim, eng::Vec3 c, eng::Vec3 s, eng::Color col, Surface surface = Surface::Plain,
                 Joint joint = Joint::Body) {
    ModelPart p;
    p.prim = prim;
    p.center = c;
    p.size = s;
    p.color = col;
    p.surface = surface;
    p.joint = joint;
    // By default a part turns about its own middle, which is what wheels and coins rely on. Limbs
    // replace this with a hip or shoulder, and parts sized in metres must replace it too, since
    // posedPart adds their pivot's y to their height.
    p.pivot = c;
    m.parts.push_back(p);
    return m.parts.back();
  }
  ModelPart& box(eng::Vec3 c, eng::Vec3 s, eng::Color col, Surface surface = Surface::Plain) {
    return add(Prim::Cube, c, s, col, surface);
  }
  // A wheel on the x axis.
  void wheel(eng::Vec3 c, float radius, float width, Joint joint) {
    // The quarter turn about z lays the cylinder's length along x, so the size reads diameter,
    // width, diameter. For a car's wheel that is 0.72, 0.26, 0.72.
    add(Prim::Cylinder, c, {radius * 2, width, radius * 2}, rgb(0x1c1c1e), Surface::Plain, joint).euler = {0, 0, 90 * kDeg};
    // A spoke across the rim, so a turning wheel shows it turns.
    auto& hub = add(Prim::Cube, c, {width * 1.08f, radius * 1.3f, radius * 0.28f}, rgb(0xb8bcc4), Surface::Plain, joint);
    (void)hub;
  }
};

// People: feet at the origin, facing +z, about 1.75 m tall before `scale`.
struct FigureLook {
  // table() fills this struct by position, so changing the order of the fields changes the looks
  // of the people there. The top's colour also covers the arms and the dress.
  eng::Color skin, top, legs, hair, shoes;
  float scale = 1.0f;
  bool dress = false;
  bool longHair = false;
};

// The limbs are separate parts on joints, while the torso, dress, neck and long hair stay on Body.
// Everything, pivots included, goes through `v`, so a smaller person keeps hinges at the right
// places: at scale 0.72 the leg's pivot is 0.648 m up.
Model figure(const FigureLook& f) {
  Builder b;
  const float k = f.scale;
  auto v = [k](float x, float y, float z) { return eng::Vec3(x * k, y * k, z * k); };
  for (int side = -1; side <= 1; side += 2) {
    const float x = 0.1f * float(side);
    const Joint leg = side < 0 ? Joint::LegLeft : Joint::LegRight;
    // The leg spans 0.04 to 0.90 and is hinged at its top, so it swings from the hip. Left at the
    // default pivot it would turn about the middle of the leg.
    b.add(Prim::Cube, v(x, 0.47f, 0), v(0.15f, 0.86f, 0.17f), f.legs, Surface::Plain, leg).pivot = v(x, 0.9f, 0);
    // The shoe takes the leg's joint and pivot, not its own centre, so it stays at the end of the
    // leg through a stride.
    b.add(Prim::Cube, v(x, 0.05f, 0.05f), v(0.15f, 0.1f, 0.28f), f.shoes, Surface::Plain, leg).pivot = v(x, 0.9f, 0);
    const Joint arm = side < 0 ? Joint::ArmLeft : Joint::ArmRight;
    const float ax = 0.27f * float(side);
    // The arm reaches from 0.91 to 1.49 and hinges just below its top, at the shoulder. The hand
    // below shares that pivot for the same reason as the shoe.
    b.add(Prim::Cube, v(ax, 1.2f, 0), v(0.1f, 0.58f, 0.12f), f.top, Surface::Plain, arm).pivot = v(ax, 1.47f, 0);
    b.add(Prim::Sphere, v(ax, 0.88f, 0), v(0.11f, 0.11f, 0.11f), f.skin, Surface::Plain, arm).pivot = v(ax, 1.47f, 0);
  }
  b.box(v(0, 1.2f, 0), v(0.42f, 0.6f, 0.24f), f.top);
  // Spans 0.53 to 1.03, over the hips and upper legs, and stays still while the legs swing under
  // it.
  if (f.dress) b.add(Prim::Cone, v(0, 0.78f, 0), v(0.56f, 0.5f, 0.4f), f.top);
  b.box(v(0, 1.53f, 0), v(0.1f, 0.08f, 0.1f), f.skin);  // neck
  b.add(Prim::Sphere, v(0, 1.66f, 0), v(0.24f, 0.27f, 0.25f), f.skin, Surface::Plain, Joint::Head);
  // Hair on the back and top of the head, the face left bare: the figure has a front.
  b.add(Prim::Sphere, v(0, 1.71f, -0.03f), v(0.26f, 0.2f, 0.24f), f.hair, Surface::Plain, Joint::Head);
  if (f.longHair) b.box(v(0, 1.5f, -0.1f), v(0.24f, 0.34f, 0.06f), f.hair);
  b.add(Prim::Cube, v(0, 1.65f, 0.125f), v(0.04f, 0.05f, 0.04f), f.skin, Surface::Plain, Joint::Head);  // nose
  for (int side = -1; side <= 1; side += 2)
    b.add(Prim::Sphere, v(0.05f * float(side), 1.69f, 0.112f), v(0.035f, 0.035f, 0.02f), rgb(0x202028), Surface::Plain,
          Joint::Head);
  // The coordinates are already metres, so the model is not to be fitted to a box. The figure flag
  // lets posedPart apply the pose's lean.
  b.m.fit = false;
  b.m.figure = true;
  return b.m;
}

// All measures are fractions of the body length, so one shape serves several sizes. A dog of 0.9 m
// has its leg tops at 0.495 m; a cat of 0.5 m has them at 0.275 m.
Model animal(eng::Color fur, float length, bool cat) {
  Builder b;
  const float h = length * 0.55f;
  b.box({0, h, 0}, {length * 0.35f, length * 0.3f, length}, fur);
  b.add(Prim::Sphere, {0, h + length * 0.2f, length * 0.55f}, eng::Vec3(length * 0.32f), fur, Surface::Plain, Joint::Head);
  b.box({0, h + length * 0.15f, length * 0.75f}, {length * 0.14f, length * 0.12f, length * 0.16f}, rgb(0x2a2a2a));
  for (int side = -1; side <= 1; side += 2) {
    b.add(Prim::Cone, {length * 0.09f * float(side), h + length * 0.4f, length * 0.52f}, eng::Vec3(length * 0.1f), fur);
    for (int end = -1; end <= 1; end += 2) {
      // Legs on opposite corners share a joint: front at negative x with back at positive x, and
      // the other two together. A walking pose made for two legs therefore moves four legs in
      // diagonal pairs.
      const Joint j = (side * end) < 0 ? Joint::LegLeft : Joint::LegRight;
      // Each leg is centred at half of `h` and is `h` tall, so it stands on the ground, and its
      // pivot is at its top inside the body.
      b.add(Prim::Cube, {length * 0.12f * float(side), h * 0.5f, length * 0.38f * float(end)},
            {length * 0.09f, h, length * 0.09f}, fur, Surface::Plain, j)
          .pivot = {length * 0.12f * float(side), h, length * 0.38f * float(end)};
    }
  }
  // A cat's tail stands up, 0.6 of the length tall, while a dog's is low and points back, 0.4 of
  // the length long.
  b.box({0, h + length * (cat ? 0.3f : 0.15f), -length * 0.6f}, {length * 0.06f, cat ? length * 0.6f : length * 0.08f,
        cat ? length * 0.06f : length * 0.4f}, fur);
  b.m.fit = false;
  b.m.figure = true;
  return b.m;
}

// Cars: in the box of the game's cars (2 x 1.4 x 4.5, wheels on the ground), facing +z.
Model car(bool police, bool flying, bool race) {
  Builder b;
  // Parts with `paint` set take the object's material colour, so this white is only what is stored
  // for them.
  const eng::Color paint{1, 1, 1, 1};
  b.box({0, 0.62f, 0}, {1.9f, 0.56f, 4.4f}, paint).paint = true;
  b.box({0, 0.42f, 2.2f}, {1.92f, 0.2f, 0.12f}, rgb(0x2c2c30));   // bumpers
  b.box({0, 0.42f, -2.2f}, {1.92f, 0.2f, 0.12f}, rgb(0x2c2c30));
  // A race car's cabin is lower, shorter and further back. The glass starts at 0.9, exactly the
  // top of the body (0.62 + 0.28), and the roof follows `cabinH`: its middle is at 1.38 on an
  // ordinary car and 1.26 on a race car.
  const float cabinZ = race ? -0.5f : -0.25f, cabinL = race ? 1.6f : 2.3f, cabinH = race ? 0.34f : 0.46f;
  b.box({0, 0.9f + cabinH * 0.5f, cabinZ}, {1.62f, cabinH, cabinL}, rgb(0x27384a), Surface::Glass);
  b.box({0, 0.92f + cabinH, cabinZ}, {1.66f, 0.07f, cabinL - 0.2f}, paint).paint = true;  // roof
  // Pillars between the windows.
  for (int side = -1; side <= 1; side += 2)
    for (int end = -1; end <= 1; end += 2)
      b.box({0.79f * float(side), 0.9f + cabinH * 0.5f, cabinZ + (cabinL * 0.5f - 0.05f) * float(end)},
            {0.08f, cabinH, 0.1f}, paint)
          .paint = true;
  for (int side = -1; side <= 1; side += 2) {
    // The body ends at z 2.2 and the lamp reaches from 2.18 to 2.24, so it stands out of the paint
    // rather than sharing its surface. The rear lamp does the same at the other end.
    b.box({0.62f * float(side), 0.72f, 2.21f}, {0.36f, 0.14f, 0.06f}, rgb(0xfff6d0), Surface::Lamp).glow = 1.0f;
    b.box({0.7f * float(side), 0.74f, -2.21f}, {0.3f, 0.12f, 0.06f}, rgb(0xd0201c), Surface::Lamp).glow = 0.7f;
    if (!flying) {
      // The centre's height equals the radius, which puts the bottom of the tyre on the ground at
      // y 0. Only the pair at +z gets FrontWheel, the joint that steers as well as rolls.
      b.wheel({0.92f * float(side), 0.36f, 1.4f}, 0.36f, 0.26f, Joint::FrontWheel);
      b.wheel({0.92f * float(side), 0.36f, -1.4f}, 0.36f, 0.26f, Joint::Wheel);
    } else {
      // Stub wings and the lift fans under them.
      b.box({1.25f * float(side), 0.75f, -0.4f}, {0.7f, 0.08f, 1.4f}, paint).paint = true;
      b.add(Prim::Cylinder, {1.3f * float(side), 0.55f, -0.4f}, {0.6f, 0.2f, 0.6f}, rgb(0x60e0ff), Surface::Lamp).glow = 1.0f;
    }
  }
  if (race) b.box({0, 1.15f, -2.05f}, {1.8f, 0.06f, 0.35f}, rgb(0x202020));  // spoiler
  if (police) {
    // The bar's height suits the ordinary cabin, whose roof ends at 1.415; the bar spans 1.37 to
    // 1.47. No table entry asks for a police race car, which would need a lower bar.
    b.box({0, 1.42f, cabinZ}, {1.0f, 0.1f, 0.3f}, rgb(0x303030));
    // A siren's pivot says which half of the bar it is: the halves flash in turn.
    b.box({-0.28f, 1.52f, cabinZ}, {0.42f, 0.12f, 0.26f}, rgb(0xff2020), Surface::Siren).pivot = {-1, 0, 0};
    // These parts are on Body and not sized in metres, so posedPart never reads their pivot and it
    // is free to carry the side.
    b.box({0.28f, 1.52f, cabinZ}, {0.42f, 0.12f, 0.26f}, rgb(0x2050ff), Surface::Siren).pivot = {1, 0, 0};
    for (int side = -1; side <= 1; side += 2)
      b.box({0.955f * float(side), 0.66f, 0.2f}, {0.02f, 0.26f, 1.6f}, rgb(0xf4f4f4));  // the doors' white band
  }
  // This is the box the stretch is measured against, not the exact bounds: the wheels reach x
  // 1.05, past its half width of 1.0. The centre is at half the height, so the box starts at the
  // ground.
  b.m.size = {2.0f, 1.4f, 4.5f};
  b.m.center = {0, 0.7f, 0};
  return b.m;
}

// Holds the hull and tail rotor only. The main blades are the separate "Rotor" model.
Model helicopter() {
  Builder b;
  const eng::Color paint{1, 1, 1, 1};
  b.add(Prim::Sphere, {0, 1.35f, 1.6f}, {2.5f, 2.3f, 4.2f}, paint).paint = true;
  b.add(Prim::Sphere, {0, 1.55f, 2.5f}, {2.1f, 1.5f, 2.6f}, rgb(0x27384a), Surface::Glass);
  // The quarter turn about x lays the 5.2 m length along z, from -5.0 to 0.2, so the boom runs
  // well into the hull, which ends at z -0.5.
  b.add(Prim::Cylinder, {0, 1.6f, -2.4f}, {0.45f, 5.2f, 0.45f}, paint).euler = {90 * kDeg, 0, 0};
  b.m.parts.back().paint = true;
  b.box({0, 2.3f, -4.7f}, {0.12f, 1.4f, 0.8f}, paint).paint = true;
  // The blade is thin along x because TailRotor turns about x.
  b.add(Prim::Cube, {0.2f, 2.2f, -4.8f}, {0.04f, 1.6f, 0.16f}, rgb(0x303030), Surface::Plain, Joint::TailRotor).pivot =
      {0.2f, 2.2f, -4.8f};
  b.box({0, 2.6f, 1.3f}, {0.5f, 0.4f, 0.9f}, rgb(0x404048));  // the engine under the rotor
  for (int side = -1; side <= 1; side += 2) {
    b.add(Prim::Cylinder, {1.0f * float(side), 0.08f, 1.4f}, {0.12f, 4.2f, 0.12f}, rgb(0x303034)).euler = {90 * kDeg, 0, 0};
    b.box({0.85f * float(side), 0.35f, 2.3f}, {0.08f, 0.55f, 0.08f}, rgb(0x303034));
    b.box({0.85f * float(side), 0.35f, 0.5f}, {0.08f, 0.55f, 0.08f}, rgb(0x303034));
  }
  b.m.size = {3.0f, 2.6f, 10.0f};
  b.m.center = {0, 1.3f, 0};
  return b.m;
}

// The hub is at the origin and the blades are on Body, so a pose's rotor angle does not move them.
// Turning the object itself spins them about the hub.
Model rotor() {
  Builder b;
  b.add(Prim::Cylinder, {0, 0, 0}, {0.35f, 0.3f, 0.35f}, rgb(0x303034));
  b.box({0, 0.1f, 0}, {11.0f, 0.05f, 0.32f}, rgb(0x2a2a2e));
  b.box({0, 0.1f, 0}, {0.32f, 0.05f, 11.0f}, rgb(0x2a2a2e));
  b.m.fit = false;
  return b.m;
}

Model aeroplane() {
  Builder b;
  const eng::Color paint{1, 1, 1, 1};
  // Once laid along z, the 1.4 of the third size becomes the height. The fuselage runs from z -3.8
  // to 4.2 and the nose cone starts at 4.1, an overlap that leaves no gap.
  b.add(Prim::Cylinder, {0, 1.3f, 0.2f}, {1.3f, 8.0f, 1.4f}, paint).euler = {90 * kDeg, 0, 0};
  b.m.parts.back().paint = true;
  b.add(Prim::Cone, {0, 1.3f, 4.8f}, {1.3f, 1.4f, 1.4f}, paint).euler = {90 * kDeg, 0, 0};
  b.m.parts.back().paint = true;
  b.add(Prim::Sphere, {0, 1.85f, 2.2f}, {0.9f, 0.7f, 1.8f}, rgb(0x27384a), Surface::Glass);
  b.box({0, 1.35f, 0.6f}, {11.0f, 0.14f, 1.6f}, rgb(0xe8e8ec));  // wings
  b.box({0, 1.5f, -3.6f}, {3.6f, 0.1f, 0.9f}, rgb(0xe8e8ec));    // tailplane
  b.box({0, 2.3f, -3.7f}, {0.12f, 1.6f, 1.0f}, paint).paint = true;
  // The lamp at negative x is red and the other green. Each ends flush with its wing tip: 5.4 +
  // 0.1 = 5.5, half of the 11 m span.
  for (int side = -1; side <= 1; side += 2)
    b.box({5.4f * float(side), 1.36f, 0.6f}, {0.2f, 0.16f, 0.4f}, side < 0 ? rgb(0xff2020) : rgb(0x20ff40), Surface::Lamp)
        .glow = 1.0f;
  // Sits just ahead of the nose's tip at z 5.5 and is flat along z, the axis the Rotor joint turns
  // about.
  b.add(Prim::Cube, {0, 1.3f, 5.55f}, {2.2f, 0.18f, 0.05f}, rgb(0x202020), Surface::Plain, Joint::Rotor).pivot = {0, 1.3f, 5.55f};
  b.box({0, 0.35f, 1.6f}, {0.1f, 0.7f, 0.1f}, rgb(0x303034));
  b.add(Prim::Cylinder, {0, 0.2f, 1.6f}, {0.35f, 0.18f, 0.35f}, rgb(0x1c1c1e)).euler = {0, 0, 90 * kDeg};
  b.m.size = {11.0f, 2.6f, 11.0f};
  b.m.center = {0, 1.3f, 0};
  return b.m;
}

// Unit-box models, stretched over their object's collider.
Model building() {
  Builder b;
  b.box({0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}, Surface::Walls).paint = true;
  auto& parapet = b.box({0, 0.5f, 0}, {1.0f, 1.0f, 1.0f}, rgb(0x5a5a60));
  // Width and depth stretch with the building and the height stays 0.6 m. On a stretch of 20 by 30
  // by 20 the parapet is 20.2 by 0.6 by 20.2, overhanging each wall by 0.1 m and reaching 0.35 m
  // above the roof.
  parapet.size = {1.01f, 0.6f, 1.01f};
  parapet.metres = {0, 1, 0};
  parapet.pivot = {0, 0.05f, 0};
  // The centre is a place on the unit box's top while the size is in metres, so the plant keeps
  // its size on any building. The lift of 1.2 is half its height, which stands it on the roof; the
  // tank's 1.5 does the same.
  auto& plant = b.box({0.2f, 0.5f, -0.15f}, {4, 2.4f, 3}, rgb(0x8a8a90));
  plant.metres = {1, 1, 1};
  plant.pivot = {0, 1.2f, 0};
  auto& tank = b.add(Prim::Cylinder, {-0.25f, 0.5f, 0.2f}, {2.2f, 3.0f, 2.2f}, rgb(0x6b5545));
  tank.metres = {1, 1, 1};
  tank.pivot = {0, 1.5f, 0};
  return b.m;
}

Model road() {
  Builder b;
  b.box({0, 0, 0}, {1, 1, 1}, rgb(0x3a3b3e), Surface::Road);
  return b.m;
}

void tree(Builder& b, eng::Vec3 at, float height, bool metres) {
  const eng::Vec3 m = metres ? eng::Vec3(1) : eng::Vec3(0);
  auto& trunk = b.add(Prim::Cylinder, at + eng::Vec3(0, 0, 0), {0.35f, height * 0.5f, 0.35f}, rgb(0x5b4030), Surface::Bark);
  // Sizes in metres sit above the unit box's top; the pose code lifts them by their own height.
  // The trunk is finished before the crown is added: adding may move the parts and leave `trunk` dangling.
  trunk.metres = m;
  trunk.center.y = at.y;
  trunk.pivot = {0, height * 0.25f, 0};
  auto& crown = b.add(Prim::Sphere, at, {height * 0.55f, height * 0.6f, height * 0.55f}, rgb(0x3f7a34), Surface::Leaves);
  crown.metres = m;
  crown.center.y = at.y;
  crown.pivot = {0, height * 0.62f, 0};
}

// `at` is the foot of the post. Half the pole's 5 m as lift stands it there, and the head's lift
// of 5 puts it on the pole's top.
void lampPost(Builder& b, eng::Vec3 at) {
  auto& pole = b.add(Prim::Cylinder, at, {0.14f, 5.0f, 0.14f}, rgb(0x2e3136));
  pole.metres = {1, 1, 1};
  pole.pivot = {0, 2.5f, 0};
  auto& head = b.add(Prim::Cube, at, {0.6f, 0.2f, 0.35f}, rgb(0xffe8a0), Surface::Lamp);
  head.metres = {1, 1, 1};
  head.glow = 1.0f;
  head.pivot = {0, 5.0f, 0};
}

// The lamps' places are fractions of the slab: on one 40 m wide they stand 18.8 m from the middle,
// 1.2 m in from the edge. The 0.5 is the slab's top.
Model pavement() {
  Builder b;
  b.box({0, 0, 0}, {1, 1, 1}, rgb(0xa9a59c), Surface::Pavement);
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2) lampPost(b, {0.47f * float(sx), 0.5f, 0.47f * float(sz)});
  return b.m;
}

Model park() {
  Builder b;
  b.box({0, 0, 0}, {1, 1, 1}, rgb(0x4f8a3c), Surface::Grass);
  // None near the east edge's south end: the lake's bank, where the home-coming starts and its
  // camera stands.
  const float spots[][2] = {{-0.3f, -0.3f}, {0.0f, -0.32f}, {-0.35f, 0.2f}, {0.05f, 0.05f}, {0.3f, 0.3f}, {-0.1f, 0.38f}};
  int n = 0;
  // Heights run 6, 7.5, 9 and then repeat, so neighbouring trees differ while the park comes out
  // the same each time.
  for (const auto& s : spots) tree(b, {s[0], 0.5f, s[1]}, 6.0f + float(n++ % 3) * 1.5f, true);
  return b.m;
}

Model lawn() {
  Builder b;
  b.box({0, 0, 0}, {1, 1, 1}, rgb(0x4f8a3c), Surface::Grass);
  return b.m;
}

Model treeModel() {
  Builder b;
  // The helper that plants trees on a stretched park also serves here: at the origin with a
  // stretch of 1, the metre sizes and lifts give a tree standing at y 0.
  tree(b, {0, 0, 0}, 7.0f, true);
  b.m.fit = false;
  return b.m;
}

Model lampModel() {
  Builder b;
  lampPost(b, {0, 0, 0});
  b.m.fit = false;
  return b.m;
}

Model coin() {
  Builder b;
  // Turned on its edge with its faces along x, so a spin about y shows face and edge in turn. It
  // hovers from 0.6 to 1.4 m. The bar below is 0.12 thick against the coin's 0.1, so it shows on
  // both faces.
  b.add(Prim::Cylinder, {0, 1.0f, 0}, {0.8f, 0.1f, 0.8f}, rgb(0xffcc33), Surface::Lamp, Joint::Spin).euler = {0, 0, 90 * kDeg};
  b.m.parts.back().glow = 0.6f;
  b.add(Prim::Cube, {0, 1.0f, 0}, {0.12f, 0.4f, 0.12f}, rgb(0xc08a10), Surface::Plain, Joint::Spin);
  b.m.fit = false;
  return b.m;
}

// A spot the story sends the player to: a glowing ring on the ground and a beam above it.
Model spotMarker() {
  Builder b;
  b.add(Prim::Ring, {0, 0.08f, 0}, {3.2f, 0.25f, 3.2f}, rgb(0xffc828), Surface::Lamp, Joint::Spin).glow = 1.0f;
  // A column is centred on its origin, so its centre is at half its height to start it at the
  // ground.
  b.add(Prim::Cylinder, {0, 12.0f, 0}, {2.4f, 24.0f, 2.4f}, rgb(0xffd040, 0.35f), Surface::Beam);
  b.m.fit = false;
  return b.m;
}

// A checkpoint spanning its trigger: two posts and a banner across the top.
Model checkpoint() {
  Builder b;
  for (int side = -1; side <= 1; side += 2) {
    // The -0.5 is the bottom of the trigger's box and the ±0.5 its sides, so the posts stand on
    // its floor at its edges and stay 5 m tall however large it is.
    auto& post = b.box({0.5f * float(side), -0.5f, 0}, {0.4f, 5.0f, 0.4f}, rgb(0xf0f0f0));
    post.metres = {1, 1, 1};
    post.pivot = {0, 2.5f, 0};
  }
  auto& banner = b.box({0, -0.5f, 0}, {1.0f, 0.9f, 0.15f}, rgb(0xff5a1e), Surface::Lamp);
  // Only the width stretches, so the banner reaches from post to post while keeping its height and
  // thickness. It spans 4.15 to 5.05 m above the floor; the beam below stops at 4 m.
  banner.metres = {0, 1, 1};
  banner.glow = 0.8f;
  banner.pivot = {0, 4.6f, 0};
  auto& beam = b.box({0, -0.5f, 0}, {1.0f, 4.0f, 0.05f}, rgb(0xff8040, 0.22f), Surface::Beam);
  beam.metres = {0, 1, 1};
  beam.pivot = {0, 2.0f, 0};
  return b.m;
}

Model waypointBeam() {
  Builder b;
  b.add(Prim::Cylinder, {0, 40.0f, 0}, {1.6f, 80.0f, 1.6f}, rgb(0x40c8ff, 0.3f), Surface::Beam);
  b.add(Prim::Ring, {0, 0.0f, 0}, {4.0f, 0.3f, 4.0f}, rgb(0x40c8ff), Surface::Lamp, Joint::Spin).glow = 1.0f;
  b.m.fit = false;
  return b.m;
}

// Rides: what their parts are, by what they do.
Model gondola() {
  // The origin is the middle of the hanger rod and the cabin is below it, so an object placed at
  // the hanging point has its car beneath.
  Builder b;
  b.box({0, -0.9f, 0}, {1.6f, 1.0f, 1.2f}, {1, 1, 1, 1}).paint = true;
  b.box({0, -0.2f, 0}, {1.8f, 0.12f, 1.4f}, rgb(0xf2f2f2));
  b.box({0, 0.0f, 0}, {0.08f, 0.5f, 0.08f}, rgb(0x505058));
  b.m.fit = false;
  return b.m;
}

Model spoke(float length) {
  Builder b;
  // Starts at the origin and runs along +x, so turning the object about its origin sweeps the
  // spoke like a clock hand.
  b.box({length * 0.5f, 0, 0}, {length, 0.18f, 0.18f}, {1, 1, 1, 1}).paint = true;
  b.m.fit = false;
  return b.m;
}

Model wheelRim() {
  Builder b;
  // A ring lies flat until turned, as in the ground markers; the quarter turn stands it in the x-y
  // plane. Its outer radius of 10.2 takes in the ends of the 10 m spokes.
  b.add(Prim::Ring, {0, 0, 0}, {20.4f, 0.35f, 20.4f}, {1, 1, 1, 1}).euler = {90 * kDeg, 0, 0};
  b.m.parts.back().paint = true;
  b.add(Prim::Cylinder, {0, 0, 0}, {1.2f, 1.6f, 1.2f}, rgb(0x808088)).euler = {90 * kDeg, 0, 0};
  b.m.fit = false;
  return b.m;
}

Model wheelStand() {
  Builder b;
  for (int side = -1; side <= 1; side += 2)
    for (int lean = -1; lean <= 1; lean += 2) {
      auto& leg = b.box({3.0f * float(lean), -6.0f, 1.0f * float(side)}, {0.5f, 12.6f, 0.5f}, {1, 1, 1, 1});
      leg.euler = {0, 0, -14 * kDeg * float(lean)};
      leg.paint = true;
    }
  b.m.fit = false;
  return b.m;
}

Model platform() {
  Builder b;
  b.add(Prim::Cylinder, {0, 0.15f, 0}, {16.0f, 0.3f, 16.0f}, {1, 1, 1, 1}, Surface::Checker).paint = true;
  b.m.fit = false;
  return b.m;
}

Model rideArm() {
  Builder b;
  b.box({0, 0, 0}, {0.6f, 0.6f, 14.0f}, {1, 1, 1, 1}).paint = true;
  b.m.fit = false;
  return b.m;
}

Model rideSeat() {
  Builder b;
  b.box({0, 0, 0}, {1.4f, 0.5f, 1.0f}, {1, 1, 1, 1}).paint = true;
  b.box({0, 0.45f, -0.45f}, {1.4f, 0.9f, 0.12f}, {1, 1, 1, 1}).paint = true;
  b.m.fit = false;
  return b.m;
}

Model trackPiece() {
  Builder b;
  // The origin is at rail height. The sleepers hang just below it and the post goes 5 m down from
  // it, so the piece is placed by where the cars run.
  for (int side = -1; side <= 1; side += 2) b.box({0.55f * float(side), 0, 0}, {0.12f, 0.12f, 4.0f}, {1, 1, 1, 1}).paint = true;
  for (int i = -1; i <= 1; ++i) b.box({0, -0.08f, 1.3f * float(i)}, {1.3f, 0.06f, 0.15f}, rgb(0x505058));
  b.box({0, -2.5f, 0}, {0.2f, 5.0f, 0.2f}, rgb(0x707078));
  b.m.fit = false;
  return b.m;
}

Model rideHub() {
  Builder b;
  b.add(Prim::Cylinder, {0, 0, 0}, {2.0f, 1.2f, 2.0f}, {1, 1, 1, 1}).paint = true;
  b.box({0, 0.4f, 0}, {8.6f, 0.5f, 0.5f}, {1, 1, 1, 1}).paint = true;
  b.box({0, 0.4f, 0}, {0.5f, 0.5f, 8.6f}, {1, 1, 1, 1}).paint = true;
  b.m.fit = false;
  return b.m;
}

Model rideCross() {
  Builder b;
  b.box({0, 0, 0}, {3.4f, 0.3f, 0.3f}, {1, 1, 1, 1}).paint = true;
  b.box({0, 0, 0}, {0.3f, 0.3f, 3.4f}, {1, 1, 1, 1}).paint = true;
  // The seats are 1.5 m out on each arm, just inside the arm's end at 1.7 m, and hang under it on
  // short rods.
  const float ends[4][2] = {{0, 1.5f}, {-1.5f, 0}, {0, -1.5f}, {1.5f, 0}};
  for (const auto& e : ends) {
    b.box({e[0], -0.55f, e[1]}, {0.9f, 0.5f, 0.9f}, rgb(0xffd21e));
    b.box({e[0], -0.2f, e[1]}, {0.08f, 0.5f, 0.08f}, rgb(0x505058));
  }
  b.m.fit = false;
  return b.m;
}

// The wild mouse's track: an oval on stilts with a dip, where its cars run.
Model rideTrack() {
  Builder b;
  const int pieces = 28;
  for (int i = 0; i < pieces; ++i) {
    // Each piece joins two neighbouring points of the oval, and the last one's end angle is a full
    // turn, back at the first point. The tripled angle gives three crests and three dips per lap,
    // between 1.5 and 4.5 m high.
    const float a = 2 * kPi * float(i) / float(pieces), a2 = 2 * kPi * float(i + 1) / float(pieces);
    const eng::Vec3 p(std::cos(a) * 9.0f, 3.0f + 1.5f * std::sin(a * 3.0f), std::sin(a) * 5.0f);
    const eng::Vec3 q(std::cos(a2) * 9.0f, 3.0f + 1.5f * std::sin(a2 * 3.0f), std::sin(a2) * 5.0f);
    const eng::Vec3 d = q - p;
    // The extra 0.05 m overlaps neighbouring pieces, so bends show no cracks.
    auto& rail = b.box((p + q) * 0.5f, {1.3f, 0.14f, glm::length(d) + 0.05f}, {1, 1, 1, 1});
    rail.paint = true;
    // Points the rail's z axis along `d`: yaw from x and z, then pitch from the climb. The pitch
    // is negated because a positive turn about x tips +z downwards; a `d` of (0, 1, 1) needs -45
    // degrees.
    rail.euler = {-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0};
    // Every second point gets a post from the ground to the track. At the first, 3 m high, the
    // post is 3 m tall and centred at 1.5.
    if (i % 2 == 0) b.box({p.x, p.y * 0.5f, p.z}, {0.2f, p.y, 0.2f}, rgb(0x707078));
  }
  b.m.fit = false;
  return b.m;
}

Model rideBulbs() {
  Builder b;
  for (int i = 0; i < 12; ++i) {
    const float a = 2 * kPi * float(i) / 12.0f;
    b.add(Prim::Sphere, {std::cos(a) * 4.0f, 0, std::sin(a) * 4.0f}, eng::Vec3(0.35f), rgb(0xfff0a0), Surface::Lamp).glow = 1.0f;
  }
  b.m.fit = false;
  return b.m;
}

Model tower() {
  Builder b;
  b.box({0, 0, 0}, {1.2f, 1.0f, 1.2f}, {1, 1, 1, 1}).paint = true;
  b.m.fit = false;
  return b.m;
}

Model house() {
  Builder b;
  // The walls fill the lower 0.8 of the box, from -0.5 to 0.3, and the roof starts where they end
  // and rises to 0.6. On a collider 10 m high the ridge is therefore 1 m above it.
  b.box({0, -0.1f, 0}, {1, 0.8f, 1}, rgb(0xe6dcc8), Surface::Walls);
  b.add(Prim::Cone, {0, 0.45f, 0}, {1.25f, 0.3f, 1.25f}, rgb(0xa8442c), Surface::Tiles);
  return b.m;
}

struct Entry {
  std::string_view name;
  std::function<Model()> make;
};

// The one list of names and makers, used by both lookups below. A new model needs only an entry
// here; names must match exactly, capitals and spaces included. Listing it builds nothing, since
// each maker runs only when called.
const std::vector<Entry>& table() {
  static const std::vector<Entry> entries = {
      {"Player", [] { return figure({rgb(0xe0b090), rgb(0x2f6fd6), rgb(0x2b3348), rgb(0x4a2e1c), rgb(0xf0f0f0)}); }},
      {"Diana", [] { return figure({rgb(0xf0c8a8), rgb(0xe8508c), rgb(0xf0c8a8), rgb(0xe0b040), rgb(0xd02060), 0.86f, true, true}); }},
      {"Girl", [] { return figure({rgb(0xf0c8a8), rgb(0xf0d030), rgb(0x3070c0), rgb(0x5a3018), rgb(0xd02020), 0.72f, false, true}); }},
      {"Woman", [] { return figure({rgb(0xc89070), rgb(0x2aa070), rgb(0x303038), rgb(0x201410), rgb(0x402018), 0.95f, true, true}); }},
      {"Man", [] { return figure({rgb(0xd0a080), rgb(0x8a8f98), rgb(0x5a4030), rgb(0x303030), rgb(0x202020)}); }},
      {"Dog", [] { return animal(rgb(0xa87848), 0.9f, false); }},
      {"Cat", [] { return animal(rgb(0x707070), 0.5f, true); }},
      {"Car", [] { return car(false, false, false); }},
      {"Police Car", [] { return car(true, false, false); }},
      {"Race Car", [] { return car(false, false, true); }},
      {"Flying Car", [] { return car(false, true, false); }},
      {"Helicopter", [] { return helicopter(); }},
      {"Rotor", [] { return rotor(); }},
      {"Aeroplane", [] { return aeroplane(); }},
      {"Building", [] { return building(); }},
      {"House", [] { return house(); }},
      {"Road", [] { return road(); }},
      {"Pavement", [] { return pavement(); }},
      {"Park", [] { return park(); }},
      {"Lawn", [] { return lawn(); }},
      {"Tree", [] { return treeModel(); }},
      {"Lamp", [] { return lampModel(); }},
      {"Coin", [] { return coin(); }},
      {"Spot", [] { return spotMarker(); }},
      {"Checkpoint", [] { return checkpoint(); }},
      {"Waypoint", [] { return waypointBeam(); }},
      {"Gondola", [] { return gondola(); }},
      {"Spoke", [] { return spoke(10.0f); }},
      {"Wheel Rim", [] { return wheelRim(); }},
      {"Wheel Stand", [] { return wheelStand(); }},
      {"Platform", [] { return platform(); }},
      {"Ride Arm", [] { return rideArm(); }},
      {"Ride Seat", [] { return rideSeat(); }},
      {"Track", [] { return trackPiece(); }},
      {"Tower", [] { return tower(); }},
      {"Ride Hub", [] { return rideHub(); }},
      {"Ride Cross", [] { return rideCross(); }},
      {"Ride Track", [] { return rideTrack(); }},
      {"Ride Bulbs", [] { return rideBulbs(); }},
  };
  return entries;
}

}  // namespace

// The map's nodes never move, so a returned pointer stays good while later models are added. The
// transparent comparison lets the cache be searched without making a string. A name not in the
// table gives nullptr and is not remembered, so asking again scans the table again.
const Model* findModel(std::string_view name) {
  static std::map<std::string, Model, std::less<>> built;
  if (auto it = built.find(name); it != built.end()) return &it->second;
  for (const Entry& e : table())
    if (e.name == name) return &built.emplace(std::string(name), e.make()).first->second;
  return nullptr;
}

// The views point at the string literals in table(), so they outlive any caller. The order is the
// table's.
const std::vector<std::string_view>& modelNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const Entry& e : table()) out.push_back(e.name);
    return out;
  }();
  return names;
}

// Works in three stages: place the part, turn it by its joint, then lean the whole figure. Each
// later stage multiplies from the left, so it acts on the result of the one before.
eng::Mat4 posedPart(const Model& model, const ModelPart& p, const Pose& pose, eng::Vec3 stretch, eng::Vec3 origin) {
  // Where the part sits: box coordinates stretched, sizes stretched unless kept in metres.
  const eng::Vec3 size = glm::mix(p.size * stretch, p.size, p.metres);
  // Positions always stretch, even for parts sized in metres. A parapet at 0.5 on a stretch of 30
  // lands at y 15, and its lift then makes that 15.05.
  eng::Vec3 centre = origin + p.center * stretch;
  // Parts sized in metres on a stretched model stand on the box point they name.
  const bool standing = p.metres.y > 0.5f;
  if (standing) centre.y += p.pivot.y;
  // Each glm call multiplies on the right, so the last one written acts first: scale, z, x, y,
  // then the move. Sizes are thus measured along the part's own axes before it is turned.
  eng::Mat4 m = glm::translate(eng::Mat4(1.0f), centre);
  if (p.euler.y != 0.0f) m = glm::rotate(m, p.euler.y, {0, 1, 0});
  if (p.euler.x != 0.0f) m = glm::rotate(m, p.euler.x, {1, 0, 0});
  if (p.euler.z != 0.0f) m = glm::rotate(m, p.euler.z, {0, 0, 1});
  m = glm::scale(m, size);

  // The joint turns the placed part about its pivot.
  const eng::Vec3 pivot = standing ? centre : origin + p.pivot * stretch;
  float angle = 0.0f;
  eng::Vec3 axis(1, 0, 0);
  switch (p.joint) {
    case Joint::Body: break;
    case Joint::Wheel: angle = pose.wheel; break;
    // Needs two axes, so it builds its own turn: the roll about the axle acts first, then the
    // steering about y. The other way round, a steered wheel would roll about the car's axle line
    // and wobble. `angle` stays 0, so the shared turn below is skipped.
    case Joint::FrontWheel: {
      eng::Mat4 turn = glm::translate(eng::Mat4(1.0f), pivot);
      turn = glm::rotate(turn, pose.steer, {0, 1, 0});
      turn = glm::rotate(turn, pose.wheel, {1, 0, 0});
      m = glm::translate(turn, -pivot) * m;
      break;
    }
    case Joint::Rotor: angle = pose.rotor, axis = {0, 0, 1}; break;
    case Joint::TailRotor: angle = pose.rotor * 1.3f; break;
    // The minus makes positive values swing a hanging limb forward, towards +z. The signs of
    // `swing` differ so that opposite limbs move together: at swing 1 and stride 0.6 without
    // lifts, the left arm and right leg go 0.6 radians forward, the right arm and left leg 0.6
    // back. The lifts move both limbs of a pair the same way.
    case Joint::ArmLeft: angle = -(pose.armLift + pose.swing * pose.stride); break;
    case Joint::ArmRight: angle = -(pose.armLift - pose.swing * pose.stride); break;
    case Joint::LegLeft: angle = -(pose.legLift - pose.swing * pose.stride); break;
    case Joint::LegRight: angle = -(pose.legLift + pose.swing * pose.stride); break;
    case Joint::Head: break;
    case Joint::Spin: angle = pose.spin, axis = {0, 1, 0}; break;
  }
  if (angle != 0.0f) {
    // Brings the pivot to the origin, turns, and puts it back, so the pivot itself does not move.
    eng::Mat4 turn = glm::translate(eng::Mat4(1.0f), pivot);
    turn = glm::rotate(turn, angle, axis);
    m = glm::translate(turn, -pivot) * m;
  }
  // Comes after the joints so that swung limbs tip along with the body. Here a positive angle is
  // forward without a minus, because the upper body is above the pivot while limbs hang below
  // theirs.
  if (model.figure && pose.lean != 0.0f) {
    const eng::Vec3 hips = origin + eng::Vec3(0, 0.9f, 0) * stretch;
    eng::Mat4 turn = glm::translate(eng::Mat4(1.0f), hips);
    turn = glm::rotate(turn, pose.lean, {1, 0, 0});
    m = glm::translate(turn, -hips) * m;
  }
  return m;
}

}  // namespace citygame
