#!/usr/bin/env python3
"""The release's source tarball (scripts/release --source-only) holds exactly
the files git tracks at HEAD, as committed, under one top folder, dated at the
commit and owned by root; the release stops when debian/changelog disagrees
with the project's version or when its folder is not a checkout of its own.

Exits with 77 (skipped) where the source is not a git checkout."""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SKIPPED = 77


def git(folder, *args, env=None):
    done = subprocess.run(["git", "-C", str(folder), *args], capture_output=True, check=True, env=env)
    return done.stdout


def release_source(root, out):
    return subprocess.run([str(root / "scripts/release"), "--source-only", str(out)], capture_output=True, text=True)


def git_checkout_root():
    """The source folder when it is the top of a git work tree (not a folder
    inside another one), else None."""
    if not shutil.which("git"):
        return None
    try:
        top = git(ROOT, "rev-parse", "--show-toplevel").decode().strip()
    except subprocess.CalledProcessError:
        return None
    return ROOT if pathlib.Path(top).resolve() == ROOT else None


class SourceTarball(unittest.TestCase):
    def test_it_holds_what_head_tracks_as_committed(self):
        head = git(ROOT, "rev-parse", "HEAD").decode().strip()
        commit_time = int(git(ROOT, "log", "-1", "--format=%ct", head))
        object_format = git(ROOT, "rev-parse", "--show-object-format").decode().strip()
        # mode, type, object id and path of every file HEAD tracks.
        tracked = {}
        for entry in git(ROOT, "ls-tree", "-r", "-z", head).split(b"\0"):
            if entry:
                meta, path = entry.split(b"\t", 1)
                mode, _, object_id = meta.decode().split()
                tracked[path.decode()] = (mode, object_id)

        with tempfile.TemporaryDirectory() as out:
            done = release_source(ROOT, out)
            self.assertEqual(done.returncode, 0, done.stderr)
            [name] = os.listdir(out)
            self.assertRegex(name, r"^orbit-ranger-[0-9.]+\.tar\.gz$")
            top = name.removesuffix(".tar.gz") + "/"
            members = {}
            with tarfile.open(pathlib.Path(out) / name) as archive:
                for member in archive:
                    self.assertTrue((member.name + "/").startswith(top), member.name)
                    self.assertEqual((member.mtime, member.uid, member.gid), (commit_time, 0, 0), member.name)
                    if member.isdir():
                        continue
                    if member.issym():
                        mode, data = "120000", member.linkname.encode()
                    else:
                        mode = "100755" if member.mode & 0o100 else "100644"
                        data = archive.extractfile(member).read()
                    blob = hashlib.new(object_format, b"blob %d\0" % len(data) + data).hexdigest()
                    members[member.name.removeprefix(top)] = (mode, blob)
        self.assertEqual(sorted(members), sorted(tracked))
        for path, (mode, blob) in tracked.items():
            self.assertEqual(members[path], (mode, blob), path)


class ReleaseRefuses(unittest.TestCase):
    """A small checkout with the release script, a version and a changelog."""

    def make_checkout(self, folder, version, changelog_line):
        folder.mkdir(parents=True)
        (folder / "scripts").mkdir()
        shutil.copy2(ROOT / "scripts/release", folder / "scripts/release")
        (folder / "CMakeLists.txt").write_text(f"project(OrbitRanger VERSION {version} LANGUAGES C CXX)\n")
        (folder / "debian").mkdir()
        (folder / "debian/changelog").write_text(changelog_line + "\n\n  * Released.\n")
        (folder / "notes.txt").write_text("committed\n")
        env = dict(os.environ, GIT_AUTHOR_NAME="A", GIT_AUTHOR_EMAIL="a@example.org",
                   GIT_COMMITTER_NAME="A", GIT_COMMITTER_EMAIL="a@example.org")
        git(folder, "init", "-q")
        git(folder, "add", ".")
        git(folder, "-c", "commit.gpgsign=false", "commit", "-q", "-m", "Release", env=env)

    def test_the_changelog_must_name_the_project_version(self):
        cases = [
            ("orbit-ranger (2.1.0-1) unstable; urgency=medium", True),
            ("orbit-ranger (1:2.1.0-3) unstable; urgency=medium", True),
            ("orbit-ranger (2.1.0-rc1-1) unstable; urgency=medium", False),
            ("orbit-ranger (2.1.1-1) unstable; urgency=medium", False),
        ]
        for line, agrees in cases:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as scratch:
                checkout = pathlib.Path(scratch) / "checkout"
                self.make_checkout(checkout, "2.1.0", line)
                # Neither an edit nor a new file that is not committed goes in.
                (checkout / "notes.txt").write_text("edited\n")
                (checkout / "new.txt").write_text("new\n")
                out = pathlib.Path(scratch) / "out"
                done = release_source(checkout, out)
                if agrees:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    with tarfile.open(out / "orbit-ranger-2.1.0.tar.gz") as archive:
                        names = [m.name for m in archive if not m.isdir()]
                        notes = archive.extractfile("orbit-ranger-2.1.0/notes.txt").read()
                    self.assertEqual(sorted(names), ["orbit-ranger-2.1.0/CMakeLists.txt",
                                                     "orbit-ranger-2.1.0/debian/changelog",
                                                     "orbit-ranger-2.1.0/notes.txt",
                                                     "orbit-ranger-2.1.0/scripts/release"])
                    self.assertEqual(notes, b"committed\n")
                else:
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                    self.assertIn("2.1.0", done.stderr)
                    self.assertFalse(out.exists())

    def test_a_copy_inside_another_checkout_is_not_released(self):
        with tempfile.TemporaryDirectory() as scratch:
            outer = pathlib.Path(scratch) / "outer"
            self.make_checkout(outer, "2.1.0", "orbit-ranger (2.1.0-1) unstable; urgency=medium")
            # An unpacked tarball inside the checkout: git would see the outer
            # checkout's files from there.
            copy = outer / "build/orbit-ranger-2.1.0"
            shutil.copytree(outer, copy, ignore=shutil.ignore_patterns(".git"))
            done = release_source(copy, pathlib.Path(scratch) / "out")
            self.assertEqual(done.returncode, 1)
            self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
            self.assertIn("not a git checkout", done.stderr)


if __name__ == "__main__":
    if git_checkout_root() is None:
        print(f"skipped: {ROOT} is not a git checkout")
        sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1])
