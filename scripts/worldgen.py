#!/usr/bin/env python3
"""Writes the graybox scenes of the world: data/scenes/*.json except Menu.json (written by hand).

The output is committed data; edit this script and run it again (`scripts/worldgen.py`) rather than
editing the generated scene files. It also creates the empty fragment files of the places that other
parts of the game fill (data/parts/<Scene>/<Place>.json) when they do not exist yet; it never
overwrites a fragment. docs/story-route.md lists the places.

The world is one frame of coordinates shared by "City" and "Startgame": the home at the origin (floor
top at y = -1.27), the downtown block grid at x 1000..1240, z 540..1100 (street level y = 20), the
harbour south of it (y = 17.62) reached by a ramp, the lake of the rescue east of the park, and a road
from the home up to downtown.

"""
import json
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DATA = os.path.join(ROOT, "data")

STREET_Y = 20.0
HARBOUR_Y = 17.62
HOME_Y = -1.27
KERB = 0.15
WATER_Y = 19.6

# Points where the story puts the player or a character on the ground; no building may stand there.
KEEP_CLEAR = [
    (1112.75, 564.44), (1101.496, 592.713), (1051.777, 446.9494), (1202.94, 1068.27), (1218.606, 1079.028),
    # the spots: the pub's door, pizza, sport, police station, helicopter pad, store, race start, fairground
    (1030, 705), (1060, 1110), (1040, 1000), (1030, 900), (1090, 1020), (1150, 960), (1120, 1080), (1180, 860),
    # the pizza's scooter; Diana and the errand's three pick-ups
    (1210, 1056), (1110, 600), (1150, 640), (1170, 700), (1200, 760),
]


def r3(v):
    return [round(float(x), 4) for x in v]


def box(name, center, size, rotation=None, tag=None, layer=None, trigger=False, extra=None, static=True, model=None,
        material=None):
    """A box collider; `model` names the window's generated look for it (stretched over the box),
    with `material` giving its colour."""
    o = {"name": name, "position": r3(center)}
    if rotation:
        o["rotation"] = r3(rotation)
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    comps = [{"type": "BoxCollider", "size": r3(size)}]
    if trigger:
        comps[0]["isTrigger"] = True
    comps += extra or []
    if model:
        look = {"type": "MeshRenderer", "model": model}
        if material:
            look["materials"] = [material]
        comps.append(look)
    o["components"] = comps
    return o


def slab(name, x0, x1, z0, z1, top, thickness=1.0, **kw):
    return box(name, ((x0 + x1) / 2, top - thickness / 2, (z0 + z1) / 2), (x1 - x0, thickness, z1 - z0), **kw)


def ramp(name, a, b, width, thickness=1.0, model="Road"):
    """A road from point a to point b (x, top y, z), as one tilted box."""
    dx, dy, dz = b[0] - a[0], b[1] - a[1], b[2] - a[2]
    flat = math.hypot(dx, dz)
    length = math.hypot(flat, dy)
    yaw = math.degrees(math.atan2(dx, dz))  # about y: +z turns towards +x
    pitch = -math.degrees(math.atan2(dy, flat))  # about x: a rising road tilts its +z end up
    # The box's top face runs through a and b: its centre sits half a thickness below the line.
    nx = math.sin(math.radians(yaw)) * math.sin(math.radians(-pitch))
    ny = math.cos(math.radians(-pitch))
    nz = math.cos(math.radians(yaw)) * math.sin(math.radians(-pitch))
    c = ((a[0] + b[0]) / 2 + nx * thickness / 2, (a[1] + b[1]) / 2 - ny * thickness / 2, (a[2] + b[2]) / 2 + nz * thickness / 2)
    return box(name, c, (width, thickness, length), rotation=(pitch, yaw, 0), model=model)


def place(name, include, active=True, position=None):
    o = {"name": name, "include": include}
    if not active:
        o["active"] = False
    if position:
        o["position"] = r3(position)
    return o


def group(name, children, position=None, active=True):
    o = {"name": name, "children": children}
    if position:
        o["position"] = r3(position)
    if not active:
        o["active"] = False
    return o


# ---------------------------------------------------------------------------------------------------
# What every scene carries

def orbit_rig(x_axis="Mouse X", turn_pad=None):
    """The touch orbit camera's parts on the main camera: the rig, off until the hand-over switches the
    chase camera on (which then hands it the placement), and its touch axes; `turn_pad` turns it from
    an on-screen pad instead of a drag."""
    parts = [{"type": "OrbitCameraRig", "enabled": False, "target": "Player", "distance": 5, "height": 1.5,
              "xAxisName": x_axis, "yAxisName": "Mouse Y", "xSpeed": 1, "ySpeed": 1, "pitch": 15,
              "minPitch": -20, "maxPitch": 60},
             {"type": "OrbitTouchAxes", "TouchSensitivity_x": 10, "TouchSensitivity_y": 10}]
    if turn_pad:
        parts.append({"type": "OrbitTouchTurn", "touchpad": turn_pad, "freeLook": "Main Camera", "speed": 120})
    return parts


def main_camera(position, rotation=(10, 0, 0), controller="PlayerCamera", target=None, orbit=None):
    follow = {"type": "FollowCamera", "enabled": False}
    if target:
        follow["target"] = target
    if orbit:
        # In a car: far enough back and looking over its roof that the road ahead shows, not the car.
        follow.update({"targetOffset": [0, 1.2, 0], "distance": 8.5, "height": 3.2, "orbit": "Main Camera"})
    return {"name": "Main Camera", "tag": "MainCamera", "position": r3(position), "rotation": r3(rotation),
            "components": [{"type": "Camera", "farClipPlane": 450}, follow,
                           {"type": "Animator", "controller": controller}, {"type": "VintageFilter"},
                           {"type": "Vignette", "enabled": False}, {"type": "Disable"}, {"type": "ExampleClass"},
                           *(orbit or [])]}


