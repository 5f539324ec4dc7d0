/*
 * Turns scene, template and fragment JSON into game objects. SceneBuilder makes the objects staged
 * and appends located messages to an error list owned by its caller; the loading paths then make
 * the whole result live, or discard it when that list is not empty. References are settled in a
 * second pass, so the object() calls of a build must be followed by resolve(). SceneManager finds
 * the files, queues load requests until applyPending() runs, and builds templates and copies along
 * the same staged route. Loading by name depends on setDataDir(), which fills the build list, the
 * template table and the data root.
 */
#include "engine/scene/SceneManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <set>

#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"

namespace eng {

namespace {

// Adapts the reader that returns a message to the error lists used here: an empty message is
// success, any other is moved to the end of `errors`, leaving earlier entries alone. The member
// readJsonFile() goes through this helper because inside the class the plain name finds the member
// first.
bool readJson(const std::filesystem::path& file, nlohmann::json& out, std::vector<std::string>& errors) {
  std::string why = eng::readJsonFile(file, out);
  if (why.empty()) return true;
  errors.push_back(std::move(why));
  return false;
}

}  // namespace

// Builds objects from JSON without making them live, collecting every error with its location.
// References are resolved once every object of the file exists.
class SceneBuilder final : public LoadContext {
 public:
  // `partsDir` is where included fragments are read from (docs/scene-format.md).
  SceneBuilder(Runtime& rt, std::string file, std::vector<std::string>& errors, std::filesystem::path partsDir = {})
      : rt_(rt), file_(std::move(file)), errors_(errors), partsDir_(std::move(partsDir)) {}

  // Builds the location from whichever of the current object, component and field are set, so
  // callers must keep these up to date. A full prefix looks like `a.json: object "Door/Handle",
  // component Hinge, field "angle": ...`; errors about the file itself carry just the file name.
  void error(const std::string& message) override {
    std::string where = file_;
    if (!object_.empty()) where += fmt::format(": object \"{}\"", object_);
    if (!component_.empty()) where += fmt::format(", component {}", component_);
    if (!field_.empty()) where += fmt::format(", field \"{}\"", field_);
    errors_.push_back(printableText(where + ": " + message, 2000));  // names from data stay on one line
  }
  void defer(std::function<void()> resolve) override {
    // The location is copied now, because by the time resolve() runs these members describe
    // whatever was read last. The callback puts it back before doing its work, so a bad reference
    // is reported where it was written.
    deferred_.push_back([this, resolve = std::move(resolve), fl = file_, o = object_, c = component_, f = field_] {
      file_ = fl;
      object_ = o;
      component_ = c;
      field_ = f;
      resolve();
    });
  }
  SceneObject* resolvePath(std::string_view path) override {
    // Finds objects made so far, so a lookup during reading would miss those further down the
    // file; that is what defer() is for. Two objects may share a path without harm until something
    // refers to it, and then the reference is refused rather than bound to one of them.
    auto it = paths_.find(std::string(path));
    if (it == paths_.end()) {
      error(fmt::format("reference \"{}\" names no object", path));
      return nullptr;
    }
    if (it->second.size() > 1) {
      error(fmt::format("reference \"{}\" is ambiguous: {} objects have that path", path, it->second.size()));
      return nullptr;
    }
    return it->second.front();
  }
  const AssetLibrary& assets() override { return rt_.assets(); }
  bool hasTemplate(std::string_view name) override { return rt_.scenes().hasTemplate(name); }

  // One object and its children; returns nullptr on a structural error (the rest is still read so
  // that every error is reported).
  SceneObject* object(const nlohmann::json& j, Scene* scene, SceneObject* parent, const std::string& parentPath,
                      const std::string& defaultName = "") {
    // Any key handled below must also be listed here, or it is reported as unknown.
    static const std::set<std::string> keys = {"name",  "tag",   "layer",      "active",   "position",
                                               "rotation", "scale", "components", "children", "include"};
    if (!j.is_object()) {
      // This entry has no name to report, so the error is placed at its parent.
      object_ = parentPath;
      error("an object must be a JSON object");
      object_.clear();
      return nullptr;
    }
    // A name that is missing or not a string falls back to the default. Template roots get the
    // template's name that way; elsewhere the default is empty and leads to the error below, after
    // which the object is still made so that its contents get checked.
    std::string name = defaultName;
    if (j.contains("name")) {
      if (j["name"].is_string()) name = j["name"].get<std::string>();
    }
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    object_ = path;
    component_.clear();
    field_.clear();
    if (name.empty()) error("an object needs a \"name\" string");
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!keys.count(it.key())) error(fmt::format("unknown key \"{}\"", it.key()));

