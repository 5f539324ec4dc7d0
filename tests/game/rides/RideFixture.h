/*
 * Builds scene JSON for ride tests and checks the resulting poses. Slash-separated part paths are
 * merged into one nested tree, so paths with a common beginning share their parent nodes. The path
 * table, keyed by ride class, supplies these lists, and a numbering helper expands the repeated
 * arms and gondolas. Once a scene is loaded, the remaining helpers compare a part's local rotation
 * with expected Euler angles or read a component's field by name.
 */
#pragma once
// A ride on a bare model: the root carries the ride component and every part path of the ride
// exists as nested children, some with a starting local rotation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/math/Euler.h"
#include "tests/support/TestRuntime.h"

namespace ridetest {

using json = nlohmann::json;

// Finds the child or appends it, so asking twice for a name gives the same node. The reference
// points into the children array, and a later append to that array can invalidate it.
inline json& childNamed(json& node, const std::string& name) {
  if (!node.contains("children")) node["children"] = json::array();
  for (auto& c : node["children"])
    if (c["name"] == name) return c;
  node["children"].push_back({{"name", name}});
  return node["children"].back();
}

inline json& nodeAt(json& root, const std::string& path) {
  json* node = &root;
  // The limit is inclusive and a missing slash is clamped to the path's length, so the last
  // segment is handled too. For "drehteller", length 10, slash becomes 10 and from 11, which ends
  // the loop after one node. An empty path still makes one child, with an empty name.
  for (std::size_t from = 0; from <= path.size();) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    node = &childNamed(*node, path.substr(from, slash - from));
    from = slash + 1;
  }
  return *node;
}

// `extra` adds keys (a "rotation", "components") to the part at a path.
inline json model(const std::string& root, json components, const std::vector<std::string>& paths,
                  const std::map<std::string, json>& extra = {}) {
  json r = {{"name", root}, {"components", std::move(components)}};
  for (const auto& path : paths) nodeAt(r, path);
  // A path that appears only in extra is created here, so a model can be built from extra alone.
  // Keys overwrite what the node already has; a "children" key would replace the parts nested
  // below it.
  for (const auto& [path, keys] : extra) {
    json& node = nodeAt(r, path);
    for (auto it = keys.begin(); it != keys.end(); ++it) node[it.key()] = it.value();
  }
  return r;
}

inline json ride(const std::string& type) { return json::array({{{"type", type}}}); }

// Paths numbered 1..n (or 01..n with two digits) from a pattern with one "#".
inline std::vector<std::string> numbered(const std::string& pattern, int n, bool twoDigits = false) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) {
    std::string num = std::to_string(i);
    if (twoDigits && i < 10) num = "0" + num;
    std::string p = pattern;
    // The pattern must contain a "#": without one, find returns npos and replace throws
    // std::out_of_range. Only the first "#" is replaced.
    p.replace(p.find('#'), 1, num);
    out.push_back(p);
  }
  return out;
}

// The part paths of every ride's model, by class.
inline const std::map<std::string, std::vector<std::string>>& ridePaths() {
  // Built once on first use and then shared, so references handed out stay valid until the program
  // ends.
  static const auto paths = [] {
    // Combines 4 crosses with 4 gondolas each into 16 paths, from kreuz1 with arm1 to kreuz4 with
    // arm4 for RideBooster.
    auto booster = [](const std::string& turntable, const std::string& cross, const std::string& gondola) {
      std::vector<std::string> out;
      for (const auto& c : numbered(turntable + "/" + cross, 4))
        for (const auto& g : numbered(gondola, 4)) out.push_back(c + "/" + g);
      return out;
    };
    return std::map<std::string, std::vector<std::string>>{
        {"RideBooster", booster("plattform_typ_01b/teller_null/teller", "kreuz#", "arm#/gondel_achse/gondel")},
        {"RideBreakdancer", booster("plattform_typ_01a/teller_null/teller", "kreuz_0#", "gondel#")},
        {"RideAutoscooter", {"wagen_center"}},
        {"RideDampfkarussell", {"drehteller"}},
        {"RideFlyingCircus", {"plattform/staender/arm1/arm2/gondel"}},
        {"RideRiesenrad", numbered("plattform/staender/rad_main/rad_arm_#/gondel_color1", 24, true)},
        {"RideFreefall", {"plattform/mast/gondel"}},
        {"RideSchiffschaukel", {"plattform/staender/gondel_arm"}},
        {"RideFrisbee", {"plattform/staender/arm/gondel"}},
        {"RideOctopus", numbered("dreharm/arm#/kreuzcenter", 4)},
        {"RideTopscan", numbered("arm1/arm2_null/arm2/drehkreuz_null/drehkreuz/gondel#", 6)},
        {"RideCondor", numbered("plattform_typ_02a/mast/hubwerk/arm_halter/arm#/ring", 4)},
        {"RideFlyaway", numbered("plattform/arm/teller/teller_arm_#/gondel", 18, true)},
        {"RideTakeoff", numbered("plattform/arm/teller/gondel#", 4)},
        {"RideTopspin", {"rotationsarm_achse/gondel"}},
    };
  }();
  return paths;
}
// Throws std::out_of_range for a class that is not in the table, such as RideWildeMaus.
inline const std::vector<std::string>& pathsOf(const std::string& type) { return ridePaths().at(type); }

// Compares rotations rather than angle triples, because different Euler angles can describe the
// same pose, for example 0 and 360 degrees about one axis.
inline ::testing::AssertionResult poseIs(const eng::SceneObject& o, eng::Vec3 euler, float tolerance = 0.01f) {
  if (eng::sameRotation(o.localRotation(), eng::quatFromEuler(euler), tolerance)) return ::testing::AssertionSuccess();
  const eng::Vec3 got = o.localEulerAngles();
  return ::testing::AssertionFailure() << o.path() << " local Euler " << got.x << ", " << got.y << ", " << got.z
                                       << ", expected " << euler.x << ", " << euler.y << ", " << euler.z;
}

// The name must be a field known to the component's class info, as the lookup result is used
// without a check.
inline json field(const eng::Component& c, const char* name) { return c.classInfo().findField(name)->write(c); }

}  // namespace ridetest
