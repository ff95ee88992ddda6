"""What the content parts fill in: sheets, property lists, texts, sounds and asset groups, written at the end.

Each part of tools/sample_content/bqcontent/parts adds its data through one Content; later parts may
amend what earlier ones registered (a level adds its commons templates to the settings files), so
nothing is serialised before Content.write.
"""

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


class Content:
    def __init__(self):
        self.tree = Tree()
        self.sheets = {}
        self.plists = {}
        self.strings = StringTable()
        self.sounds = SoundTable(self.tree)
        self.sound_lists = {}
        self.asset_lists = {}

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

    def asset_group(self, list_name, path, textures=(), animations=(), sounds=(), parent=None):
        """Adds to the group at path (a tuple: group, or group and member) of an asset list; an empty
        call leaves an empty group."""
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

    def write(self):
        """Serialises everything registered into the tree."""
        for sheet in self.sheets.values():
            sheet.write(self.tree)
        self.plist("Settings/sounds.plist", self.sounds.table())
        for path in sorted(self.plists):
            self.tree.add(path, plist.dumps(self.plists[path]))
        self.strings.write(self.tree)
        return self.tree
