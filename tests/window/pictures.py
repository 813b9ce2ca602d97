#!/usr/bin/python3
"""What the player sees, checked where the player sees it: the real game window under Xvfb,
driven with real input (xdotool keys and mouse clicks at the buttons' places), its pixels taken
with xwd at a series of moments and compared with the headless runner's pictures of the same
moments.

The window runs with --record-script: fixed 1/60 s frames, and everything it receives written as
a replay script. Each picture is taken while the window holds still (SIGUSR1), which marks the
frame in the script; the runner then replays the script with the same seed, size, store, clock
and network, and draws each marked frame. Any difference between the window's drawing path and
the headless one shows as a difference between the two pictures.

  tests/window/pictures.py [path/to/stackwell]

Pictures go to $PICTURES_OUT (default: build/window-pictures): NAME.window.png, NAME.headless.png
and, for a moment that does not match, NAME.diff.png (the differing pixels in red). With
$PICTURES_DOCS set to a folder (docs/), the window's pictures of a few moments are written there
too, for the README, once every moment has matched.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

import numpy as np
from PIL import Image

from picturediff import compare as compare_pictures

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GAME = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "stackwell"))
OUT = os.path.abspath(os.environ.get("PICTURES_OUT", os.path.join(ROOT, "build", "window-pictures")))
SIZE = (360, 640)
# The same moment on both: seed, size, clock standing still, network on (the house ads load).
COMMON = ["--seed", "5", "--clock", "10:08", "--network", "on",
          "--set", "QuickDown=1", "--set", "LAUGH_APP_COUNT_KEY_SAVE=5"]
# A picture matches when at most this share of its pixels differ (picturediff.py). The window
# on SDL's software renderer (the desktop's default) draws exactly the runner's pixels; on the
# accelerated one (SDL_RENDER_DRIVER=opengl,
# Mesa under Xvfb) the 64-pixel cell sprite scaled down to a cell samples other texels, a pixel
# aside at each cell's edge: 1 to 5 % of the picture, 7.3 % with the well full of cells (the reset
# effect). A frozen, black or missing screen is 40 % and more.
ACCELERATED = os.environ.get("SDL_RENDER_DRIVER", "software") != "software"
SHARE_TOLERANCE = 0.10 if ACCELERATED else 0.0005
# The window's pictures that the README shows, by moment.
DOCS = {"idle-with-banner": "idle.png", "play": "play.png", "options-settings": "options-settings.png",
        "options-ranking": "options-ranking.png", "options-about": "options-about.png",
        "colour-picker": "options-colorpicker.png", "interstitial": "house-interstitial.png",
        "row-clear": "row-clear.png", "watch-end": "watch.png", "challenge": "challenge-window.png",
        "watch-own-end": "watch-own.png", "ranking-watchable": "ranking-watchable.png"}
# The day's challenge is played on the day's seed: its pictures are the window's of the day they
# were taken, so they are written with the others but not held against the committed ones.
DAY_DEPENDENT = {"challenge"}
# A saved game with a row that one I piece completes.
ROW_SAVE = json.dumps({
    "locations": [{"x": x, "y": 0} for x in (0, 1, 2, 7, 8, 9)] + [{"x": 0, "y": 1}, {"x": 9, "y": 1}],
    "score": 120, "nextTile": 5, "curTile": 6, "AutoLevelUp": 1, "speedLevel": 1, "curScoreLevelUp": 120},
    separators=(",", ":"))


def fail(message):
    sys.exit("pictures: " + message)


def read_xwd(path):
    data = open(path, "rb").read()
    h = np.frombuffer(data[:100], dtype=">u4")
    header, width, height, byte_order, bpp, bpl, ncolors = (int(h[i]) for i in (0, 4, 5, 7, 11, 12, 19))
    if bpp != 32:
        fail("%s: %d bits a pixel is not handled" % (path, bpp))
    masks = [int(m) for m in h[14:17]]
    start = header + 12 * ncolors
    rows = np.frombuffer(data[start:start + bpl * height], dtype="<u4" if byte_order == 0 else ">u4")
    pixels = rows.reshape(height, bpl // 4)[:, :width]
    channels = [((pixels & m) >> ((m & -m).bit_length() - 1)).astype(np.uint8) for m in masks]
    return np.stack(channels, axis=2)


class Display:
    def __init__(self, work):
        for n in range(90, 160):
            if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
                break
        self.name = ":%d" % n
        self.proc = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
        os.environ["DISPLAY"] = self.name
        for _ in range(100):
            if subprocess.run(["xdotool", "getmouselocation"], capture_output=True).returncode == 0:
                return
            time.sleep(0.1)
        fail("Xvfb did not start")

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class Session:
    """One run of the real window, recording its input."""
    running = []

    def __init__(self, work, name, extra=(), size=SIZE, data=None, remembered=False, store=None):
        """`remembered`: the window takes its size and place from the settings file, not --size
        (the replay still draws at `size`). `store`: text values the store holds at start (the
        replay's too)."""
        self.work, self.name = work, name
        self.data = data or os.path.join(work, name + ".data")
        self.store = store
        if store:
            write_store(self.data, store)
        self.record = os.path.join(work, name + ".script")
        self.args = COMMON + ["--size", "%dx%d" % size] + list(extra)
        self.shots = []  # (moment, number of its screenshot line in the script)
        self.log = open(os.path.join(work, name + ".log"), "w")
        window_args = COMMON + list(extra) if remembered else self.args
        self.proc = subprocess.Popen([GAME, "--data-dir", self.data, "--record-script", self.record] + window_args,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        Session.running.append(self)
        self.wid = None
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "^Stackwell$"], capture_output=True, text=True)
            if found.stdout.strip():
                self.wid = found.stdout.split()[0]
                break
            if self.proc.poll() is not None:
                fail("the game exited at start: " + open(self.log.name).read())
            time.sleep(0.1)
        if not self.wid:
            fail("no game window within 10 s")
        subprocess.run(["xdotool", "windowfocus", "--sync", self.wid], capture_output=True)

    def marks(self):
        return sum(1 for line in open(self.record) if line.startswith("screenshot "))

    def hold(self):
        """Holds the picture; returns the number of the frame's screenshot line in the script."""
        before = self.marks()
        os.kill(self.proc.pid, signal.SIGUSR1)
        for _ in range(400):
            if self.marks() > before:
                return before + 1
            time.sleep(0.01)
        fail("the window did not hold within 4 s")

    def resume(self):
        os.kill(self.proc.pid, signal.SIGUSR1)
        # Two signals of a kind close together arrive as one: let the window take this one.
        time.sleep(0.05)

    def picture(self, moment):
        """Holds the window, takes its pixels as the moment's picture, lets it go on."""
        print("pictures: %s: %s" % (self.name, moment), flush=True)
        mark = self.hold()
        time.sleep(0.15)  # the held frame has reached the X server
        xwd = os.path.join(self.work, "window.xwd")
        subprocess.run(["xwd", "-id", self.wid, "-silent", "-out", xwd], check=True)
        Image.fromarray(read_xwd(xwd)).save(os.path.join(OUT, moment + ".window.png"))
        self.shots.append((moment, mark))
        self.resume()

    def targets(self):
        """Where the buttons are now: the runner replays the script so far and reports them."""
        self.hold()
        script = os.path.join(self.work, "so-far.script")
        lines = [l for l in open(self.record) if not l.startswith("screenshot ")]
        state = os.path.join(self.work, "so-far.json")
        open(script, "w").write("".join(lines) + "state %s\n" % state)
        replay(self.args, script, os.path.join(self.work, "so-far.data"), self.store)
        self.resume()
        return json.load(open(state))["targets"]

    def click(self, target):
        # On a busy machine the window may not have taken the last key yet: wait for the target.
        for _ in range(20):
            found = self.targets().get(target)
            if found:
                break
            time.sleep(0.2)
        else:
            fail("%s: no %s on the screen" % (self.name, target))
        x, y, w, h = found
        subprocess.run(["xdotool", "mousemove", "--window", self.wid, str(int(x + w / 2)), str(int(y + h / 2)),
                        "click", "1"], check=True)
        time.sleep(0.3)

    def key(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "120"] + list(names), check=True)
        time.sleep(0.3)

    def quit(self):
        self.proc.terminate()
        try:
            code = self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail(self.name + ": the window did not quit on SIGTERM")
        if code != 0:
            fail("%s: the window exited %d: %s" % (self.name, code, open(self.log.name).read()[-2000:]))