    const std::size_t limit = rt_.scenes().objectLimit();
    // The count spans the whole build, included fragments too. With a limit of 1000, object 1001
    // adds the message and returns null, and later ones return null silently, so the list is not
    // flooded. The contents of a refused object are not read.
    if (++made_ > limit) {
      if (made_ == limit + 1) error(fmt::format("makes more than {} objects; the rest are not made", limit));
      return nullptr;
    }
    SceneObject& o = rt_.newObject(name, scene, parent, false);
    // Recorded before children and components are read, and kept as a list so that resolvePath()
    // can tell a duplicate path from a unique one.
    paths_[path].push_back(&o);
    if (j.contains("tag")) {
      if (j["tag"].is_string()) o.setTag(j["tag"].get<std::string>());
      else error("\"tag\" must be a string");
    }
    if (j.contains("layer")) {
      std::int64_t layer = 0;
      if (detail::integerIn(j["layer"], 0, 31, layer)) o.setLayer(int(layer));
      else error("\"layer\" must be an integer from 0 to 31");
    }
    if (j.contains("active")) {
      if (j["active"].is_boolean()) o.activeSelf_ = j["active"].get<bool>();
      else error("\"active\" must be a boolean");
    }
    // One variable serves all three keys. Each setter runs just when its own read succeeds, so a
    // value left from an earlier key is not applied to the wrong property.
    Vec3 v;
    if (j.contains("position") && FieldTraits<Vec3>::read(j["position"], v, *this)) o.setLocalPosition(v);
    if (j.contains("rotation") && FieldTraits<Vec3>::read(j["rotation"], v, *this)) o.setLocalRotation(quatFromEuler(v));
    if (j.contains("scale") && FieldTraits<Vec3>::read(j["scale"], v, *this)) o.setLocalScale(v);

