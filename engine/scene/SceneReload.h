#pragma once
// Live reload for the people who make the game: the open scenes are built again from their files
// on disk (fragments included; the scene-file cache parses only what changed), while the save stays
// as it is and the player, where an object of that path is still there, stays where it stood.
#include <string>
#include <vector>

namespace eng {

class Runtime;

// "" when every open scene was loaded again, otherwise the loader's messages, one per line. A
// scene whose file no longer loads leaves the running scenes as they were. The objects tagged with
// one of `keepTags` (the game's player) keep their place.
std::string reloadScenes(Runtime& runtime, const std::vector<std::string>& keepTags);

}  // namespace eng
