"""What the content parts fill in: sheets, property lists, texts, sounds and asset groups, written at the end.

Each part of tools/sample_content/bqcontent/parts adds its data through one Content; later parts may
amend what earlier ones registered (a level adds its commons templates to the settings files), so
nothing is serialised before Content.write.
"""

import os
import re

from . import audio, plist
from .sheets import SpriteSheet
from .strings import StringTable
from .tree import Tree


class SoundTable:
    """"sounds.plist" (sounds by folder, groups, profiles) and the .caf files it names."""

    def __init__(self, tree):
        self._tree = tree
        self.sounds = {}
        self.groups = {}
        self.profiles = {}
        self.files = {}

    def add(self, name, samples, folder, table_folder, rate=audio.RATE, **entry):
        """A sound entry name in the table folder (a tuple of folder names) with its file in Sounds/folder;
        the other keywords are the entry's keys ("loop", "volume", "profile", ...)."""
        if name in self.names():
            raise ValueError("sound %s twice" % name)
        file_name = entry.pop("file", name)
        path = "Sounds/%s/%s.caf" % (folder, file_name)
        if file_name not in self.files:
            self._tree.add(path, audio.caf(samples, rate))
            self.files[file_name] = path
        node = self.sounds
        for part in table_folder:
            node = node.setdefault(part, {})
        node[name] = dict(entry, file=file_name)
        return name

    def add_group(self, name, sounds, **entry):
        if not name.startswith("group_"):
            raise ValueError("groups are played only when their name starts with group_: " + name)
        self.groups[name] = dict(entry, sounds=list(sounds))
        return name

    def entries(self):
        """Every sound entry by name, the folders flattened as the sound engine does."""
        found = {}

        def walk(node):
            for key, value in node.items():
                if "file" in value:
                    found[key] = value
                else:
                    walk(value)
        walk(self.sounds)
        return found

    def names(self):
        return set(self.entries())

    def table(self):
        return {"sounds": self.sounds, "groups": self.groups, "profiles": self.profiles}


# The list whose "level_N" groups the loading scene adds for level N, after its "common" group.
LEVEL_LIST = "gameScene.common.assets.plist"
# Proving grounds and boss levels are numbered from here; the campaign's levels come before.
FIRST_GROUND = 101


def _strings(value):
    """Every text value in a property-list value, at any depth (not the dictionaries' keys: those are field
    names, and some field names are also names of settings entries)."""
    found = set()
    todo = [value]
    while todo:
        item = todo.pop()
        if isinstance(item, str):
            found.add(item)
        elif isinstance(item, dict):
            todo.extend(item.values())
        elif isinstance(item, (list, tuple)):
            todo.extend(item)
    return found


GAME_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "game")


def _named_by_code():
    """The names the game's sources spell out in string literals (files, units a skill or object makes itself)."""
    names = set()
    for folder, _, files in os.walk(GAME_SOURCES):
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8") as source:
                    names.update(re.findall(r'"([A-Za-z0-9_.]+)"', source.read()))
    return sorted(names)