    if (j.contains("components")) {
      if (!j["components"].is_array()) error("\"components\" must be an array");
      else
        for (const auto& cj : j["components"]) component(o, cj, path);
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) {
        object_ = path;
        error("\"children\" must be an array");
      } else {
        // The recursion leaves object_ at the last descendant, which is why include() sets the
        // location again before it reports anything. A null result is ignored here: the error is
        // already in the list and the siblings still need reading.
        for (const auto& ch : j["children"]) object(ch, scene, &o, path);
      }
    }
    if (j.contains("include")) include(j["include"], scene, o, path);
    return &o;
  }

  // The children of `o` from a fragment file. Fragment names come from data, so they are checked
  // before they become a path and stay inside the parts folder.
  void include(const nlohmann::json& j, Scene* scene, SceneObject& o, const std::string& path) {
    object_ = path;
    component_.clear();
    field_.clear();
    if (!j.is_string() || !validFragmentName(j.get<std::string>())) {
      error("\"include\" must name a fragment: letters, digits, spaces, '_' and '-' in parts separated by '/'");
      return;
    }
    const std::string name = j.get<std::string>();
    if (partsDir_.empty()) {
      error(fmt::format("fragment \"{}\" cannot be included here: no data folder", name));
      return;
    }
    // including_ holds the fragments open at this moment, not those used before. If a includes b
    // and b includes a, the second a is refused; including b twice side by side is fine, because
    // its name is popped in between.
    if (std::find(including_.begin(), including_.end(), name) != including_.end()) {
      error(fmt::format("fragment \"{}\" includes itself", name));
      return;
    }
    // With kMaxIncludeDepth fragments already open, this one would be number kMaxIncludeDepth + 1,
    // which is the figure the message gives.
    if (including_.size() >= std::size_t(kMaxIncludeDepth)) {
      error(fmt::format("fragment \"{}\" is included {} fragments deep; at most {} are", name, including_.size() + 1,
                        kMaxIncludeDepth));
      return;
    }
    // Silent, because object() reported the limit when it was passed; reading more files would add
    // nothing.
    if (made_ > rt_.scenes().objectLimit()) return;
    const auto file = partsDir_ / (name + ".json");
    // A fragment included many times is read once per build.
    auto& parsed = fragments_[name];
    // A failed read leaves the entry null, so a later include of the same name tries again. Nested
    // includes may add entries while `parsed` is in use; std::map keeps references to existing
    // entries valid.
    if (!parsed) parsed = rt_.scenes().readSceneFile(file, errors_);
    if (!parsed) return;
    const nlohmann::json& data = *parsed;
    // Errors inside the fragment must name the fragment's own file, so file_ is swapped here and
    // put back at the end. object_ is cleared because the next errors concern the file as a whole.
    const std::string outer = std::exchange(file_, file.string());
    object_.clear();
    if (!data.is_object() || !data.contains("objects") || !data["objects"].is_array()) {
      error("a fragment needs an \"objects\" array");
    } else {
      for (auto it = data.begin(); it != data.end(); ++it)
        if (it.key() != "objects") error(fmt::format("unknown key \"{}\"", it.key()));
      including_.push_back(name);
      // The including object's path is the parent path, so fragment objects are found under it
      // like ordinary children, and references can cross between the two files in either
      // direction.
      for (const auto& ch : data["objects"]) object(ch, scene, &o, path);
      including_.pop_back();
    }
    file_ = outer;
    object_.clear();
  }

  // Each part between slashes must be non-empty, must not begin or end with a space, and may hold
  // just the listed characters. Dots are not among them, so ".." cannot climb out of the parts
  // folder, and a leading "/" fails as an empty first part.
  static bool validFragmentName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    std::size_t start = 0;
    // `<=` lets a trailing slash be seen: for "a/" the second round starts at 2, the size, finds
    // an empty part and refuses the name. After a good last part, start becomes size + 1 and the
    // loop ends.
    while (start <= name.size()) {
      const std::size_t end = std::min(name.find('/', start), name.size());
      const std::string_view part(name.data() + start, end - start);
      if (part.empty() || part.front() == ' ' || part.back() == ' ') return false;
      // std::isalnum is undefined for negative values other than EOF, hence the cast for bytes
      // above 127.
      for (char ch : part)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == ' ' || ch == '_' || ch == '-')) return false;
      start = end + 1;
    }
    return true;
  }

  void component(SceneObject& o, const nlohmann::json& j, const std::string& path) {
    object_ = path;
    component_.clear();
    field_.clear();
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
      error("a component needs a \"type\" string");
      return;
    }
    const std::string type = j["type"].get<std::string>();
    component_ = type;
    // A class that is registered without a create function cannot be made from data and is
    // reported like an unknown name.
    const ClassInfo* info = rt_.registry().find(type);
    if (!info || !info->create) {
      error("unknown component class");
      return;
    }
    Component& c = rt_.newComponent(o, *info);
    // Remembered with its path and type, because the class checks wait until resolve(), when the
    // reading position has long moved on.
    built_.push_back({&c, path, type});
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      // Set before the value is looked at, so that whatever the reader reports or defers carries
      // this field's name.
      field_ = key;
      if (key == "enabled") {
        if (it->is_boolean()) c.setEnabled(it->get<bool>());
        else error("\"enabled\" must be a boolean");
        continue;
      }
      const FieldInfo* f = info->findField(key);
      if (!f) {
        error("unknown field");
        continue;
      }
      if (f->privateState) {
        error("private state of the script; scene data cannot set it");
        continue;
      }
      // The builder passes itself as the load context, through which a reader can report errors,
      // look up assets and postpone references.
      f->read(c, *it, *this);
    }
    field_.clear();
    component_.clear();
  }

  // Runs the postponed references first and the class checks second, so that checks see fields
  // with their references filled in. A deferred callback must not call defer() itself: growing the
  // vector would invalidate this loop.
  void resolve() {
    for (auto& d : deferred_) d();
    deferred_.clear();
    // The last callback left its field name behind, and check messages concern the component as a
    // whole.
    field_.clear();
    for (const Built& b : built_) {
      object_ = b.path;
      component_ = b.type;
      std::vector<std::string> problems;
      // Walks from the component's own class up through its bases, so a derived class need not
      // repeat the checks of its base.
      for (const ClassInfo* i = &b.component->classInfo(); i; i = i->base) {
        if (!i->check) continue;
        try {
          i->check(*b.component, problems);
        } catch (const std::exception& e) {
          // A check that throws counts as one more problem, and the checks of the base classes
          // still run.
          problems.push_back(e.what());
        }
      }
      for (const auto& p : problems) error(p);
    }
    built_.clear();
    object_.clear();
    component_.clear();
    field_.clear();
  }

 private:
  Runtime& rt_;
  std::string file_;
  // Belongs to the caller and must outlive the builder. There is no separate success flag: callers
  // judge a build by whether this list is empty.
  std::vector<std::string>& errors_;
  // Where reading currently stands, used by error() and defer(). An empty string means that level
  // does not apply.
  std::string object_, component_, field_;
  std::filesystem::path partsDir_;
  // A stack of the open fragments, outermost first; its size is the current include depth.
  std::vector<std::string> including_;
  std::map<std::string, std::shared_ptr<const nlohmann::json>> fragments_;
  std::size_t made_ = 0;  // objects made by this build
  std::map<std::string, std::vector<SceneObject*>> paths_;
  std::vector<std::function<void()>> deferred_;
  struct Built {
    Component* component;
    std::string path, type;
  };
  std::vector<Built> built_;
};

namespace {

// Maps the parts of a copied hierarchy to the parts of the copy.
class CopyRemap final : public RefRemap {
 public:
  // Filled by SceneManager::copy() while it clones and read when fields are copied. Neither map
  // owns what it points to.
  std::map<SceneObject*, SceneObject*> objects;
  std::map<Component*, Component*> components;
  SceneObject* object(SceneObject* original) const override {
    auto it = objects.find(original);
    // An object outside the copied hierarchy is returned unchanged, so the copy goes on referring
    // to the same outside object as the original. A null reference stays null by the same route.
    return it == objects.end() ? original : it->second;
  }
  Component* component(Component* original) const override {
    auto it = components.find(original);
    return it == components.end() ? original : it->second;
  }
};

}  // namespace

