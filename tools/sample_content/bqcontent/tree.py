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

    def write(self, root, keep=()):
        """Writes every file under root and deletes files there that are no longer generated.

        Paths starting with one of the prefixes in keep are left alone (content written by other tools).
        """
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
        for path in stale_files(root, self.files, keep):
            os.remove(os.path.join(root, path))
        for folder, dirs, files in os.walk(root, topdown=False):
            if folder != root and not dirs and not files:
                os.rmdir(folder)


def existing_files(root, keep=()):
    """Relative paths of the files under root, without those under the kept prefixes."""
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.relpath(os.path.join(folder, name), root)
            if not any(path.startswith(prefix) for prefix in keep):
                found.append(path)
    return sorted(found)


def stale_files(root, generated, keep=()):
    return [path for path in existing_files(root, keep) if path not in generated]
