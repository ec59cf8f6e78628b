#!/usr/bin/env python3
"""The start of the game beside two desktop peers, GNOME Mahjongg and Aisleriot (Debian's
gnome-mahjongg and aisleriot), in interleaved rounds on one X display.

For each program, from exec: the first change of the screen (its window mapped and drawn) and the
screen still (the last change before two seconds without one); for the game also the moment its
log says "main menu interactive after". The screen is read with xwd of the root window every
0.15 s or so (each read holds the X server for a while, so reading faster slows what is measured),
so every figure is late by up to one read. The game starts as `StartupTime` starts it: this
build's program folder without the intro video, a known player who has put the tutorial away.

    bench/PeerStart.py DISPLAY BIN_FOLDER [rounds]
e.g. Xvfb :44 -screen 0 1024x768x24 & taskset -c 0,1 bench/PeerStart.py :44 build/release/bin 5
"""
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

READY = "main menu interactive after"
PROFILE = ('<?xml version="1.0" encoding="utf-8"?>\n<PROFILMANAGER><PROFIL><NAME> "|Player|" </NAME>'
           '<VALUE NAME="SHOW_TUTORIALS" VALUE="0"/></PROFIL><ACTIVE_PROFIL> "|Player|" </ACTIVE_PROFIL>'
           '</PROFILMANAGER>')


def shot(display):
    out = subprocess.run(["xwd", "-root", "-silent", "-display", display], stdout=subprocess.PIPE).stdout
    return hashlib.md5(out[200:]).hexdigest()  # past the header, which names the window


def log_says(folder, text):
    logs = os.path.join(folder, "Logs")
    for name in os.listdir(logs):
        with open(os.path.join(logs, name), errors="replace") as f:
            if text in f.read():
                return True
    return False


def watch(display, argv, cwd, env, game_folder=None, quiet=2.0, limit=20.0):
    if game_folder:
        shutil.rmtree(os.path.join(game_folder, "Logs"), ignore_errors=True)
        os.mkdir(os.path.join(game_folder, "Logs"))
    last = shot(display)
    start = time.monotonic()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first = changed = ready = None
    while True:
        now = time.monotonic() - start
        current = shot(display)
        if game_folder and ready is None and log_says(game_folder, READY):
            ready = now
        if current != last:
            first = now if first is None else first
            changed, last = now, current
        if (changed is not None and now - changed > quiet) or now > limit:
            break
        time.sleep(0.15)
    child.terminate()
    try:
        child.wait(3)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
    time.sleep(0.5)  # the window gone before the next program's first read
    return first, changed, ready


def game_folder(bin_folder, scratch):
    folder = os.path.join(scratch, "program")
    os.mkdir(folder)
    for name in os.listdir(bin_folder):
        if name in ("Logs", "intro.wmv"):
            continue
        if name == "Mahjongg":
            # A copy, not a link: the program finds its folder from its own path.
            shutil.copy2(os.path.join(bin_folder, name), os.path.join(folder, name))
            continue
        os.symlink(os.path.abspath(os.path.join(bin_folder, name)), os.path.join(folder, name))
    # The shipped Init.ini: the game logs its interactive menu at the level a player's logs at.
    return folder


def main():
    display, bin_folder = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    scratch = tempfile.mkdtemp(prefix="peer_start_")
    try:
        program = game_folder(bin_folder, scratch)
        game_home = os.path.join(scratch, "game_home")
        os.makedirs(os.path.join(game_home, "data", "Mahjongg"))
        with open(os.path.join(game_home, "data", "Mahjongg", "profile.prf"), "w") as f:
            f.write(PROFILE)
        peer_home = os.path.join(scratch, "peer_home")
        os.mkdir(peer_home)
        base = dict(os.environ, DISPLAY=display, ALSOFT_DRIVERS="null", NO_AT_BRIDGE="1",
                    GSETTINGS_BACKEND="memory")
        sides = [
            ("game", [os.path.join(program, "Mahjongg")], program,
             dict(base, HOME=game_home, XDG_DATA_HOME=os.path.join(game_home, "data")), program),
            ("gnome-mahjongg", ["/usr/games/gnome-mahjongg"], None, dict(base, HOME=peer_home, LC_ALL="C.UTF-8"),
             None),
            ("aisleriot", ["/usr/games/sol"], None, dict(base, HOME=peer_home, LC_ALL="C.UTF-8"), None),
        ]
        figures = {name: [] for name, *_ in sides}
        for round_ in range(-1, rounds):  # one round first to fill the caches
            for name, argv, cwd, env, folder in sides:
                first, still, ready = watch(display, argv, cwd, env, folder)
                if round_ >= 0:
                    figures[name].append((first, still, ready))
                    print("round %d %-15s first change %s, still %s%s" % (
                        round_ + 1, name, ms(first), ms(still), ", interactive %s" % ms(ready) if folder else ""),
                        flush=True)
        for name, runs in figures.items():
            cols = list(zip(*runs))
            print("median %-15s first change %s, still %s%s" % (
                name, median(cols[0]), median(cols[1]), ", interactive %s" % median(cols[2]) if name == "game" else ""))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def ms(value):
    return "-" if value is None else "%.0f ms" % (value * 1000)


def median(values):
    known = [v for v in values if v is not None]
    return ms(statistics.median(known)) if known else "-"


if __name__ == "__main__":
    main()
