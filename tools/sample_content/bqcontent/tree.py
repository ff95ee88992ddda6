"""The generated files, held in memory until they are written out together."""

import os


class Tree:
    """Files by path relative to the output root; a path is written once."""

    def __init__(self):
        self.files = {}

    def add(self, path, data):
        if path in self.files:
            raise ValueError("generated twice: " + path)
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError("file contents must be bytes: " + path)
        self.files[path] = bytes(data)

    def names(self):
        return sorted(self.files)

    def basenames(self):
        """Every file name (without folder); the engine finds files through flat search paths."""
        return [os.path.basename(path) for path in self.files]

    def write(self, root):
        """Writes every file under root and deletes files there that are no longer generated."""
        for path in sorted(self.files):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            old = None
            if os.path.exists(full):
                with open(full, "rb") as handle:
                    old = handle.read()
            if old != self.files[path]:
                with open(full, "wb") as handle:
                    handle.write(self.files[path])
        for path in stale_files(root, self.files):
            os.remove(os.path.join(root, path))
        for folder, dirs, files in os.walk(root, topdown=False):
            if folder != root and not dirs and not files:
                os.rmdir(folder)


def existing_files(root):
    """Relative paths of the files under root."""
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def stale_files(root, generated):
    return [path for path in existing_files(root) if path not in generated]