def write_store(data, values):
    """A store.db holding text values, as the game's own store keeps them."""
    import sqlite3
    os.makedirs(data, exist_ok=True)
    with sqlite3.connect(os.path.join(data, "store.db")) as con:
        con.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
                    " WITHOUT ROWID")
        for key, value in values.items():
            con.execute("INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?, 2, ?)", (key, value))


def replay(args, script, data, store=None):
    shutil.rmtree(data, ignore_errors=True)
    if store:
        write_store(data, store)
    run = subprocess.run([GAME, "--headless", "--ads", "house", "--data-dir", data, "--script", script] + args,
                         capture_output=True, text=True, cwd=os.path.dirname(script))
    if run.returncode != 0:
        fail("the replay of %s failed: %s" % (script, run.stderr[-2000:]))


def compare(session):
    """Replays the session headless; returns (moment, share of differing pixels, ok)."""
    replay(session.args, session.record, os.path.join(session.work, session.name + ".replay"), session.store)
    results = []
    for moment, mark in session.shots:
        headless = os.path.join(session.work, "shot-%d.png" % mark)
        shutil.move(headless, os.path.join(OUT, moment + ".headless.png"))
        share = compare_pictures(os.path.join(OUT, moment + ".window.png"), os.path.join(OUT, moment + ".headless.png"),
                                 os.path.join(OUT, moment + ".diff.png"), SHARE_TOLERANCE)
        ok = share <= SHARE_TOLERANCE
        results.append((moment, share, ok))
    return results