def common(camera_position, camera_rotation=(10, 0, 0), first_run=None, camera_controller="PlayerCamera",
           follow=None, orbit=None, sun=(50, -30, 0)):
    """Camera with the quality tiers, the sun, the traffic kit's controller, the single ad instances and
    the first-run check. The ad objects are single instances: a copy that a later scene brings destroys
    itself, so a scene opened on its own (tools, tests) has them too."""
    return [
        main_camera(camera_position, camera_rotation, camera_controller, follow, orbit),
        {"name": "Directional Light", "rotation": list(sun), "components": [{"type": "Light", "shadows": 2}]},
        {"name": "Traffic", "tag": "AIContoller", "components": [{"type": "TrafficController"}]},
        {"name": "Ads", "components": [{"type": "AdsMediator"}, {"type": "SaveSystem"}]},
        first_run_check(*(first_run or ("Game Flow/Before Rescue", "Game Flow/After Rescue"))),
    ]


def first_run_check(before, after):
    """`FirstTime` hides `before` and shows `after` once the rescue is done; where a scene has nothing
    to switch, two empty markers stand in."""
    own = before.startswith("Game Flow/")
    return {"name": "Game Flow", "components": [{"type": "FirstTime", "obj0": before, "obj1": after}],
            "children": [{"name": "Before Rescue"}, {"name": "After Rescue", "active": False}] if own else []}


# The interface is laid out on the 1280 x 720 reference screen by anchors, so it holds on 16:9, 19.5:9
# and 4:3 windows: pause top left, money top right, the objective top centre, the joystick bottom left,
# the actions bottom right and the modal panels centred. Buttons are at least 88 reference pixels high.
MARGIN = 24
BUTTON_H = 96
PANEL_COLOUR = [0.06, 0.08, 0.12, 0.86]


def rect(anchor, offset, size, pivot=None, **extra):
    r = {"type": "UiRect", "anchor": list(anchor), "offset": list(offset), "size": list(size),
         "pivot": list(pivot if pivot is not None else anchor)}
    r.update(extra)
    return r


def centred(offset, size, **extra):
    """A place on a centred panel, `offset` from the screen's centre."""
    return rect((0.5, 0.5), offset, size, (0.5, 0.5), **extra)


def ui_button(name, bindings, label, place, active=True, keys=None):
    b = {"type": "Button", "onClick": bindings}
    if keys:
        b["keys"] = keys
    o = {"name": name, "components": [b, place],
         "children": [{"name": "Text", "components": [{"type": "Text", "text": label}]}]}
    if not active:
        o["active"] = False
    return o


def ui_text(name, value, place, active=True, color=None):
    t = {"type": "Text", "text": value}
    if color:
        t["color"] = color
    o = {"name": name, "components": [t, place]}
    if not active:
        o["active"] = False
    return o


