#pragma once
// The world's generated models: people, cars, aircraft, buildings, roads, trees, lamps, markers,
// each a handful of primitive parts (boxes, cylinders, spheres, cones, rings) that the view draws
// as instances. Parts hang on joints that a pose moves: wheels turn, rotors spin, limbs swing.
// Nothing is read from files: every model is made here, once, on first use.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Types.h"

namespace citygame {

// The primitive meshes the view keeps on the GPU. Each fills the unit box about its origin.
enum class Prim : std::uint8_t { Cube, Sphere, Cylinder, Cone, Ring, Quad, Count };

// How the shader colours a surface where a flat colour reads badly.
enum class Surface : std::uint8_t {
  Plain = 0,
  Checker = 1,   // a material with a texture
  Walls = 2,     // storeys of windows, lit at night; a flat roof on top
  Road = 3,      // asphalt with lane markings along the long side
  Pavement = 4,  // paving stones with a kerb at the edge
  Grass = 5,
  Water = 6,     // rippling, see-through
  Glass = 7,     // windows that reflect the sky
  Lamp = 8,      // glows at night
  Beam = 9,      // a see-through column of light, fading upwards, unlit
  Tiles = 10,    // a pitched roof's tiles
  Siren = 11,    // flashes while the lights are on
  Bark = 12,
  Leaves = 13,
};

// What a pose turns a part about.
enum class Joint : std::uint8_t { Body, Wheel, FrontWheel, Rotor, TailRotor, ArmLeft, ArmRight, LegLeft, LegRight, Head, Spin };

struct ModelPart {
  Prim prim = Prim::Cube;
  Surface surface = Surface::Plain;
  Joint joint = Joint::Body;
  bool paint = false;  // takes the object's material colour instead of its own
  float glow = 0.0f;   // light of its own at night (0..1)
  eng::Vec3 center{0.0f};  // in the model's box
  eng::Vec3 size{1.0f};
  eng::Vec3 euler{0.0f};   // radians, applied z, x, y
  eng::Vec3 metres{0.0f};  // per axis 1: the size stays in metres when the model is stretched
  eng::Vec3 pivot{0.0f};   // what its joint turns about, in the model's box
  eng::Color color{1, 1, 1, 1};
};

struct Model {
  std::vector<ModelPart> parts;
  // The box the model was made in (metres, about its origin): an object with a box collider has the
  // model stretched from this box onto the collider's.
  eng::Vec3 size{1.0f};
  eng::Vec3 center{0.0f};
  bool fit = true;
  bool figure = false;  // a body on legs: walks, swims, sits
};

// How a pose moves a model's joints this frame.
struct Pose {
  float wheel = 0.0f;   // radians the wheels have turned
  float steer = 0.0f;   // radians, front wheels about y
  float rotor = 0.0f;   // radians
  float swing = 0.0f;   // limbs: -1..1 of a stride
  float stride = 0.6f;  // radians of a full stride
  float armLift = 0.0f; // radians forward, both arms (driving, swimming)
  float legLift = 0.0f; // radians forward, both legs (sitting)
  float lean = 0.0f;    // radians forward, the whole figure about its hips (swimming)
  float spin = 0.0f;    // radians about y (coins)
  bool siren = false;
  float sirenPhase = 0.0f;
};

// The model of that name, or nullptr. Names: modelNames().
const Model* findModel(std::string_view name);
const std::vector<std::string_view>& modelNames();

// A part's placement relative to its object for `pose`, the model stretched by `stretch` (the
// collider's box over the model's, per axis; 1 for a model drawn at its own size) about `origin`.
eng::Mat4 posedPart(const Model& model, const ModelPart& part, const Pose& pose, eng::Vec3 stretch, eng::Vec3 origin);

}  // namespace citygame