def first_session(work):
    s = Session(work, "fresh")
    time.sleep(1.5)
    s.picture("intro")
    time.sleep(8.5)
    s.picture("idle-with-banner")
    s.key("Escape")
    s.picture("exit-dialog")
    s.click("ExitNo")
    s.key("space")
    time.sleep(0.3)
    s.picture("play")
    s.key("p")
    s.picture("pause")
    s.key("p", "Up")
    time.sleep(0.4)
    s.key("o")
    s.picture("options-settings")
    s.click("scoreToggle")
    s.picture("options-ranking")
    s.click("aboutToggle")
    s.picture("options-about")
    s.click("optionToggle")
    s.click("customColorButton")
    s.click("editTopColorButton")
    s.picture("colour-picker")
    s.key("Escape")
    s.key("Escape")
    s.click("okButton")
    s.picture("options-closed")
    s.key("r")
    time.sleep(0.3)
    s.picture("interstitial")
    time.sleep(1.0)
    s.key("Escape")
    time.sleep(0.2)
    s.picture("reset-effect")
    time.sleep(3.0)
    s.picture("idle-after-reset")
    # No window manager here makes a window fullscreen: the game must still fill its window.
    s.key("F11")
    time.sleep(0.8)
    s.picture("f11-no-window-manager")
    s.quit()
    return s


def second_session(work):
    s = Session(work, "restored", ["--set", "TableData=" + ROW_SAVE])
    time.sleep(1.0)
    s.picture("restored-paused")
    s.key("p")
    time.sleep(0.2)
    subprocess.run(["xdotool", "key", "Up"], check=True)
    time.sleep(0.12)
    s.picture("row-clear")
    time.sleep(1.0)
    for _ in range(14):
        subprocess.run(["xdotool", "key", "Up"], check=True)
        time.sleep(0.45)
    s.picture("game-over")  # the well topped out: GAME OVER over the game's own score
    time.sleep(3.0)
    s.picture("game-over-interstitial")  # then the ad
    time.sleep(1.0)
    s.key("Escape")  # back closes the card once its close key is there
    time.sleep(0.5)
    s.picture("rate-dialog")  # a finished game, launched often enough: once the ad is closed
    s.key("Tab", "space")
    s.picture("rate-answered")
    s.quit()
    return s


