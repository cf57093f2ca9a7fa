"""How the generator replaces its outputs without ever destroying one: everything it draws or
writes goes to a temporary tree first; only when the whole run has succeeded are the changed
files moved into place (pictures before the documents that name them, each by one rename), and
the files the previous run wrote but this one did not are removed. Files the generator never
wrote (pictures of stages made in the studio) are not touched.

The manifest (tools/assets/manifest.json, committed) lists every file the last run wrote with a
hash of what it was drawn from (its key) and of its bytes: a picture whose key is unchanged and
whose file is still those bytes is kept, not redrawn. Standard library only."""
import hashlib
import json
import os
import shutil
import tempfile

MANIFEST_VERSION = 1


def digest(*parts):
    """A key for what an output is made from: any JSON-able values."""
    text = json.dumps(parts, sort_keys=True, ensure_ascii=False, separators=(",", ":"))
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def file_digest(path):
    """The sha256 of a file's bytes, or None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except OSError:
        return None


def _is_document(relpath):
    return not relpath.endswith((".png", ".mp3"))


class Build:
    """One generator run's outputs: kept, staged in the temporary tree, then swapped in."""

    def __init__(self, root, manifest_path, scratch_parent):
        self.root = root
        self.manifest_path = manifest_path
        self.old = self._read_manifest()
        self.outputs = {}  # relative path -> {"key", "sha256"}, the new manifest
        self.depends = {}  # interface picture -> illustrations it was drawn from
        self.stages = {}   # document -> {catalogue member -> {stage id -> record digest}}
        os.makedirs(scratch_parent, exist_ok=True)
        self.scratch = tempfile.mkdtemp(prefix=".generate-", dir=scratch_parent)
        self.staged = []
        self.kept = 0

    def _read_manifest(self):
        try:
            with open(self.manifest_path, encoding="utf-8") as f:
                manifest = json.load(f)
        except (OSError, ValueError):
            manifest = {}
        if manifest.get("version") != MANIFEST_VERSION:
            manifest = {}
        manifest.setdefault("outputs", {})
        manifest.setdefault("depends", {})
        manifest.setdefault("stages", {})
        return manifest

    def absolute(self, relpath):
        return os.path.join(self.root, relpath)

    def is_fresh(self, relpath, key):
        """True (and the file kept) when the file on disk is what an earlier run made from key."""
        entry = self.old["outputs"].get(relpath)
        if key and entry and entry.get("key") == key and file_digest(self.absolute(relpath)) == entry["sha256"]:
            self.outputs[relpath] = entry
            self.kept += 1
            return True
        return False

    def was_replaced(self, relpath):
        """True when the file is no longer what the last run wrote (replaced in the studio or by
        hand since)."""
        entry = self.old["outputs"].get(relpath)
        if not entry:
            return False
        sha = file_digest(self.absolute(relpath))
        return sha is not None and sha != entry["sha256"]

    def keep_as_before(self, relpath):
        """Carries an output over unchanged without looking at it (sounds a run leaves alone)."""
        if relpath in self.old["outputs"]:
            self.outputs[relpath] = self.old["outputs"][relpath]

    def old_outputs_under(self, folder):
        return [p for p in self.old["outputs"] if p.startswith(folder)]

    def staged_path(self, relpath, key=None):
        """Where to write an output in the temporary tree; records it for the swap. A picture
        or sound gives the key it was made from; a document none."""
        path = os.path.join(self.scratch, relpath)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.staged.append((relpath, key))
        return path

    def write_bytes(self, relpath, data):
        with open(self.staged_path(relpath), "wb") as f:
            f.write(data)

    def commit(self):
        """Moves the changed files into place, removes what the last run wrote and this one did
        not, and writes the manifest last. Returns (changed, removed) relative paths."""
        changed = []
        for relpath, key in sorted(self.staged, key=lambda item: (_is_document(item[0]), item[0])):
            source = os.path.join(self.scratch, relpath)
            sha = file_digest(source)
            # The documents are written at every run and may hold the studio's stages: they are
            # neither kept by key nor ever removed, so the manifest leaves them out.
            if key is not None:
                self.outputs[relpath] = {"key": key, "sha256": sha}
            target = self.absolute(relpath)
            if file_digest(target) == sha:
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.replace(source, target)
            changed.append(relpath)
        removed = []
        written = {relpath for relpath, _ in self.staged}
        for relpath, entry in sorted(self.old["outputs"].items()):
            if relpath in self.outputs or relpath in written:
                continue
            target = self.absolute(relpath)
            # A file someone has since replaced by hand is theirs now.
            if file_digest(target) == entry["sha256"]:
                os.remove(target)
                removed.append(relpath)
        manifest = {"version": MANIFEST_VERSION, "outputs": dict(sorted(self.outputs.items())),
                    "depends": dict(sorted(self.depends.items())), "stages": self.stages}
        temporary = self.manifest_path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as f:
            json.dump(manifest, f, ensure_ascii=False, indent=1, sort_keys=True)
            f.write("\n")
        os.replace(temporary, self.manifest_path)
        return changed, removed

    def discard(self):
        shutil.rmtree(self.scratch, ignore_errors=True)