namespace {
// Fills the scene as far as the data allows and appends what was wrong. It returns no verdict, so
// the scene may be half built and the caller has to look at `errors` before using it.
void parseScene(Runtime& rt, Scene& scene, const nlohmann::json& data, const std::string& file,
                std::vector<std::string>& errors) {
  // Without a data folder the parts path stays empty, which makes include() report that instead of
  // looking for "parts" relative to the working directory.
  SceneBuilder b(rt, file, errors, rt.scenes().dataDir().empty() ? std::filesystem::path() : rt.scenes().dataDir() / "parts");
  if (!data.is_object()) {
    errors.push_back(file + ": a scene must be a JSON object");
    return;
  }
  for (auto it = data.begin(); it != data.end(); ++it)
    if (it.key() != "objects" && it.key() != "settings") errors.push_back(file + ": unknown key \"" + it.key() + "\"");
  if (data.contains("settings")) {
    const auto& st = data["settings"];
    if (!st.is_object()) errors.push_back(file + ": \"settings\" must be an object");
    else {
      for (auto it = st.begin(); it != st.end(); ++it)
        if (it.key() != "ambient") errors.push_back(file + ": unknown key \"" + printableText(it.key(), 80) + "\" in \"settings\"");
      Color c;
      if (st.contains("ambient") && FieldTraits<Color>::read(st["ambient"], c, b)) scene.ambientLight = c;
    }
  }
  if (!data.contains("objects") || !data["objects"].is_array()) {
    errors.push_back(file + ": a scene needs an \"objects\" array");
  } else {
    for (const auto& oj : data["objects"]) b.object(oj, &scene, nullptr, "");
  }
  // Waits until all top-level objects exist, since a reference may name an object that comes later
  // in the file.
  b.resolve();
}
}  // namespace

namespace {

// Scene names become file names under scenes/, so only plain names are taken.
bool plainSceneName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  // Taken as unsigned so that the bytes of non-ASCII names count as 128 and up. As a signed char
  // they would be negative and fall under the control-character test.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  return true;
}

bool knownAssetKind(std::string_view kind) {
  for (const char* k : {"audio", "textures", "materials", "controllers", "clips"})
    if (kind == k) return true;
  return false;
}

}  // namespace

SceneManager::SceneManager(Runtime& runtime) : runtime_(runtime) {}
SceneManager::~SceneManager() = default;

bool SceneManager::readJsonFile(const std::filesystem::path& file, nlohmann::json& out,
                                std::vector<std::string>& errors) const {
  return readJson(file, out, errors);
}

// Returns "" when the file lies in the data folder, otherwise the message to report. Callers ask
// before they open the file.
std::string SceneManager::outsideData(const std::filesystem::path& file) const {
  if (dataRoot_.empty()) return {};  // no data folder: scenes given as JSON
  std::error_code ec;
  // Resolves symbolic links and ".." first, so a link inside the data folder that points elsewhere
  // is judged by its target. The weak form also accepts a path whose last parts do not exist.
  const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
  const std::string name = printableText(file.string());
  if (ec) return name + ": cannot be read (" + ec.message() + ")";
  // Compared part by part, so "data2" is not inside "data".
  auto r = dataRoot_.begin();
  // For a root of /game/data, /game/data/scenes/a.json agrees on all the root's parts and passes,
  // while /game/data2/a.json differs at the third name. A path shorter than the root reaches its
  // end first and counts as outside.
  auto f = real.begin();
  for (; r != dataRoot_.end(); ++r, ++f)
    if (f == real.end() || *f != *r) return name + ": leads outside the data folder (to " + printableText(real.string()) + ")";
  return {};
}

std::vector<std::filesystem::path> SceneManager::jsonFilesIn(const std::filesystem::path& dir,
                                                             std::vector<std::string>& errors) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // A folder that does not exist is simply empty, not an error. symlink_status does not follow
  // links, so a link to a missing folder still goes on to be listed and is reported.
  if (std::filesystem::symlink_status(dir, ec).type() == std::filesystem::file_type::not_found) return out;
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Separate from `ec`, so that one entry whose type cannot be read is skipped without ending
    // the listing.
    std::error_code typeEc;
    if (it->path().extension() == ".json" && it->is_regular_file(typeEc)) out.push_back(it->path());
  }
  if (ec) errors.push_back(printableText(dir.string()) + ": cannot be listed (" + ec.message() + ")");
  return out;
}

