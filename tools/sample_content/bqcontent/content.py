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
# Settings files whose entries are at the top level, not in groups: their entries' fields ("fx", "spawner") are
# no entries' names.
FLAT_SETTINGS = {"Settings/commons_settings.plist"}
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
SHELL_SOURCES = os.path.join(GAME_SOURCES, "..", "shell")

# A kind registered in a factory's table under its key: {"key", &make<Class>}.
FACTORY_ENTRY = re.compile(r'\{"([A-Za-z0-9_]+)",\s*&\w+<(\w+)>\s*\}')
GAME_INCLUDE = re.compile(r'#include "(game/[A-Za-z0-9_/]+)\.h"')
# Words the game's machinery spells that are also units' names but name no unit there: "dizezu" is the player's
# army's settings and save section (BQArmy, BQGameSave, BQBridgeCloud) as well as the ally of the darur grounds.
MACHINERY_WORDS = {"dizezu"}


def _sources(root, prefix):
    """The text of each source module (a .cpp and its .h together) under root, by its path without extension."""
    modules = {}
    for folder, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                module = prefix + os.path.splitext(os.path.relpath(path, root))[0].replace(os.sep, "/")
                with open(path, encoding="utf-8") as source:
                    modules[module] = modules.get(module, "") + source.read()
    return modules


def _named_by_code():
    """The names the game's sources spell out in string literals (files, units a skill or object makes itself):
    those of the game's own machinery, which runs on every level, and those of each kind a factory makes by key
    (by that key), which run only where something names the kind. A kind's module and what only kinds' modules
    include belong to those kinds; the factories' tables name every kind's key and class, so they count for
    neither."""
    modules = _sources(GAME_SOURCES, "game/")
    by_class = {}
    for module, text in modules.items():
        for cls in re.findall(r"^class (\w+)\b[^;]*$", text, re.MULTILINE):
            by_class.setdefault(cls, module)
    kinds = {}
    factories = set()
    for module, text in modules.items():
        for key, cls in FACTORY_ENTRY.findall(text):
            factories.add(module)
            if cls in by_class:
                kinds.setdefault(by_class[cls], set()).add(key)
    includes = {module: set(GAME_INCLUDE.findall(text)) & set(modules) - {module}
                for module, text in modules.items()}

    def reach(starts, stop):
        seen = set(starts)
        todo = list(starts)
        while todo:
            for module in includes[todo.pop()]:
                if module not in seen and module not in stop and module not in factories:
                    seen.add(module)
                    todo.append(module)
        return seen

    included = set()
    for module in set(modules) - factories:
        included |= includes[module]
    roots = {module for module in modules if module not in included and module not in kinds}
    for text in _sources(SHELL_SOURCES, "shell/").values():
        roots |= set(GAME_INCLUDE.findall(text)) & set(modules)
    # A kind's module that the machinery includes (the skills' base, a skill a power starts) runs for it too.
    machinery = reach(roots - factories, set())
    owners = {}
    for module, keys in kinds.items():
        for reached in reach({module}, machinery):
            owners.setdefault(reached, set()).update(keys)
    # What neither reaches (a module made some other way) counts as the machinery's, to be safe.
    machinery |= set(modules) - set(owners) - factories

    def literals(module):
        return set(re.findall(r'"([A-Za-z0-9_.]+)"', modules[module]))

    common = set()
    for module in machinery:
        common |= literals(module)
    common -= MACHINERY_WORDS
    by_kind = {}
    for module, keys in owners.items():
        for key in keys:
            by_kind.setdefault(key, set()).update(literals(module))
    return common, by_kind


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
        """Units that come onto the level though its files do not name them: ones the game's code makes there (an
        object that spawns a unit it names itself), or ones its runs make (a modifier a level-runner script
        applies by key). Their figures come with the level as if its files named them."""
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
        entries they name, transitively) put there. A hero, tower or item the player chooses takes what its names
        need into its own member of the "races" or "items" group, loaded only when it is chosen. What the game's
        own machinery names stays common, as does what any other part put there."""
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
            if path in FLAT_SETTINGS:
                for key, entry in value.items():
                    if isinstance(entry, dict):
                        settings.setdefault(key, []).append(entry)
            elif path.startswith("Settings/") and isinstance(value, dict):
                for group in value.values():
                    if isinstance(group, dict):
                        for key, entry in group.items():
                            if isinstance(entry, dict):
                                settings.setdefault(key, []).append(entry)

        units = set()
        for group in self.plists.get("Settings/units_settings.plist", {}).values():
            if isinstance(group, dict):
                units.update(group)
        # The files and units the game's code names itself (a skill's own effect, a unit a spawner makes), as no
        # level's files name them: the machinery's on every level, a kind's where its key is named.
        code, by_kind = _named_by_code()

        def spelled(names):
            return {name for name in names if name.endswith(".plist") or name in units}
        by_kind = {key: spelled(names) for key, names in by_kind.items()}

        def needs(names):
            """The moved entries that names reach: the animation files named (or a skeleton's "<key>_anim..."
            files), the sheets holding their frames, and the sheets of the frames named. Names reach what the
            settings entries of their name name, and what the code of the kind of their key names, transitively."""
            names = set(names)
            todo = list(names)
            seen = set()
            while todo:
                name = todo.pop()
                if name in seen:
                    continue
                seen.add(name)
                reached = set(by_kind.get(name, ()))
                for entry in settings.get(name, ()):
                    reached |= _strings(entry)
                for text in reached - names:
                    names.add(text)
                    todo.append(text)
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

        game_list = self.asset_list(LEVEL_LIST)
        stays = needs(spelled(code))

        def take(group, entries):
            """Adds to a group all that the parts owning entries moved out of the common group."""
            for part in sorted({owner[entry] for entry in entries}):
                for kind, name in sorted(moved[part] - stays):
                    group.setdefault(kind, {})[name] = {} if kind == "textures" else True

        # A hero, tower or item the player chooses brings its own member of the list's "races" or "items" group
        # to the level, and with it what that member's names need.
        # A tower kind's member is named after its texture: it reaches the kind's tower types (their soldiers,
        # bullets and effects) through the tower room's entry that names that texture.
        kinds_of = {}
        towers = self.plists.get("Settings/metagame_settings.plist", {}).get("towers", {})
        for kind in towers.get("tower_groups", []) + towers.get("tower_specials", []):
            if "texture" in kind:
                kinds_of.setdefault(kind["texture"], set()).update(kind.get("towers", []))
        for group in ("races", "items"):
            for member, value in sorted(game_list.get(group, {}).items()):
                take(value, needs({member} | set(value.get("animations", {})) | kinds_of.get(member, set())))
        levels = {}
        for path in self.plists:
            match = re.fullmatch(r"Level/level(\d+)_data\.plist", path) or \
                re.fullmatch(r"LevelModes/\w+/level(\d+)_\w+\.plist", path)
            if match:
                levels.setdefault(int(match.group(1)), set()).update(_strings(self.plists[path]))
        for level, spawned in self._spawned_by_code.items():
            levels.setdefault(level, set()).update(spawned)
        for level, names in sorted(levels.items()):
            entries = {entry for part, grounds in self._ground_levels.items() if level in grounds and part in moved
                       for entry in moved[part]}
            entries |= needs(names)
            if entries:
                take(game_list.setdefault("level_%d" % level, {}), entries)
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