def bind(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def panel_backdrop(size):
    """The dark card behind a centred panel's controls."""
    return {"name": "Backdrop", "components": [{"type": "Image", "color": PANEL_COLOUR}, centred((0, 0), size)]}


def jump_button(path):
    """Under the right thumb: a tap is a press of the "Jump" input button."""
    o = ui_button("Jump", [bind(path, "InputButton", "Press")], "Jump", rect((1, 1), (-MARGIN, -MARGIN), (260, BUTTON_H)))
    o["components"].insert(1, {"type": "InputButton", "button": "Jump"})
    return o


# The two columns of a centred panel and its rows, from the screen's centre.
PANEL_COLUMNS = (-210, 210)
PANEL_ROWS = (-120, -10, 100, 210)


def hud(places=(), pause_places=(), extras=(), jump=True, get_in=None):
    """The in-game interface: money, the on-foot controls, the countdown and dialogue slots, pause; the
    pause panel (time stands still while it is up) and, from it, the extras panel with the camera and
    showcase toggles that are no part of play. The menu buttons are bound to `But` on "Controls". `get_in`
    binds "Get In" to that `CarEntry` (it then gets a player in and out of a car)."""
    col_l, col_r = PANEL_COLUMNS
    canvas = {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        # Clear of the advertisement banner across the top's middle.
        {"name": "Coin Icon", "components": [{"type": "Image", "color": [1.0, 0.8, 0.15, 1.0], "shape": "coin"},
                                             rect((1, 0), (-182, 34), (52, 52))]},
        ui_text("Money", "1000", rect((1, 0), (-MARGIN, 28), (150, 64), fontSize=40), color=[1.0, 0.85, 0.2, 1.0]),
        {"name": "Countdown", "active": False, "components": [{"type": "Text", "text": "0"}, rect((0.5, 0), (8, 150), (140, 56), (0, 0), fontSize=44)],
         "children": [ui_text("Label", "Time left", rect((0.5, 0), (-8, 156), (200, 44), (1, 0), fontSize=30))]},
        {"name": "Dialogue", "active": False, "children": [
            ui_text("Text", "", rect((0.5, 1), (0, -150), (760, 44)))]},
        # A paused game stands still; Continue restores the pace.
        ui_button("Pause", [bind("Controls", "PanelSwitch", "Show"), bind("Controls", "TimeScaleControl", "SetTimeScale", 0)],
                  "Pause", rect((0, 0), (MARGIN, MARGIN), (150, 88)), keys=["Escape", "GamepadStart"]),
        {"name": "Vehicle Buttons", "children": [
            # The on-foot joystick; the boarding scripts hide this group with the on-foot buttons.
            {"name": "Joystick", "components": [{"type": "Touchpad", "feedsAxes": True}, rect((0, 1), (40, -40), (240, 240))]},
            *([jump_button("Canvas/Vehicle Buttons/Jump")] if jump else []),
            # The walker's Jump goes while the body is hidden (in a car); the joystick stays to drive.
            *([{"name": "Jump Follows Body", "components": [
                {"type": "ShowWhileActive", "source": "Player", "targets": ["Canvas/Vehicle Buttons/Jump"]}]}] if jump else []),
            ui_button("Get In", [bind(get_in, "CarEntry", "EnterExit")] if get_in else [], "Get in", rect((1, 1), (-MARGIN, -136), (200, BUTTON_H)), active=False,
                      keys=["E", "GamepadY"]),
            ui_button("Get Out", [], "Get out", rect((1, 1), (-MARGIN, -136), (200, BUTTON_H)), active=False)]},
        *places,
    ]}
    pause = {"name": "Pause Canvas", "active": False, "components": [{"type": "Canvas"}, centred((0, 0), (900, 580), modal=True)], "children": [
        panel_backdrop((900, 580)),
        ui_text("Title", "Paused", centred((0, -230), (400, 56))),
        ui_button("Continue", [bind("Controls", "But", "Continue")], "Continue", centred((col_l, PANEL_ROWS[0]), (380, BUTTON_H)),
                  keys=["Escape", "GamepadB", "GamepadStart"]),
        # The reload keeps the clock as it finds it: a restart from the pause panel starts at the menus' pace.
        ui_button("Restart", [bind("Controls", "But", "rlod1"), bind("Controls", "TimeScaleControl", "SetTimeScale", 1.4)],
                  "Restart", centred((col_l, PANEL_ROWS[1]), (380, BUTTON_H))),
        ui_button("Menu", [bind("Controls", "But", "MENU")], "Menu", centred((col_l, PANEL_ROWS[2]), (380, BUTTON_H))),
        ui_button("Exit", [bind("Controls", "But", "exitGame")], "Exit", centred((col_l, PANEL_ROWS[3]), (380, BUTTON_H))),
        ui_button("Extras", [bind("Extras Canvas", "PanelSwitch", "Show"), bind("Controls", "PanelSwitch", "Hide")],
                  "Extras", centred((col_r, PANEL_ROWS[0]), (380, BUTTON_H))),
        ui_button("Controls", [bind("Controls", "ControlsHelp", "Show")], "Controls", centred((col_r, PANEL_ROWS[2]), (380, BUTTON_H))),
        *pause_places,
    ]}
    # Three columns of toggles that are no part of play; the scene's own (music, effects) in the middle
    # and right columns.
    extras_canvas = {"name": "Extras Canvas", "active": False,
                     "components": [{"type": "Canvas"}, centred((0, 0), (1060, 620), modal=True), {"type": "PanelSwitch", "target": "Extras Canvas"}],
                     "children": [
        panel_backdrop((1060, 620)),
        ui_text("Title", "Extras", centred((0, -250), (400, 56))),
        *[ui_button(name, [bind("Controls", "But", op)], name, centred((-330, y), (300, BUTTON_H)))
          for (name, op), y in zip((("Cam Up", "CamButtonUp"), ("Cam Down", "CamButtonUp2"), ("Brake", "CamBrake"),
                                    ("Release", "CamBrake2")), EXTRAS_ROWS)],
        ui_button("Back", [bind("Extras Canvas", "PanelSwitch", "Hide"), bind("Controls", "PanelSwitch", "Show")],
                  "Back", centred((0, EXTRAS_ROWS[3]), (300, BUTTON_H)), keys=["Escape", "GamepadB"]),
        *extras,
    ]}
    help_canvas = {"name": "Controls Help", "active": False,
                   "components": [{"type": "Canvas"}, centred((0, 0), (1000, 580), modal=True)], "children": [
        panel_backdrop((1000, 580)),
        ui_text("Title", "Controls", centred((0, -230), (400, 56))),
        ui_text("Text", CONTROLS_HELP, centred((0, -10), (920, 330), fontSize=25)),
        ui_button("Close", [bind("Controls", "ControlsHelp", "Hide")], "Close", centred((0, 215), (300, BUTTON_H)), keys=["Escape"]),
    ]}
    controls = {"name": "Controls", "components": [
        {"type": "But", "menuCanvas": "Pause Canvas", "Canvas": "Canvas"},
        {"type": "Animator", "controller": "CameraRig"},
        {"type": "Vignette", "enabled": False},
        {"type": "PanelSwitch", "target": "Pause Canvas"},
        {"type": "TimeScaleControl"},
        {"type": "ControlsHelp", "panel": "Controls Help"}]}
    return [canvas, pause, extras_canvas, help_canvas, controls]


EXTRAS_ROWS = (-150, -40, 70, 180)

CONTROLS_HELP = "\n".join([
    "Walk: joystick, arrows or W A S D, a controller's left stick",
    "Jump: the Jump button, Space, or A",
    "Get in or out, board or leave: its button, E, or Y",
    "Pause: the Pause button, Escape, or Start",
    "Buttons: tap, or pick with Tab or the arrows, then Return",
    "Look around: drag the screen or move the mouse",
])


# ---------------------------------------------------------------------------------------------------
# The world's ground