// assets.json, then every assets/*.json in name order, merged kind by kind; a name that two files
// define is an error naming both.
nlohmann::json SceneManager::readAssets(std::vector<std::string>& errors,
                                        std::map<std::string, std::string, std::less<>>* sources) const {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // Any answer but "there is no such file" is read, so that a file that cannot be read is named.
  if (std::filesystem::symlink_status(dataDir_ / "assets.json", ec).type() != std::filesystem::file_type::not_found)
    files.push_back(dataDir_ / "assets.json");
  std::vector<std::filesystem::path> split = jsonFilesIn(dataDir_ / "assets", errors);
  // Directory order is unspecified. Sorting makes it predictable which file's definition is kept
  // and which one is reported as the duplicate.
  std::sort(split.begin(), split.end());
  files.insert(files.end(), split.begin(), split.end());

  nlohmann::json merged = nlohmann::json::object();
  std::map<std::string, std::string, std::less<>> definedIn;  // "kind/name" -> file
  for (const auto& file : files) {
    nlohmann::json data;
    if (!readJsonFile(file, data, errors)) continue;
    if (!data.is_object()) {
      errors.push_back(file.string() + ": must be a JSON object");
      continue;
    }
    for (auto kind = data.begin(); kind != data.end(); ++kind) {
      if (!knownAssetKind(kind.key())) {
        errors.push_back(file.string() + ": unknown asset kind \"" + printableText(kind.key(), 80) + "\"");
        continue;
      }
      if (!kind->is_object()) {
        errors.push_back(fmt::format("{}: \"{}\" must be an object of named assets", file.string(), kind.key()));
        continue;
      }
      auto& into = merged[kind.key()];
      if (!into.is_object()) into = nlohmann::json::object();
      for (auto a = kind->begin(); a != kind->end(); ++a) {
        // emplace leaves an existing entry alone, so `it` still names the first file. If
        // assets.json and assets/b.json both define textures "wall", the one from assets.json
        // stays and the error is raised against b.json.
        auto [it, fresh] = definedIn.emplace(kind.key() + "/" + a.key(), file.string());
        if (!fresh) {
          errors.push_back(fmt::format("{}: {} asset \"{}\" is already defined in {}", file.string(), kind.key(),
                                       a.key(), it->second));
          continue;
        }
        into[a.key()] = *a;
      }
    }
  }
  // Optional: setDataDir() hands the table to the asset library, while check() has no use for it.
  if (sources) *sources = std::move(definedIn);
  return merged;
}

// Replaces everything known about the previous data folder. Errors do not stop it: the valid parts
// are still taken over, all messages are logged at the end, and the result is true just when there
// were none.
bool SceneManager::setDataDir(const std::filesystem::path& dir) {
  dataDir_ = dir;
  buildList_.clear();
  templates_.clear();
  templateCache_.clear();
  sceneFiles_.clear();
  std::vector<std::string> errors;
  nlohmann::json build;
  if (readJsonFile(dir / "build.json", build, errors)) {
    if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
      errors.push_back((dir / "build.json").string() + ": needs a \"scenes\" array of names");
    } else {
      for (auto it = build.begin(); it != build.end(); ++it)
        if (it.key() != "scenes")
          errors.push_back((dir / "build.json").string() + ": unknown key \"" + printableText(it.key(), 80) + "\"");
      // Refused names are left out, so build indices count accepted names: ["Menu", "a/b",
      // "Level"] gives Level index 1, not 2.
      for (const auto& s : build["scenes"]) {
        if (!s.is_string()) errors.push_back((dir / "build.json").string() + ": scene names must be strings");
        else if (!plainSceneName(s.get<std::string>()))
          errors.push_back((dir / "build.json").string() + ": scene name " + quoteJson(s) +
                           " must be a plain file name under scenes/ (no '/', '\\', \"..\" or control characters)");
        else buildList_.push_back(s.get<std::string>());
      }
    }
  }
  std::map<std::string, std::string, std::less<>> sources;
  runtime_.assets().setData(readAssets(errors, &sources));
  runtime_.assets().setSources(std::move(sources));
  std::error_code ec;
  nlohmann::json settings = nlohmann::json::object();
  if (std::filesystem::symlink_status(dir / "settings.json", ec).type() != std::filesystem::file_type::not_found &&
      readJsonFile(dir / "settings.json", settings, errors)) {
    // Runtime settings are replaced by a well-formed object and nothing else; when settings.json
    // is absent or bad, those already in place stay.
    if (!settings.is_object()) errors.push_back((dir / "settings.json").string() + ": must be a JSON object");
    else runtime_.settings() = settings;
  }
  for (const auto& file : jsonFilesIn(dir / "templates", errors)) templates_[file.stem().string()] = file;
  // Stored in resolved form because outsideData() compares it with resolved file paths; an
  // unresolved root would not match them if the folder is reached through a link.
  dataRoot_ = std::filesystem::weakly_canonical(dir, ec);
  if (ec) {
    errors.push_back(printableText(dir.string()) + ": the data folder cannot be read (" + ec.message() + ")");
    dataRoot_.clear();
  }
  for (const auto& e : errors) runtime_.log().error(e);
  return errors.empty();
}

