#pragma once
// Every key the game keeps in the settings store. Nothing ever deletes a single key; the only removal
// is FirstTime's data-version reset, which deletes them all.
//
// A presence flag is a string key whose existence is all that readers test; its stored value is
// always the empty string, and an empty value counts as present.

namespace game::keys {

// int, default 0. Written by FirstTime right after a reset (5). Read by FirstTime at scene start:
// 4 or less wipes the store.
inline constexpr const char* GameVersionCode = "game_version_code";

// int, default 0. Written by GameStart1::func11 when leaving the rescue mission (1). Read by
// FirstTime at scene start: exactly 1 hides obj0 and shows obj1.
inline constexpr const char* FirstScene = "FirstScene";

// int, default 0. Written by GameStart when the city opens and the opening never played (1). Read by
// GameStart: anything but 0 skips the opening.
inline constexpr const char* FirstTime = "FirstTime";

// int, default LoadMianqamic::number. The route code. Written by GameStart (1), HudController::NextLevel
// (1), NewMission::LoadHome (2), lvl2 with its lvl flag set (4). Read by LoadMianqamic to pick the
// next scene.
inline constexpr const char* StartSave = "StartSave";

// int, default 1000. The balance. Written by Point::UpdateMoney and StoreSystem::Car0..Car3 after a
// purchase. Read by every Point when it is created.
inline constexpr const char* PlayerMoney = "player_money";

// Presence flag. Written by HudController::NextLevel at the end of the home-coming. Read by
// NewMission at scene start: present unlocks the race.
inline constexpr const char* Race = "Race";

// Presence flag. Written by NewMission (tiv 5, items delivered). Read by NewMission at scene start:
// present restores the state after the errand.
inline constexpr const char* Home = "Home";

// Presence flags, one per vehicle. Written by StoreSystem::Car0..Car3 on a purchase. Read by
// StoreSystem at scene start: present swaps the buy control for the select control.
inline constexpr const char* Car0 = "Car0";
inline constexpr const char* Car1 = "Car1";
inline constexpr const char* Car2 = "Car2";
inline constexpr const char* Car3 = "Car3";
inline constexpr const char* Cars[4] = {Car0, Car1, Car2, Car3};

// Presence flag. Written by MyAd::ad (with the value read at scene start, empty). Read by MyAd at
// scene start: absent starts the highlight.
inline constexpr const char* CityStartt = "CityStartt";

// string, never written, reads "". Read by NewMission at scene start when "Race" or "Home" is present,
// into its class-wide opshisave.
inline constexpr const char* Opshisave = "opshisave";

// string, never written, reads "". Read by StoreSystem at scene start once per present vehicle flag,
// into its class-wide currentXP.
inline constexpr const char* CurrentXP = "currentXP";

}  // namespace game::keys