GRID_X0, GRID_Z0 = 1000.0, 540.0   # south-west corner of downtown
CELL, STREET = 60.0, 12.0           # a block and the street beside it
COLS, ROWS = 4, 10                  # x 1000..1240, z 540..1140
AIRSTRIP = (1270.0, 1300.0, 560.0, 1100.0)  # x0, x1, z0, z1: east of downtown, take-off northwards
LAKE = (1114.0, 1174.0, 546.0, 594.0)  # x0, x1, z0, z1 of the rescue lake: block 2-0 and the avenue beside it
PARK_CELL = (1, 0)                     # the block west of the lake is a park: no building
# From the garden's east edge (x, top y, z) to the harbour road's north end, where its top is level.
EXPRESS_ROAD = ((30.0, HOME_Y, -16.0), (984.0, STREET_Y, 528.0))
# Where the start car stands (x, y, z) and its heading (degrees about y): 12 m before the express
# road, on its line, 10 m from the front door.
_EXPRESS_DIR = (EXPRESS_ROAD[1][0] - EXPRESS_ROAD[0][0], EXPRESS_ROAD[1][2] - EXPRESS_ROAD[0][2])
_EXPRESS_LEN = math.hypot(*_EXPRESS_DIR)
START_CAR = ((EXPRESS_ROAD[0][0] - 12 * _EXPRESS_DIR[0] / _EXPRESS_LEN, HOME_Y,
              EXPRESS_ROAD[0][2] - 12 * _EXPRESS_DIR[1] / _EXPRESS_LEN),
             math.degrees(math.atan2(*_EXPRESS_DIR)))


FACADES = ["Facade Sand", "Facade Brick", "Facade Concrete", "Facade Blue", "Facade Cream"]  # data/assets/looks.json


def clear_of(x0, x1, z0, z1, margin=3.0):
    return all(not (x0 - margin < px < x1 + margin and z0 - margin < pz < z1 + margin) for px, pz in KEEP_CLEAR)


def overlaps_lake(x0, x1, z0, z1):
    return x0 < LAKE[1] and x1 > LAKE[0] and z0 < LAKE[3] and z1 > LAKE[2]


def downtown():
    streets, blocks, buildings, coins = [], [], [], []
    h = STREET / 2
    # Streets: a crossing at every grid point and a piece of road between neighbouring crossings,
    # at street level; pieces under the lake are left out.
    for i in range(COLS + 1):
        for j in range(ROWS + 1):
            x, z = GRID_X0 + i * CELL, GRID_Z0 + j * CELL
            streets.append(slab(f"Crossing {i}-{j}", x - h, x + h, z - h, z + h, STREET_Y, model="Road"))
            if j < ROWS and not overlaps_lake(x - h, x + h, z + h, z + CELL - h):
                streets.append(slab(f"Avenue {i}-{j}", x - h, x + h, z + h, z + CELL - h, STREET_Y, model="Road"))
            if i < COLS and not overlaps_lake(x + h, x + CELL - h, z - h, z + h):
                streets.append(slab(f"Street {j}-{i}", x + h, x + CELL - h, z - h, z + h, STREET_Y, model="Road"))
    # Blocks: a pavement raised by a kerb, a building on it unless a story point is there.
    for i in range(COLS):
        for j in range(ROWS):
            x0, z0 = GRID_X0 + i * CELL + h, GRID_Z0 + j * CELL + h
            x1, z1 = x0 + CELL - STREET, z0 + CELL - STREET
            name = f"Block {i}-{j}"
            if overlaps_lake(x0, x1, z0, z1):
                continue
            if (i, j) == PARK_CELL:
                # The park on the lake's west bank, level with the street.
                blocks.append(slab(name + " Park", x0, x1, z0, z1, STREET_Y, model="Park"))
                continue
            blocks.append(slab(name, x0, x1, z0, z1, STREET_Y + KERB, model="Pavement"))
            bx0, bx1, bz0, bz1 = x0 + 6, x1 - 6, z0 + 6, z1 - 6
            if clear_of(bx0, bx1, bz0, bz1):
                height = 12 + ((i * 7 + j * 13) % 5) * 6
                buildings.append(box(f"Building {i}-{j}", ((bx0 + bx1) / 2, STREET_Y + KERB + height / 2, (bz0 + bz1) / 2),
                                     (bx1 - bx0, height, bz1 - bz0), model="Building",
                                     material=FACADES[(i * 3 + j * 5) % len(FACADES)]))
    # Coin points along the avenues, one per block, on the street's crown.
    for i in range(1, COLS):
        for j in range(ROWS):
            x, z = GRID_X0 + i * CELL, GRID_Z0 + j * CELL + CELL / 2
            if not overlaps_lake(x - 1, x + 1, z - 1, z + 1):
                coins.append((x, STREET_Y + 0.8, z))
    return streets, blocks, buildings, coins