def wide_session(work):
    s = Session(work, "wide", size=(1280, 720))
    time.sleep(10.0)
    s.key("Escape")
    s.picture("exit-dialog-1280x720")  # the dim covers the bars beside the console and the banner
    s.click("ExitNo")
    s.quit()
    return s


def geometry(wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", wid], capture_output=True, text=True, check=True).stdout
    x, y = re.search(r"Position: (-?\d+),(-?\d+)", out).groups()
    w, h = re.search(r"Geometry: (\d+)x(\d+)", out).groups()
    return int(x), int(y), int(w), int(h)


def reopened_session(work):
    """A window moved and quit opens again where it was, at its size."""
    data = os.path.join(work, "placed.data")
    s = Session(work, "placed-first", size=(400, 700), data=data)
    subprocess.run(["xdotool", "windowmove", "--sync", s.wid, "250", "120"], check=True)
    time.sleep(1.0)
    s.quit()
    s = Session(work, "placed", size=(400, 700), data=data, remembered=True)
    time.sleep(2.0)
    where = geometry(s.wid)
    if where != (250, 120, 400, 700):
        fail("the reopened window is at %s, not where it was (250, 120, 400 x 700)" % (where,))
    s.picture("reopened-at-its-place")
    s.quit()
    return s


def leaderboard_session(work, language):
    """The leaderboard panel's name box, in the player's language."""
    s = Session(work, "leaderboard-" + language, ["--device-language", language])
    time.sleep(10.0)
    s.key("o")
    s.click("aboutToggle")
    s.click("leaderboardButton")
    time.sleep(0.3)
    s.picture("leaderboard-" + language)
    s.quit()
    return s


# Names of several scripts on the online boards, one of them the player's own; a token is 64
# characters.
BOARD_TOKEN = "pictures-token-%d".ljust(65, "x")
BOARD_NAMES = ["Привет ユキ", "Ali علي", "mega-ユキ", "(علي)", "千代", "Zoë"]


KEPT_BOARDS = """
INSERT INTO bests (period, player_id, score)
  SELECT period, player_id, MAX(score) FROM (
    SELECT 0 AS period, player_id, score FROM scores
    UNION ALL SELECT played_at - played_at % 86400, player_id, score FROM scores
    UNION ALL SELECT (played_at / 86400 - (played_at / 86400 + 3) % 7) * 86400, player_id, score FROM scores
  ) s GROUP BY period, player_id;
DELETE FROM best_counts;
INSERT INTO best_counts (period, node, n)
  WITH RECURSIVE levels(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM levels WHERE k < 32),
  placed(period, i) AS (SELECT period, CASE WHEN score < 0 THEN 1 WHEN score > 4294967294 THEN 4294967295
                        ELSE score + 1 END FROM bests)
  SELECT period, ((i + (CAST(1 AS BIGINT) << k) - 1) >> k) << k, COUNT(*) FROM placed, levels
  WHERE (((i + (CAST(1 AS BIGINT) << k) - 1) >> k) & 1) = 1 GROUP BY 1, 2;
"""


def start_api(work):
    """A leaderboard server of its own, its boards filled straight into its database."""
    api = os.path.join(os.path.dirname(GAME), "stackwell-api")
    import socket
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]
    sock.close()
    db = os.path.join(work, "lb.db")
    proc = subprocess.Popen([api, "--port", str(port), "--database", db], stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "api.log"), "w"))
    import atexit
    atexit.register(proc.kill)  # whatever ends the test
    base = "http://127.0.0.1:%d/" % port
    import urllib.request
    for _ in range(100):
        try:
            urllib.request.urlopen(base + "stackwell", timeout=1).read()
            break
        except OSError:
            time.sleep(0.1)
    else:
        fail("the leaderboard server did not start")
    import hashlib
    import sqlite3
    now = int(time.time())
    with sqlite3.connect(db) as con:
        for i, name in enumerate(BOARD_NAMES):
            token = BOARD_TOKEN % i
            con.execute("INSERT INTO players (name, token_hash, created_at) VALUES (?, ?, ?)",
                        (name, hashlib.sha256(token.encode()).hexdigest(), now))
            con.execute("INSERT INTO scores (player_id, score, frames, played_at, replay_hash) VALUES (?, ?, ?, ?, ?)",
                        (i + 1, 9000 - 1000 * i, 3600, now, "pictures-%d" % i))
        # The server reads ranks from its kept bests and their counts: made here from the scores as
        # its own migration makes them.
        con.executescript(KEPT_BOARDS)
        # The leader's game is kept, to be watched: a recorded game of the corpus.
        con.execute("INSERT INTO game_replays (game_id, replay) VALUES (1, ?)", (kept_replay(),))
        con.execute("UPDATE bests SET game_id = 1 WHERE player_id = 1")
        # One secret for the day's seed, as servers over one store share theirs.
        con.execute("INSERT OR REPLACE INTO server_settings (name, value) VALUES ('challenge_secret', ?)",
                    ("5eed" * 16,))
        # Today's challenge has a leader, whose score through their game is the ghost raced (its
        # steps as the server notes them when it verifies a challenge game).
        day = now - now % 86400
        game = con.execute("INSERT INTO scores (player_id, score, frames, played_at, replay_hash, challenge_day)"
                           " VALUES (1, 460, 3600, ?, 'pictures-challenge', ?)", (now, day)).lastrowid
        con.execute("INSERT INTO game_replays (game_id, replay, ghost) VALUES (?, ?, ?)",
                    (game, kept_replay(), json.dumps(CHALLENGE_GHOST)))
    return proc, base