class Content:
    def __init__(self):
        self.tree = Tree()
        self.sheets = {}
        self.plists = {}
        self.strings = StringTable()
        self.sounds = SoundTable(self.tree)
        self.sound_lists = {}
        self.asset_lists = {}
        # Per part: the proving grounds whose data files it writes, and what it adds to the level list's
        # common group (kind, file).
        self._part = None
        self._ground_levels = {}
        self._common_entries = {}
        self._spawned_by_code = {}

    def spawned_by_code(self, level, *units):
        """Units the game's code makes on the level (an object that spawns a unit it names itself), which its
        files do not name: their figures come with the level as if its files named them."""
        self._spawned_by_code.setdefault(level, set()).update(units)

    def build_part(self, part):
        """Runs part.build; what a proving ground's part puts in the level list's common group is later moved
        to its grounds' own groups (see _move_ground_commons)."""
        self._part = part.__name__
        part.build(self)
        self._part = None

    def sheet(self, name, folder, padding=2, **options):
        """The sheet of that name, made in Sprites/<SD|HD>/folder on first use."""
        if name not in self.sheets:
            self.sheets[name] = SpriteSheet(name, folder, padding, **options)
        elif self.sheets[name].folder != folder:
            raise ValueError("sheet %s in two folders" % name)
        return self.sheets[name]

    def plist(self, path, value=None):
        """The property list at path (relative to BQ7), made from value (or empty) on first use."""
        if path not in self.plists:
            self.plists[path] = {} if value is None else value
            match = re.fullmatch(r"Level/level(\d+)_data\.plist", path)
            if match and int(match.group(1)) >= FIRST_GROUND and self._part:
                self._ground_levels.setdefault(self._part, []).append(int(match.group(1)))
        elif value is not None:
            raise ValueError("property list %s given twice" % path)
        return self.plists[path]

    def text(self, key, english):
        self.strings.add(key, english)
        return key

    def translation(self, language, key, text):
        """The text of an English key in one other language's table (the others keep the English one)."""
        self.strings.translate(language, key, text)

    def sound_list(self, name, folder="Packs"):
        """A sound list (keys are sound names) in Sounds/folder; its names are checked against the table."""
        path = "Sounds/%s/%s" % (folder, name)
        self.sound_lists.setdefault(name, path)
        return self.plist(path)

    def asset_list(self, name, parent=None):
        """An asset-group list in Scenes; parent names the list it extends."""
        if name not in self.asset_lists:
            self.asset_lists[name] = self.plist("Scenes/" + name)
            if parent:
                self.asset_lists[name]["metadata"] = {"parent": parent}
        return self.asset_lists[name]

    def asset_group(self, list_name, path, textures=(), animations=(), sounds=(), parent=None, shared=False):
        """Adds to the group at path (a tuple: group, or group and member) of an asset list; an empty
        call leaves an empty group. shared: a proving ground's addition to the level list's common group that
        the game's code uses on every level, so it stays there."""
        if list_name == LEVEL_LIST and tuple(path) == ("common",) and self._part:
            entries = self._common_entries.setdefault(None if shared else self._part, [])
            entries += [("textures", sheet if sheet.endswith(".plist") else sheet + ".plist") for sheet in textures]
            entries += [("animations", animation) for animation in animations]
        node = self.asset_list(list_name, parent)
        for part in path:
            node = node.setdefault(part, {})
        for sheet in textures:
            node.setdefault("textures", {})[sheet if sheet.endswith(".plist") else sheet + ".plist"] = {}
        for animation in animations:
            node.setdefault("animations", {})[animation] = True
        for sound_list in sounds:
            node.setdefault("sounds", {})[sound_list] = True
        return node

    def _move_ground_commons(self):
        """Level 1 would load every proving ground's figures if they stayed in the common group. What only
        proving grounds' parts put there goes to the own groups of the levels that use it: a level takes all
        that its own part and each part whose sheets or animation files its files name (through the settings
        entries they name, transitively) put there. What the player's heroes, towers and items name stays
        common, as does what any other part put there."""
        shared = set()
        moved = {}
        for part, entries in self._common_entries.items():
            for entry in entries:
                (moved.setdefault(part, set()) if part in self._ground_levels else shared).add(entry)
        for part in moved:
            moved[part] -= shared
        if not any(moved.values()):
            return
        owner = {entry: part for part, entries in moved.items() for entry in entries}
        # Frames and their stems ("x_walk" of "x_walk_0001.png") to the sheets that hold them.
        sheets_of = {}
        for kind, name in owner:
            if kind == "textures":
                for frame in self.sheets[name[:-len(".plist")]].frame_names():
                    for key in (frame, frame[:-len(".png")], re.sub(r"_?\d+\.png$", "", frame)):
                        sheets_of.setdefault(key, set()).add(("textures", name))
        animation_texts = {path.rsplit("/", 1)[-1]: _strings(value) for path, value in self.plists.items()
                           if path.startswith("Animations/")}
        moved_animations = sorted(name for kind, name in owner if kind == "animations")
        settings = {}
        for path, value in self.plists.items():
            if path.startswith("Settings/") and isinstance(value, dict):
                for group in value.values():
                    if isinstance(group, dict):
                        for key, entry in group.items():
                            if isinstance(entry, dict):
                                settings.setdefault(key, []).append(entry)

        def needs(names):
            """The moved entries that names reach: the animation files named (or a skeleton's "<key>_anim..."
            files), the sheets holding their frames, and the sheets of the frames named."""
            names = set(names)
            todo = [name for name in names if name in settings]
            seen = set(todo)
            while todo:
                for entry in settings[todo.pop()]:
                    for name in _strings(entry):
                        names.add(name)
                        if name in settings and name not in seen:
                            seen.add(name)
                            todo.append(name)
            found = set()
            for name in moved_animations:
                if name in names or any(name.startswith(text + "_anim") for text in names if text):
                    found.add(("animations", name))
                    for text in animation_texts.get(name, ()):
                        found |= sheets_of.get(text, set())
            for name in names:
                found |= sheets_of.get(name, set())
                if ("textures", name) in owner:
                    found.add(("textures", name))
            return found

        units = set()
        for group in self.plists.get("Settings/units_settings.plist", {}).values():
            if isinstance(group, dict):
                units.update(group)
        game_list = self.asset_list(LEVEL_LIST)
        # The player's choices come to every level, and so do the files and units the game's code names itself (a
        # skill's own effect, a unit a spawner makes), as no level's files name them.
        code = _named_by_code()
        chosen = {name for name in code if name.endswith(".plist") or name in units}
        for group in ("races", "items"):
            for member, value in game_list.get(group, {}).items():
                chosen.add(member)
                chosen |= set(value.get("animations", {}))
        stays = needs(chosen)
        levels = {}
        for path in self.plists:
            match = re.fullmatch(r"Level/level(\d+)_data\.plist", path) or \
                re.fullmatch(r"LevelModes/\w+/level(\d+)_\w+\.plist", path)
            if match:
                levels.setdefault(int(match.group(1)), set()).update(_strings(self.plists[path]))
        for level, units in self._spawned_by_code.items():
            levels.setdefault(level, set()).update(units)
        for level, names in sorted(levels.items()):
            parts = {part for part, grounds in self._ground_levels.items() if level in grounds and part in moved}
            parts |= {owner[entry] for entry in needs(names)}
            for part in sorted(parts):
                group = game_list.setdefault("level_%d" % level, {})
                for kind, name in sorted(moved[part] - stays):
                    group.setdefault(kind, {})[name] = {} if kind == "textures" else True
        common = game_list.get("common", {})
        for kind, name in owner:
            if (kind, name) not in stays:
                common.get(kind, {}).pop(name, None)
        for kind in ("textures", "animations"):
            if kind in common and not common[kind]:
                del common[kind]

    def write(self):
        """Serialises everything registered into the tree."""
        self._move_ground_commons()
        for sheet in self.sheets.values():
            sheet.write(self.tree)
        self.plist("Settings/sounds.plist", self.sounds.table())
        for path in sorted(self.plists):
            self.tree.add(path, plist.dumps(self.plists[path]))
        self.strings.write(self.tree)
        return self.tree