def lake():
    x0, x1, z0, z1 = LAKE
    bed = 16.0
    depth = STREET_Y - 1 - bed  # the street slabs around are 1 m thick
    mid_y = bed + depth / 2
    return group("Lake", [
        slab("Lake Bed", x0, x1, z0, z1, bed, model="Lawn"),
        box("Bank West", (x0 - 0.5, mid_y, (z0 + z1) / 2), (1, depth, z1 - z0)),
        box("Bank East", (x1 + 0.5, mid_y, (z0 + z1) / 2), (1, depth, z1 - z0)),
        box("Bank South", ((x0 + x1) / 2, mid_y, z0 - 0.5), (x1 - x0, depth, 1)),
        box("Bank North", ((x0 + x1) / 2, mid_y, z1 + 0.5), (x1 - x0, depth, 1)),
        # The water: its surface 0.4 m below the banks.
        box("Water", ((x0 + x1) / 2, (bed + WATER_Y) / 2, (z0 + z1) / 2), (x1 - x0, WATER_Y - bed, z1 - z0), trigger=True,
            extra=[{"type": "WaterVolume", "surfaceHeight": (WATER_Y - bed) / 2}]),
        # Steps out of the water on the west bank, where the rescued girl is brought ashore.
        ramp("Slipway", (x0 + 14, bed + 0.5, 575.0), (x0, STREET_Y, 575.0), 6),
    ])


def harbour():
    return group("Harbour", [
        slab("Quay", 1000, 1240, 420, 470, HARBOUR_Y, model="Pavement"),
        ramp("Harbour Ramp", (1100, HARBOUR_Y, 470), (1100, STREET_Y, GRID_Z0 - STREET / 2), 14),
        box("Harbour Water", (1120, 15.0, 400), (240, 4, 40), trigger=True,
            extra=[{"type": "WaterVolume", "surfaceHeight": 1.5}]),
    ])


def home(name="Home", interior=None):
    """The family home at the origin: a floor, outer walls with a door, and its rooms."""
    y = HOME_Y
    wall_h = 3.0
    children = [
        slab("Floor", -12, 12, -10, 10, y, thickness=0.5),
        slab("Garden", -30, 30, -30, -10, y, thickness=0.5, model="Lawn"),
        box("Wall North", (0, y + wall_h / 2, 10.1), (24, wall_h, 0.2)),
        box("Wall West", (-12.1, y + wall_h / 2, 0), (0.2, wall_h, 20)),
        box("Wall East", (12.1, y + wall_h / 2, 0), (0.2, wall_h, 20)),
        box("Wall South West", (-7.5, y + wall_h / 2, -10.1), (9, wall_h, 0.2)),
        box("Wall South East", (7.5, y + wall_h / 2, -10.1), (9, wall_h, 0.2)),
        group("Rooms", [
            group("Living Room", [box("Sofa", (-0.42, y + 0.2, -3.6), (2.2, 0.4, 0.9))]),
            group("Bedroom", [box("Wall", (-6, y + wall_h / 2, 3), (12, wall_h, 0.2)), box("Bed", (-8, y + 0.25, 6), (2, 0.5, 2.2)),
                              group("Door", [], position=(-3, y, 3))]),
            group("Kitchen", [box("Wall", (6, y + wall_h / 2, 3), (12, wall_h, 0.2)), group("Door", [], position=(3, y, 3))]),
            group("Front Door", [], position=(0, y, -10.1)),
        ]),
    ]
    if interior:
        children.append(interior)
    return group(name, children)


def road_to_downtown():
    # From the garden gate up to the west end of downtown's first street.
    return group("Road", [
        ramp("Hill Road", (0, HOME_Y, -30), (0, STREET_Y, -330), 10),
        # The short way: from the garden's east edge straight up to the harbour road's north end, flush
        # with it, for the car by the start (START_CAR); in pieces of about 100 m, each drawn while near.
        *express_road(),
        slab("Ring Road", -5, 5, -600, -330, STREET_Y, model="Road"),
        slab("Coast Road", -5, GRID_X0 - STREET / 2, -600, -590, STREET_Y, model="Road"),
        slab("Harbour Road", GRID_X0 - 16, GRID_X0 - STREET / 2, -600, GRID_Z0, STREET_Y, model="Road"),
    ])


def express_road(pieces=11):
    a, b = EXPRESS_ROAD
    at = lambda t: tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
    return [ramp(f"Express Road {k}", at(k / pieces), at((k + 1) / pieces), 10) for k in range(pieces)]


def start_car():
    """A car in the garden facing the express road, for a new player after the opening (the nearest
    other car is downtown); with it Diana by the lake is about half a minute away. "Get In" on the
    interface shows while the player stands by it and gets the player in and out."""
    return [
        {"name": "Start Car", "tag": "Vehicle", "position": r3(START_CAR[0]), "rotation": r3((0, START_CAR[1], 0)),
         "components": [
             {"type": "Rigidbody", "mass": 1200},
             {"type": "BoxCollider", "size": [2, 1.4, 4.5], "center": [0, 0.7, 0]},
             {"type": "Vehicle", "status": 1},
             {"type": "CarDrive", "maxSpeed": 45, "acceleration": 12, "engineSound": "Vehicles/Start Car"},
             # Driven off the express road's edge into the void: back where it last stood.
             {"type": "FallCatch", "floor": -40},
             {"type": "AudioSource", "clip": "Car Engine", "loop": True, "spatialBlend": 1, "minDistance": 4,
              "maxDistance": 120}],
         # Its paint: red, to be seen from the front door across the lawn (unpainted it was near black).
         "children": [{"name": "Paint", "components": [{"type": "MeshRenderer", "materials": ["CarPaintRed"]}]}]},
        {"name": "Start Car Entry", "components": [
            {"type": "CarEntry", "carTags": ["Vehicle"], "body": "Player", "radius": 8, "followCamera": "Main Camera"},
            {"type": "ReachPrompt", "entry": "Vehicles/Start Car Entry", "car": "Vehicles/Start Car",
             "targets": ["Canvas/Vehicle Buttons/Get In"], "label": "Canvas/Vehicle Buttons/Get In/Text"}]},
    ]