// The first match wins if a name is listed twice. -1 means the scene is not in the list, which
// build() passes on for scenes loaded from plain JSON.
int SceneManager::buildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) return int(i);
  return -1;
}

// Queues the request and returns. True means it was accepted; the scene is read in applyPending()
// and can still fail there, leaving the current scenes loaded.
bool SceneManager::load(std::string_view name) {
  if (!inBuildList(name)) {
    runtime_.log().error(fmt::format("Scene \"{}\" is not in the build list; nothing loaded", name));
    return false;
  }
  pending_.push_back(Request{std::string(name), false, 0, nullptr});
  return true;
}

bool SceneManager::load(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
    runtime_.log().error(fmt::format("No scene with build index {}; nothing loaded", buildIndex));
    return false;
  }
  pending_.push_back(Request{buildList_[std::size_t(buildIndex)], false, 0, nullptr});
  return true;
}

// The count of 1 makes this request sit out one applyPending() call before it loads. A name
// outside the build list gives a null pointer instead of an operation, so callers must test the
// result.
std::shared_ptr<AsyncOperation> SceneManager::loadAsync(std::string_view name, bool additive) {
  if (!inBuildList(name)) {
    runtime_.log().error(fmt::format("Scene \"{}\" is not in the build list; nothing loaded", name));
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->scene = std::string(name);
  pending_.push_back(Request{std::string(name), additive, 1, op});
  return op;
}

void SceneManager::applyPending() {
  if (pending_.empty()) return;
  // The queue is emptied before any scene loads, so requests made while one goes live join the
  // next call instead of disturbing this loop.
  auto requests = std::exchange(pending_, {});
  for (auto& r : requests) {
    // For an async load, the first call lowers framesLeft from 1 to 0, sets progress to 0.5 and
    // queues it again; the second call loads it.
    if (r.framesLeft > 0) {
      --r.framesLeft;
      if (r.op) r.op->progress = 0.5f;
      pending_.push_back(std::move(r));
      continue;
    }
    const bool ok = loadNow(r.scene, r.additive);
    if (r.op) {
      r.op->progress = 1.0f;
      // Set after a failed load too, so that waiting code does not wait forever; `failed` tells
      // the two outcomes apart.
      r.op->isDone = true;
      r.op->failed = !ok;
    }
  }
}

bool SceneManager::loadNow(std::string_view name, bool additive) {
  std::vector<std::string> errors;
  // Tested again because setDataDir() may have replaced the build list since the request was
  // queued.
  if (!inBuildList(name)) {
    runtime_.log().error(fmt::format("Scene \"{}\" is not in the build list; nothing loaded", name));
    return false;
  }
  const auto file = dataDir_ / "scenes" / (std::string(name) + ".json");
  const auto data = readSceneFile(file, errors);
  if (!data) {
    // Just the read errors are logged here; build() logs its own.
    for (const auto& e : errors) runtime_.log().error(e);
    runtime_.log().error(fmt::format("Scene \"{}\" not loaded", name));
    return false;
  }
  return build(std::string(name), *data, file.string(), additive, errors) != nullptr;
}

// Returns null after adding one message to `errors`. The shared pointer keeps the parsed document
// alive for as long as the caller is building from it.
std::shared_ptr<const nlohmann::json> SceneManager::readSceneFile(const std::filesystem::path& file,
                                                                  std::vector<std::string>& errors) {
  if (std::string why = outsideData(file); !why.empty()) {
    errors.push_back(std::move(why));
    return nullptr;
  }
  std::string why;
  auto data = sceneFiles_.read(file, why);
  if (!data) errors.push_back(std::move(why));
  return data;
}

// Needs neither the build list nor a data folder. Without a file, the scene name stands in for it
// in messages. `errors` is overwritten rather than appended to, so it comes back empty after a
// success.
Scene* SceneManager::loadFromJson(const std::string& name, const nlohmann::json& data, bool additive,
                                  std::vector<std::string>* errors, const std::string& file) {
  std::vector<std::string> local;
  Scene* s = build(name, data, file.empty() ? name : file, additive, local);
  if (errors) *errors = local;
  return s;
}

// `errors` must be empty on entry, since any entry counts as a failure of this scene. Other scenes
// are touched after parsing has succeeded, so a broken file leaves the running game as it was.
Scene* SceneManager::build(const std::string& name, const nlohmann::json& data, const std::string& file,
                           bool additive, std::vector<std::string>& errors) {
  Scene& scene = runtime_.newScene(name, buildIndexOf(name));
  parseScene(runtime_, scene, data, file, errors);
  if (!errors.empty()) {
    // The root list is taken away from the scene first, so the loop runs over its own list and the
    // scene holds no pointers to discarded objects when it is unloaded.
    for (auto* r : std::exchange(scene.roots_, {})) runtime_.discardStaged(*r);
    runtime_.unloadScene(scene);
    for (const auto& e : errors) runtime_.log().error(e);
    runtime_.log().error(fmt::format("Scene \"{}\" not loaded", name));
    return nullptr;
  }
  if (!additive)
    for (Scene* s : runtime_.loadedScenes())
      if (s != &scene) runtime_.unloadScene(*s);
  scene.loaded_ = true;
  // The new scene goes last, so an additive load leaves the active scene where it was.
  runtime_.trace().emit("scene loaded", {{"scene", name}, {"additive", additive}});
  // Loops over a copy, so the iteration stays valid if an object going live adds or removes roots.
  // Subsystems are told afterwards, when the whole scene is live.
  for (SceneObject* r : std::vector<SceneObject*>(scene.roots_)) runtime_.makeLive(*r);
  for (Subsystem* s : runtime_.subsystems()) s->sceneLoaded(scene);
  return &scene;
}

Scene* SceneManager::active() const { return runtime_.activeScene(); }
std::vector<Scene*> SceneManager::loaded() const { return runtime_.loadedScenes(); }
Scene* SceneManager::byName(std::string_view name) const {
  for (Scene* s : runtime_.loadedScenes())
    if (s->name() == name) return s;
  return nullptr;
}

bool SceneManager::hasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

std::vector<std::string> SceneManager::templateNames() const {
  std::vector<std::string> out;
  for (auto& [n, p] : templates_) out.push_back(n);
  return out;
}

// Reads a template on first use and keeps it; the returned pointer leads into the cache, which
// setDataDir() clears. Failures are logged but not cached, so the next call tries the file again.
const nlohmann::json* SceneManager::templateData(std::string_view name) {
  auto t = templates_.find(name);
  if (t == templates_.end()) return nullptr;
  auto c = templateCache_.find(name);
  if (c == templateCache_.end()) {
    std::vector<std::string> errors;
    nlohmann::json data;
    if (std::string why = outsideData(t->second); !why.empty()) errors.push_back(std::move(why));
    if (!errors.empty() || !readJsonFile(t->second, data, errors)) {
      for (const auto& e : errors) runtime_.log().error(e);
      return nullptr;
    }
    c = templateCache_.emplace(std::string(name), std::move(data)).first;
  }
  return &c->second;
}

// Returns a staged root that the caller must name, place and make live. `parent` merely selects
// the scene here; attaching to it is left to the caller. Null means failure, already logged, and
// `errors` may be empty then if the template is unknown or could not be read.
SceneObject* SceneManager::buildTemplate(std::string_view name, SceneObject* parent, std::vector<std::string>& errors) {
  const nlohmann::json* data = templateData(name);
  if (!data) return nullptr;
  Scene* scene = parent ? parent->scene() : &runtime_.ensureActiveScene();
  SceneBuilder b(runtime_, templates_.find(name)->second.string(), errors, dataDir_ / "parts");
  SceneObject* root = b.object(*data, scene, nullptr, "", std::string(name));
  // Has to happen while the root still bears its template name, since paths such as "Door/Handle"
  // start with it; callers add "(Clone)" afterwards.
  b.resolve();
  if (!errors.empty()) {
    if (root) runtime_.discardStaged(*root);
    for (const auto& e : errors) runtime_.log().error(e);
    return nullptr;
  }
  return root;
}

void SceneManager::place(SceneObject& root, Vec3 position, Quat rotation, SceneObject* parent) {
  // The parent is set first, so that position and rotation are applied to the root where it
  // finally sits in the hierarchy.
  if (parent) root.setParent(parent, false);
  root.setPosition(position);
  root.setRotation(rotation);
}

SceneObject* SceneManager::instantiateTemplate(std::string_view name, Vec3 position, Quat rotation, SceneObject* parent) {
  std::vector<std::string> errors;
  SceneObject* root = buildTemplate(name, parent, errors);
  if (!root) return nullptr;
  root->setName(root->name() + "(Clone)");
  place(*root, position, rotation, parent);
  // Comes last, so the object goes live with its final name, parent and pose.
  runtime_.makeLive(*root);
  return root;
}

SceneObject* SceneManager::instantiateTemplate(std::string_view name, SceneObject* parent) {
  std::vector<std::string> errors;
  SceneObject* root = buildTemplate(name, parent, errors);
  if (!root) return nullptr;
  root->setName(root->name() + "(Clone)");
  if (parent) root->setParent(parent, false);
  runtime_.makeLive(*root);
  return root;
}

SceneObject* SceneManager::instantiateTemplate(std::string_view name, Vec3 position, SceneObject* parent) {
  std::vector<std::string> errors;
  SceneObject* root = buildTemplate(name, parent, errors);
  if (!root) return nullptr;
  root->setName(root->name() + "(Clone)");
  place(*root, position, root->localRotation(), parent);
  runtime_.makeLive(*root);
  return root;
}

// Works in two passes. The first creates all objects and components and notes each original with
// its counterpart; the second copies the fields, when any reference inside the hierarchy can be
// redirected to the copy.
SceneObject* SceneManager::copy(SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
  // The parent's scene comes first, then the active one, and the original's own scene when none is
  // active.
  Scene* scene = parent ? parent->scene() : runtime_.activeScene();
  if (!scene) scene = original.scene();
  CopyRemap remap;
  std::function<SceneObject*(SceneObject&, SceneObject*)> clone = [&](SceneObject& src, SceneObject* dstParent) {
    // Only the root is given a scene; a child gets its parent instead.
    SceneObject& o = runtime_.newObject(src.name(), dstParent ? nullptr : scene, dstParent, false);
    o.setTag(src.tag());
    o.setLayer(src.layer());
    o.activeSelf_ = src.activeSelf();
    o.setLocalPosition(src.localPosition());
    o.setLocalRotation(src.localRotation());
    o.setLocalScale(src.localScale());
    remap.objects[&src] = &o;
    for (Component* c : src.components()) {
      Component& nc = runtime_.newComponent(o, c->classInfo());
      nc.setEnabled(c->enabled());
      remap.components[c] = &nc;
    }
    for (SceneObject* ch : src.children()) clone(*ch, &o);
    return &o;
  };
  // The copy stays unattached until place() below. That way, copying an object under itself or one
  // of its descendants does not make the clone walk into its own output.
  SceneObject* root = clone(original, nullptr);
  // The map is ordered by pointer, not by hierarchy, so copying a field must not rely on another
  // component having been copied already. Unlike component(), this applies no privateState test.
  for (auto& [src, dst] : remap.components)
    for (const FieldInfo* f : src->classInfo().allFields()) f->copy(*dst, *src, remap);
  root->setName(original.name() + "(Clone)");
  place(*root, position, rotation, parent);
  runtime_.makeLive(*root);
  return root;
}

// Builds each listed scene and each template, then throws it away without making it live,
// gathering all errors in one list that is returned. It works on the build list and templates
// found by setDataDir(), which must have run before.
std::vector<std::string> SceneManager::check(const SceneInspector& inspect) {
  std::vector<std::string> errors;
  nlohmann::json build;
  if (readJsonFile(dataDir_ / "build.json", build, errors)) {
    if (!(build.is_object() && build.contains("scenes") && build["scenes"].is_array()))
      errors.push_back((dataDir_ / "build.json").string() + ": needs a \"scenes\" array of names");
    else if (build["scenes"].empty())
      errors.push_back((dataDir_ / "build.json").string() + ": the build list is empty: there is nothing to play");
  }
  // The merged assets are dropped; this call is made for the errors it adds. The library check
  // after it looks at the data setDataDir() installed.
  readAssets(errors);
  for (const auto& e : runtime_.assets().check()) errors.push_back(e);
  auto checkScene = [&](const std::string& name, const std::filesystem::path& file) {
    const auto parsed = readSceneFile(file, errors);
    if (!parsed) return;
    const nlohmann::json& data = *parsed;
    Scene& scene = runtime_.newScene(name, -1);
    parseScene(runtime_, scene, data, file.string(), errors);
    // Called even when parsing reported errors, so an inspector has to cope with a partly built
    // scene. It must not keep pointers, as the objects are discarded right after.
    if (inspect) inspect(file.string(), scene);
    for (auto* r : std::exchange(scene.roots_, {})) runtime_.discardStaged(*r);
    runtime_.unloadScene(scene);
  };
  for (const auto& name : buildList_) {
    const auto file = dataDir_ / "scenes" / (name + ".json");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) errors.push_back(file.string() + ": scene of the build list is missing");
    else checkScene(name, file);
  }
  for (const auto& [name, file] : templates_) {
    nlohmann::json data;
    if (std::string why = outsideData(file); !why.empty()) {
      errors.push_back(std::move(why));
      continue;
    }
    // Reads the file directly instead of through templateData(), so the check sees what is on disk
    // now and leaves the template cache untouched.
    if (!readJsonFile(file, data, errors)) continue;
    // A throwaway scene for each template, with -1 because it has no place in the build list.
    Scene& scene = runtime_.newScene("(template check)", -1);
    SceneBuilder b(runtime_, file.string(), errors, dataDir_ / "parts");
    SceneObject* root = b.object(data, &scene, nullptr, "", name);
    b.resolve();
    if (root) runtime_.discardStaged(*root);
    runtime_.unloadScene(scene);
  }
  return errors;
}

}  // namespace eng