# The challenge leader's score by frame: far apart, so the moment a picture is taken falls well
# inside one step.
CHALLENGE_GHOST = [[60, 10], [200, 20], [330, 120], [900, 460]]


def full_pool():
    """Three tickets in the store: a signed-in session fetches none (each replay of it would,
    and the server limits how many a player gets), so its answers come in the same order."""
    expires = int(time.time()) + 6 * 86400
    return json.dumps([{"ticket": "pictures-pool-%d" % i, "seed": str(1000 + i), "expires": expires} for i in range(3)])


def kept_replay(which=0):
    """The replay of the corpus's `which`-th verified game that scored."""
    return kept_game(which)[1]


def kept_game(which):
    """(score, replay) of the corpus's `which`-th verified game that scored."""
    for line in open(os.path.join(ROOT, "tests", "rules", "corpus", "games.txt")):
        fields = line.split()
        if line.startswith("#") or len(fields) < 5:
            continue
        if fields[2] == "1" and int(fields[0]) > 0:
            if which == 0:
                return int(fields[0]), fields[4]
            which -= 1
    fail("no verified game in the corpus")


def online_board_session(work, base):
    """The online boards with names of several scripts, each run in its script's face."""
    s = Session(work, "online-board", ["--api-base-url", base],
                store={"LeaderboardToken": BOARD_TOKEN % 1, "LeaderboardName": BOARD_NAMES[1],
                       "LeaderboardTickets": full_pool()})
    time.sleep(10.0)
    s.key("o")
    s.click("aboutToggle")
    s.click("leaderboardButton")
    time.sleep(1.0)
    s.click("leaderboardAll")
    time.sleep(0.5)
    s.picture("online-board-names")
    # The leader's game watched at x8 to its end: the end is the same whenever the read came.
    s.click("BoardRow0")
    time.sleep(1.0)
    s.key("Right", "Right", "Right")
    time.sleep(6.0)
    s.picture("watch-end")
    s.quit()
    return s