def spots():
    """Named spots of the city: where the story's places and the vehicles stand."""
    def spot(name, x, z, y=STREET_Y + KERB, size=(20, 0.3, 20), extra=None, model="Pavement"):
        o = slab(name, x - size[0] / 2, x + size[0] / 2, z - size[2] / 2, z + size[2] / 2, y + size[1], thickness=size[1],
                 model=model)
        if extra:
            o["children"] = extra
        return o
    return group("Spots", [
        spot("Pub", 1030, 720, extra=[{"name": "Door", "position": [0, 0.4, -10]}]),
        # The pizza shop's counter on the avenue and the sports ground on its block: flush with the
        # ground, so they mark the place without a step.
        spot("Pizza", 1060, 1110, y=STREET_Y - 0.3),
        spot("Sport", 1040, 1000, y=STREET_Y + KERB - 0.3, model="Lawn"),
        spot("Police Station", 1030, 900),
        spot("Helicopter Pad", 1090, 1020),
        spot("Store", 1150, 960, extra=[{"name": "Car Spot", "position": [7, 0.5, 0]}]),
        spot("Race Start", 1120, 1080, y=STREET_Y - 0.3, model="Road"),  # flush with the crossing: cars drive over it
        slab("Airstrip", *AIRSTRIP, STREET_Y, model="Road"),
        spot("Fairground", 1180, 860, size=(40, 0.3, 40)),
    ])


def race_course():
    """The race's road, in the city only (where the race is): the start grid under the place where the
    race set-up puts the race car (982.83, 20.804, 925.28), facing south, then a road 24-30 m wide: a lane
    beside the first avenue south to the first street, a lane along the south side of the first street
    east (broken where the harbour ramp comes up), and a lane beside the last avenue north to the finish.
    The checkpoints span the whole width."""
    south0, south1 = GRID_Z0 - STREET / 2 - 12.0, GRID_Z0 - STREET / 2
    east0, east1 = GRID_X0 + COLS * CELL + STREET / 2, GRID_X0 + COLS * CELL + STREET / 2 + 18.0
    return group("Race Course", [
        slab("Start Grid", 976.83, 1000.83, 875.28, 935.28, STREET_Y, model="Road"),
        slab("West Lane", 976.0, GRID_X0 - STREET / 2, south1, 875.28, STREET_Y, model="Road"),
        slab("South Lane West", 976.0, 1093.0, south0, south1, STREET_Y, model="Road"),
        slab("South Lane East", 1107.0, east1, south0, south1, STREET_Y, model="Road"),
        slab("East Lane", east0, east1, south1, GRID_Z0 + ROWS * CELL + STREET / 2, STREET_Y, model="Road"),
        # Grass beside the lanes' outer edges, so a car that runs wide stays in the city instead of
        # dropping off the world's edge (the horizon's ground is only a picture).
        slab("West Verge", 940.0, 976.0, GRID_Z0, 935.28, STREET_Y, model="Lawn"),
        slab("East Verge", east1, AIRSTRIP[0], south1, GRID_Z0 + ROWS * CELL + STREET / 2, STREET_Y, model="Lawn"),
        # Down to the quay's edge, either side of the harbour ramp (the express road comes in west of it).
        slab("South Verge West", 990.0, 1093.0, 470.0, south0, STREET_Y, model="Lawn"),
        slab("South Verge East", 1107.0, east1, 470.0, south0, STREET_Y, model="Lawn"),
    ])


def coin_points(coins):
    out = []
    for n, (x, y, z) in enumerate(coins):
        out.append({"name": f"Coin {n}", "position": r3((x, y, z)), "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.5, 2, 1.5]},
            {"type": "Point", "trigerNumber": 4, "moneyText": "Canvas/Money"}]})
    return group("Coins", out)


def traffic_routes():
    # Loops around the downtown blocks, one way each; the traffic kit drives its cars along them.
    def loop(name, x0, z0, x1, z1):
        pts = [(x0, z0), (x1, z0), (x1, z1), (x0, z1)]
        return group(name, [{"name": f"Point {k}", "position": r3((x, STREET_Y + 0.1, z))} for k, (x, z) in enumerate(pts)])
    return group("Traffic Routes", [
        loop("Route 0", GRID_X0 + 3, GRID_Z0 + 3, GRID_X0 + 2 * CELL - 3, GRID_Z0 + 4 * CELL - 3),
        loop("Route 1", GRID_X0 + 2 * CELL + 3, GRID_Z0 + 4 * CELL + 3, GRID_X0 + 4 * CELL - 3, GRID_Z0 + 9 * CELL - 3),
    ])


def waypoints():
    # The marker HUD's targets, by index; the missions show and hide them. Each marks what the mission
    # chain sends the player to while that marker is shown: 0 Diana, 1-3 the errand's pick-ups, 4 the
    # drop-off (exactly where the errand's last pick-up points the arrow), 6 the pizza scooter, 7 the
    # delivery, 8 the pizza shop, 9 the sports ground, 15 Diana after the errand, 16 the race start.
    pos = [(1110, 600), (1150, 640), (1170, 700), (1200, 760), (1202.94, 1068.27, 22.12), (1200, 900), (1210, 1056),
           (1100, 1070), (1060, 1110), (1040, 1000), (1030, 880), (1040, 760), (1060, 640), (1090, 600), (1150, 780),
           (1205, 1068), (1120, 1080)]
    # What each marker leads to, named for the waypoint arrow by the marker's one child.
    goals = {0: "Diana", 1: "Pick-up", 2: "Pick-up", 3: "Pick-up", 4: "Drop-off", 6: "Pizza scooter", 7: "Delivery",
             8: "Pizza shop", 9: "Sports ground", 15: "Diana", 16: "Race start"}
    markers = []
    for k, p in enumerate(pos):
        m = {"name": f"Marker {k}", "position": r3((p[0], p[2] if len(p) > 2 else STREET_Y + 2, p[1]))}
        if k in goals:
            m["children"] = [{"name": goals[k]}]
        markers.append(m)
    return group("Waypoints", markers)


