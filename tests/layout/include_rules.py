#!/usr/bin/env python3
"""Checks the include rules of the media layer.

- Game and screens code includes nothing of media/ but media.h (a program's
  entry, main.cpp, may include the entry header of the backend it runs on).
- A facility of the core, or the core's own top-level files, never includes
  a backend.
- A backend includes of media/ only its own files, the top-level core
  headers (the seam, media.h, trace) and the public headers of facilities;
  never another backend.

Usage: include_rules.py ROOT   (prints each broken rule, exits 1 if any)
"""
import pathlib
import re
import sys

BACKENDS = {"sdl", "headless", "web"}

# What each facility offers to backends and tools.
PUBLIC_HEADERS = {
    "screen": {"display.h", "palette.h", "compose.h", "layout.h", "changed_rows.h", "stretch.h", "stretched_screen.h"},
    "text": {"glyphs.h", "cp437.h", "ansi_colours.h", "player_name.h"},
    "sound": {"sound_queue.h", "synth.h", "wav.h", "virtual_sound_player.h", "speaker_timeline.h"},
    "time": {"clock.h", "pacer.h", "real_time_platform.h", "replay_speed.h"},
    "input": {"input.h", "keys.h", "pad.h", "pad_repeat.h", "key_script.h", "key_recording.h", "replay.h"},
    "live": {"live_sender.h", "http_exchange.h"},
    "files": {"atomic_file.h", "file_overlay.h", "player_folder.h", "new_file.h", "utf8_path.h", "fresh_high_score.h",
              "windows/wide_text.h"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"(media/[^"]+)"', re.MULTILINE)


def media_includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def area_of(relative):
    """('game'|'screens'|'backend'|'core'|None, name) for a file under ROOT."""
    parts = relative.parts
    if parts[0] in ("game", "screens"):
        return parts[0], parts[0]
    if parts[0] == "media":
        if len(parts) > 2 and parts[1] in BACKENDS:
            return "backend", parts[1]
        return "core", parts[1] if len(parts) > 2 else ""
    return None, None


def is_public(header):
    parts = pathlib.PurePosixPath(header).parts
    if len(parts) == 2:  # media/x.h: the seam and the core's own headers
        return True
    if len(parts) >= 3 and parts[1] in PUBLIC_HEADERS:
        return "/".join(parts[2:]) in PUBLIC_HEADERS[parts[1]]
    return False


def backend_of(header):
    parts = pathlib.PurePosixPath(header).parts
    return parts[1] if len(parts) > 2 and parts[1] in BACKENDS else None


def violations(root):
    root = pathlib.Path(root)
    found = []
    for folder in ("game", "screens", "media"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            relative = path.relative_to(root)
            area, name = area_of(relative)
            for header in media_includes(path):
                target_backend = backend_of(header)
                if area in ("game", "screens"):
                    entry = path.name == "main.cpp" and target_backend is not None
                    if header != "media/media.h" and not entry:
                        found.append(f"{relative}: {area} code includes {header}; it sees only media/media.h")
                elif area == "core" and target_backend is not None:
                    found.append(f"{relative}: the core includes backend header {header}")
                elif area == "backend":
                    if target_backend is not None and target_backend != name:
                        found.append(f"{relative}: backend {name} includes another backend's {header}")
                    elif target_backend is None and not is_public(header):
                        found.append(f"{relative}: backend {name} includes {header}, not a public header of its facility")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