def challenge_session(work, base):
    """The day's challenge raced: PLAY on the challenge's board, then the LCD shows the leader's
    ghost score at the same frame and the difference, where the clock stands."""
    s = Session(work, "challenge", ["--api-base-url", base],
                store={"LeaderboardToken": BOARD_TOKEN % 2, "LeaderboardName": BOARD_NAMES[2],
                       "LeaderboardTickets": full_pool()})
    time.sleep(10.0)
    s.key("o")
    s.click("aboutToggle")
    s.click("leaderboardButton")
    time.sleep(1.0)
    s.click("leaderboardChallenge")
    time.sleep(0.5)
    s.click("leaderboardPlayChallenge")
    time.sleep(0.5)
    # Pieces brought down held, so the own score moves too.
    for _ in range(3):
        subprocess.run(["xdotool", "keydown", "Down"], check=True)
        time.sleep(1.4)
        subprocess.run(["xdotool", "keyup", "Down"], check=True)
        time.sleep(0.2)
    s.picture("challenge")
    s.quit()
    return s


def own_best_session(work):
    """One's own best game, kept beside the local ranking, watched from it to its end, no server needed."""
    score, replay = kept_game(4)  # 28 s of play: its end is reached at x8
    ranking = {"players": [{"score": score, "name": "Zoë"}, {"score": 10, "name": "Zoë"}]}
    kept = {"games": [{"score": score, "name": "Zoë", "replay": replay}]}
    s = Session(work, "own-best",
                store={"RankingData": json.dumps(ranking, separators=(",", ":")),
                       "RankingReplays": json.dumps(kept, separators=(",", ":"))})
    time.sleep(10.0)
    s.key("o")
    s.click("scoreToggle")
    s.picture("ranking-watchable")  # the row with a kept game has its mark
    s.click("rankingRow0")
    time.sleep(0.5)
    s.key("Right", "Right", "Right")
    time.sleep(5.0)
    s.picture("watch-own-end")
    s.quit()
    return s


def main():
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            fail(tool + " is missing")
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith(".png"):
            os.remove(os.path.join(OUT, old))
    os.environ["SDL_AUDIODRIVER"] = "dummy"
    work = tempfile.mkdtemp(prefix="stackwell-pictures-")
    display = Display(work)
    api, base = start_api(work)
    try:
        sessions = [first_session(work), second_session(work), wide_session(work), reopened_session(work),
                    leaderboard_session(work, "ja"), leaderboard_session(work, "ar"),
                    online_board_session(work, base), challenge_session(work, base), own_best_session(work)]
    finally:
        for s in Session.running:
            if s.proc.poll() is None:
                s.proc.kill()
        display.close()
    failed = 0
    try:
        for s in sessions:
            for moment, share, ok in compare(s):
                print("pictures: %-18s %6.3f %% of pixels differ %s" % (moment, 100 * share, "" if ok else "  MISMATCH"))
                failed += not ok
    finally:
        api.terminate()  # the replays read the same boards
        api.wait()
    for s in sessions:  # what was played, to replay by hand
        shutil.copy(s.record, OUT)
    total = sum(len(s.shots) for s in sessions)
    print("pictures: the window (%s renderer) against the headless runner: %d passed, %d failed (pictures in %s)"
          % ("accelerated" if ACCELERATED else "software", total - failed, failed, OUT))
    docs = os.environ.get("PICTURES_DOCS")
    if docs and not failed:
        for moment, name in DOCS.items():
            shutil.copy(os.path.join(OUT, moment + ".window.png"), os.path.join(docs, name))
        print("pictures: %d window pictures written to %s" % (len(DOCS), docs))
    elif not ACCELERATED:
        # The README's pictures are the window's of today, as closely as window and runner agree.
        for moment, name in DOCS.items():
            if moment in DAY_DEPENDENT:
                continue
            committed = os.path.join(ROOT, "docs", name)
            share = compare_pictures(os.path.join(OUT, moment + ".window.png"), committed,
                                     os.path.join(OUT, "docs-" + name), SHARE_TOLERANCE)
            if share > SHARE_TOLERANCE:
                print("pictures: docs/%s is not what the window draws (%.3f %% of pixels differ): "
                      "PICTURES_DOCS=docs tests/window/pictures.py writes it anew" % (name, 100 * share))
                failed += 1
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