def marker_hud(count):
    return {"name": "Marker HUD", "components": [
        {"type": "MarkerHud", "markers": [{"target": f"World/Waypoints/Marker {k}", "hidden": True} for k in range(count)]}]}


def player(position, rotation=(0, 0, 0), kinematic=False, controls=None):
    """The player on foot; `kinematic` until a story hands it to physics (the opening's hand-over);
    with `controls`, the keys move him only while those on-screen controls are shown."""
    return {"name": "Player", "tag": "dambul", "position": r3(position), "rotation": r3(rotation), "components": [
        # Upright whatever it bumps into (a kerb, a car): the controller turns it about y itself.
        {"type": "Rigidbody", "isKinematic": kinematic, "constraints": 112},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
        # Footsteps heard from where he walks, two and a half a second at a walk.
        {"type": "AudioSource", "spatialBlend": 1, "minDistance": 3, "maxDistance": 40},
        {"type": "CharacterFootsteps", "m_FootstepSounds": ["Footstep 1", "Footstep 2"], "footsSoundActive": True,
         "m_StepInterval": 0.4},
        {"type": "ThirdPersonUserControl", **({"controls": controls} if controls else {})},
        # Walked off the edge of the land (the home's garden ends in the void): back where he stood.
        {"type": "FallCatch", "floor": -40},
        {"type": "Animator", "controller": "Player"}]}


def world(extra_groups=()):
    streets, blocks, buildings, coins = downtown()
    return group("World", [
        group("Streets", streets), group("Blocks", blocks), group("Buildings", buildings),
        lake(), harbour(), home(), road_to_downtown(), spots(), coin_points(coins), traffic_routes(), waypoints(),
        *extra_groups,
    ])


# ---------------------------------------------------------------------------------------------------
# The scenes

def city():
    return {"objects": [
        # The camera's opening shot plays from the scene start; the hand-over stops it.
        *common((7.75, 1.5, -9.0), camera_controller="OpeningCamera", follow="Player", orbit=orbit_rig()),
        world([race_course()]),
        # Facing the front door (the garden, the start car and the way to Diana lie beyond it).
        player((7.750151, -1.2658, -4.08358), (0, -128, 0), kinematic=True),
        group("Story", [
            place("Opening", "City/Opening"),
            place("Missions", "City/Missions"),
            place("Characters", "City/Characters"),
            # The vehicle store and the rewarded-ad button.
            place("Store", "City/Store"),
            # The pub door: route code 4, then the loading router opens "Pub".
            box("Pub Door", (1030, STREET_Y + 1.5, 709), (4, 3, 1), trigger=True,
                extra=[{"type": "lvl2", "tuft": "Player", "level": "Loading", "lvl": True}]),
            # The air over the airstrip's far end: an aircraft flying over it (or the free-fly body)
            # brings "North Hill" into the city. The aircraft are named, not tagged: boarding the
            # helicopter takes "Player" off the aeroplane. Walkers and cars do not count.
            box("North Hill Approach", ((AIRSTRIP[0] + AIRSTRIP[1]) / 2, STREET_Y + 100, 1080), (60, 200, 160),
                trigger=True, extra=[{"type": "AdditiveLoad", "level": "North Hill", "riders": [
                    "Vehicles/Aeroplane/Aeroplane", "Vehicles/Helicopter/Helicopter",
                    "Vehicles/Flying Car/Flying Car"]}]),
        ]),
        group("Vehicles", [
            place("Helicopter", "City/Helicopter"), place("Aeroplane", "City/Aeroplane"),
            place("Flying Car", "City/FlyingCar"), place("Police", "City/Police"), place("Props", "City/Props"),
            *start_car(),
        ]),
        place("Camera Rig", "City/Camera"),
        group("Ambience", [place("Day Night", "City/DayNight"), place("Ambience", "City/Ambience")]),
        place("Fairground", "City/Rides", position=(1180, STREET_Y + KERB + 0.3, 860)),
        *hud([place("Opening", "City/OpeningHud"), place("Missions", "City/MissionsHud"),
              place("Vehicles", "City/VehiclesHud"), place("Store", "City/StoreHud")],
             pause_places=[place("Free Fly", "City/FreeFlyButtonHud")],
             extras=[place("Showcase", "City/ExtrasHud")], jump=False, get_in="Vehicles/Start Car Entry"),
        place("Free Fly HUD", "City/FreeFlyHud"),
        marker_hud(17),
    ]}


def startgame():
    return {"objects": [
        # The camera looks over the player's shoulder at the lake, where the girl falls in.
        *common((1104, 22.6, 557.5), (7, 80, 0), first_run=("Story/Rescue", "Story/Home Coming"), follow="Player",
                orbit=orbit_rig(x_axis="", turn_pad="Camera Rig/Turn Pad"),
                # The sun over the player's shoulder too: from the lake side he was a dark outline.
                sun=(50, 60, 0)),
        world(),
        # The rescue hides the on-foot controls until its start has played out: the keys wait as well.
        player((1110, STREET_Y, 560), (0, 90, 0), controls="Canvas/Vehicle Buttons"),
        group("Story", [
            # The rescue until it has been played once; after it, the home-coming (the first-run check
            # of this scene switches the two).
            place("Rescue", "Startgame/Rescue"),
            place("Home Coming", "Startgame/HomeComing", active=False),
            place("Home Interior", "Startgame/HomeInterior"),
            place("Characters", "Startgame/Characters"),
        ]),
        place("Camera Rig", "Startgame/Camera"),
        group("Ambience", [place("Day Night", "Startgame/DayNight")]),
        *hud([place("Rescue", "Startgame/RescueHud"), place("Home Coming", "Startgame/HomeComingHud")]),
        marker_hud(17),
    ]}


def pub():
    y = 0.0
    room = group("World", [
        slab("Floor", -10, 10, -8, 8, y, thickness=0.5),
        box("Wall North", (0, 1.5, 8.1), (20, 3, 0.2)), box("Wall West", (-10.1, 1.5, 0), (0.2, 3, 16)),
        box("Wall East", (10.1, 1.5, 0), (0.2, 3, 16)),
        box("Wall South West", (-6, 1.5, -8.1), (8, 3, 0.2)), box("Wall South East", (6, 1.5, -8.1), (8, 3, 0.2)),
        box("Bar", (0, 0.55, 5), (8, 1.1, 1)),
        box("Way Out", (0, 1.5, -8.6), (4, 3, 1), trigger=True,
            extra=[{"type": "lvl2", "tuft": "Player", "level": "City", "lvl": False}]),
    ])
    return {"objects": [
        *common((0, 2.5, -6), follow="Player"),
        room,
        player((0, 0, -4)),
        group("Story", [place("Pub", "Pub/Pub")]),
        group("Ambience", [place("Ambience", "Pub/Ambience")]),
        *hud(extras=[place("Jukebox", "Pub/ExtrasHud")]),
        marker_hud(0),
    ]}


def loading():
    return {"objects": [
        *common((0, 1, -10)),
        {"name": "Router", "components": [{"type": "LoadMianqamic", "Button": "Canvas/Button", "number": 3}]},
        loading_canvas(),
    ]}


def loading_canvas():
    return {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Button", "components": [{"type": "SceneLoader", "scenes": ["City", "Startgame", "Pub"],
                                           "loadingScreen": "Canvas/Loading Screen"}]},
        {"name": "Loading Screen", "active": False, "children": [
            ui_text("Label", "Loading...", rect((0.5, 0.5), (0, 120), (600, 60), fontSize=36))]},
    ]}


def transition(route_code=None, then_op=None, controller=None, normal_pace=False):
    """A short drive between two story scenes. It hands on either through its own loading router
    (`route_code`: the code the story has just written, used when none is saved) or by an animation
    event at the end of the drive that calls an operation of `But` (`then_op`). With `normal_pace` its
    controller's first frame calls `Continue` of `But`: the story step before it leaves the game in slow
    motion, which would otherwise last into the next scene."""
    objects = [*common((0, 2, -8)),
               slab("Road", -5, 5, -50, 50, 0.0, model="Road"),
               {"name": "Car", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider", "size": [2, 1.4, 4.4]},
                                                                      {"type": "MeshRenderer", "model": "Car",
                                                                       "materials": ["CarPaintRed"]}]}]
    if then_op or normal_pace:
        drive = {"name": "Drive", "components": [
            {"type": "But", "menuCanvas": "Canvas", "Canvas": "Canvas"},
            {"type": "Animator", "controller": controller}]}
        if normal_pace:
            drive["components"].append({"type": "Vignette", "enabled": False})  # `Continue` switches it off
        objects.append(drive)
    if route_code is not None:
        objects.append({"name": "Router", "components": [{"type": "LoadMianqamic", "Button": "Canvas/Button", "number": route_code}]})
    objects.append(loading_canvas())
    return {"objects": objects}


def north_hill():
    """A hill beyond the airstrip's far end, with a lookout: a scene added to "City" (its own frame of
    coordinates is the city's), so it brings no player, camera, interface, ads or first-run check of its
    own; one root, so its paths cannot clash with the city's."""
    return {"objects": [
        group("North Hill", [
            slab("Hill Foot", 1220, 1360, 1180, 1340, STREET_Y + 6, thickness=8),
            slab("Hill Top", 1250, 1330, 1220, 1300, STREET_Y + 18, thickness=12),
            place("Lookout", "North Hill/Lookout", position=(1290, STREET_Y + 18, 1260)),
        ]),
    ]}


SCENES = {
    "Loading": loading,
    "City": city,
    "Startgame": startgame,
    "Pub": pub,
    "Depi Tun": lambda: transition(then_op="startGame", controller="Depi Tun Drive"),
    # After the home-coming, whose last step is slow motion.
    "Depi City": lambda: transition(route_code=1, controller="Depi City Drive", normal_pace=True),
    "Depi Start": lambda: transition(route_code=2),
    "North Hill": north_hill,
}


def includes(node, out):
    if isinstance(node, dict):
        if "include" in node:
            out.append(node["include"])
        for v in node.values():
            includes(v, out)
    elif isinstance(node, list):
        for v in node:
            includes(v, out)


def main():
    for name, make in SCENES.items():
        scene = make()
        with open(os.path.join(DATA, "scenes", name + ".json"), "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")
        found = []
        includes(scene, found)
        for frag in found:
            path = os.path.join(DATA, "parts", frag + ".json")
            if not os.path.exists(path):
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write('{"objects": []}\n')
    return 0


if __name__ == "__main__":
    sys.exit(main())
