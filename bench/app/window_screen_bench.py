#!/usr/bin/python3
"""The program's real window as the operator sees it.

Starts Xvfb (1920 x 1080) with openbox, then the built program (build/bin/Varnok
through tools/run, so with the card and laser simulators) on the xcb platform.
Each run: the drawing opened through "文件" -> "打开文件...", its path typed
into the file dialog; then wheel zooms and middle-button pans at the fitted
view, 3 and 6 notches in, then more of them until a minute of gestures has
passed. Measured from outside the process:
  - frames as they reach the X screen: the DAMAGE extension on the window,
    damage arriving within 4 ms of the previous counted as one frame;
  - the open's stall: _NET_WM_PING sent to the window every 5 ms from the
    dialog's Return until the window is at rest; the longest a ping went
    unanswered (the main thread's event loop answers it);
  - resident memory (/proc/PID/status VmRSS) before the open, after it and
    after the minute of gestures, over the drawing's entities.
The drawings are written by ezdxf (R2010) into the temporary folder once: n
entities over a 1 m square, a sixth each of short lines, arcs (r 0.5-5),
circles (r 0.5-5), closed 8-vertex polylines with bulges, 5-point splines and
1.5 mm texts.

  bench/app/window_screen_bench.py [--runs 3] [--entities 100000 1000]
      [--program-dir build/bin] [--shots DIR] [--no-gestures] [--perf DIR]
"""

import argparse
import math
import os
import random
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from Xlib import X, display, protocol, Xatom
from Xlib.ext import damage, xtest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIDTH, HEIGHT = 1920, 1080

# Where the window's controls are at 1920 x 1080, in the window (the ribbon's
# file button, the menu's "打开文件...", the middle of the canvas).
FILE_BUTTON = (33, 12)
OPEN_ENTRY = (90, 52)
CANVAS_CENTRE = (815, 520)


def drawing_path(n):
    path = os.path.join(tempfile.gettempdir(), "varnok-bench-screen-%d-1.dxf" % n)
    if os.path.exists(path):
        return path
    import ezdxf
    print("writing %s with ezdxf" % path, file=sys.stderr)
    rnd = random.Random(219)
    r = lambda a, b: round(rnd.uniform(a, b), 4)
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    for i in range(n):
        x, y = r(5, 995), r(5, 995)
        kind = i % 6
        if kind == 0:
            a = r(0, 2 * math.pi)
            length = r(0.5, 5)
            msp.add_line((x, y), (x + length * math.cos(a), y + length * math.sin(a)))
        elif kind == 1:
            msp.add_arc((x, y), r(0.5, 5), r(0, 180), r(180, 360))
        elif kind == 2:
            msp.add_circle((x, y), r(0.5, 5))
        elif kind == 3:
            s = r(0.5, 3)
            points = [(x + s * math.cos(k * math.pi / 4), y + s * math.sin(k * math.pi / 4), 0, 0,
                       0.3 if k % 2 else 0) for k in range(8)]
            msp.add_lwpolyline(points, format="xyseb", close=True)
        elif kind == 4:
            msp.add_spline([(x + k, y + r(-1, 1)) for k in range(5)])
        else:
            msp.add_text("T%d" % (i % 1000), dxfattribs={"height": 1.5, "insert": (x, y)})
    tmp = path + ".part"
    doc.saveas(tmp)
    os.replace(tmp, path)
    return path


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class Screen:
    """Xvfb with openbox on a free display."""

    def __init__(self, folder):
        self.folder = folder
        self.number = None
        self.server = None
        self.wm = None

    def start(self):
        for number in range(90, 130):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            self.server = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.folder, "xvfb.log"), "w"))
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % number):
                    break
                time.sleep(0.05)
            self.number = number
            break
        os.environ["DISPLAY"] = ":%d" % self.number
        time.sleep(0.3)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(self.folder, "openbox.log"), "w"))
        time.sleep(0.5)

    def stop(self):
        for p in (self.wm, self.server):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


class Watcher(threading.Thread):
    """Damage of one window and _NET_WM_PING round trips, on a connection of its own."""

    def __init__(self, window_id):
        super().__init__(daemon=True)
        self.d = display.Display()
        self.root = self.d.screen().root
        self.window = self.d.create_resource_object("window", window_id)
        self.ping_atom = self.d.intern_atom("_NET_WM_PING")
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        # The answer goes to the root window with the structure masks.
        self.root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.d.damage_query_version()
        self.damage_event = self.d.query_extension("DAMAGE").first_event + damage.DamageNotifyCode
        self.damage = self.window.damage_create(damage.DamageReportNonEmpty)
        self.lock = threading.Lock()
        self.frames = []  # times of the frames (first damage of each)
        self.last_damage = 0.0
        self.pings = {}  # serial -> sent
        self.latencies = []  # (sent, answered)
        self.serial = 1
        self.stopped = False
        self.pinging = False

    def run(self):
        while not self.stopped:
            while not self.stopped and self.d.pending_events():
                e = self.d.next_event()
                now = time.monotonic()
                if e.type == self.damage_event:
                    with self.lock:
                        if now - self.last_damage > 0.004:
                            self.frames.append(now)
                        self.last_damage = now
                    self.d.damage_subtract(self.damage, 0, 0)
                elif e.type == X.ClientMessage and e.client_type == self.protocols:
                    fmt, data = e.data
                    if data[0] == self.ping_atom:
                        with self.lock:
                            sent = self.pings.pop(data[1], None)
                            if sent is not None:
                                self.latencies.append((sent, now))
            if self.pinging:
                with self.lock:
                    self.pings[self.serial] = time.monotonic()
                ev = protocol.event.ClientMessage(
                    window=self.window, client_type=self.protocols,
                    data=(32, [self.ping_atom, self.serial, self.window.id, 0, 0]))
                self.window.send_event(ev, event_mask=0)
                self.serial += 1
            self.d.flush()
            time.sleep(0.005)

    def frames_between(self, t0, t1):
        with self.lock:
            return [t for t in self.frames if t0 <= t <= t1]

    def longest_unanswered(self, t0, t1):
        """The longest a ping sent in [t0, t1] waited (or still waits at t1)."""
        with self.lock:
            worst = max([a - s for s, a in self.latencies if t0 <= s <= t1] or [0])
            waiting = [t1 - s for s in self.pings.values() if t0 <= s <= t1]
        return max([worst] + waiting)

    def quiet_for(self, seconds):
        with self.lock:
            return time.monotonic() - self.last_damage >= seconds and not any(
                time.monotonic() - s > 0.05 for s in self.pings.values())


class Program:
    def __init__(self, folder, program_dir):
        self.folder = folder
        self.program_dir = program_dir
        self.process = None
        self.pid = None
        self.d = display.Display()
        self.root = self.d.screen().root

    def start(self):
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "runtime"),
            "VARNOK_TEST_BOX_ANSWERS": "有轴没有回零*=No",
        })
        env.pop("QT_QUICK_BACKEND", None)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.log = open(os.path.join(self.folder, "program.log"), "a")
        self.process = subprocess.Popen(
            [os.path.join(ROOT, "tools/run"), "--no-build", "--program-dir", self.program_dir, "--port", "0"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def program_pid(self):
        # tools/run execs the simulators' driver, which starts the program.
        out = subprocess.run(["pgrep", "-s", str(self.process.pid), "-x", "Varnok"], capture_output=True, text=True)
        pids = [int(p) for p in out.stdout.split()]
        return pids[0] if pids else None

    def windows(self):
        found = []
        atom = self.d.intern_atom("_NET_WM_PID")

        def walk(w):
            try:
                children = w.query_tree().children
            except Exception:
                return
            for c in children:
                try:
                    prop = c.get_full_property(atom, Xatom.CARDINAL)
                    attrs = c.get_attributes()
                except Exception:
                    continue
                if prop and prop.value[0] == self.pid and attrs.map_state == X.IsViewable:
                    g = c.get_geometry()
                    found.append((c, g.width, g.height, c.get_wm_name() or ""))
                else:
                    walk(c)
        walk(self.root)
        return found

    def main_window(self, timeout=90):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.pid is None:
                self.pid = self.program_pid()
            if self.pid:
                for w, width, height, name in self.windows():
                    if width >= WIDTH - 100 and height >= HEIGHT - 200:
                        return w
            time.sleep(0.25)
        raise RuntimeError("the main window did not show")

    def title(self, window):
        try:
            return window.get_wm_name()
        except Exception:
            return None

    def wait_window(self, predicate, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for w in self.windows():
                if predicate(w):
                    return w
            time.sleep(0.05)
        return None

    def close(self, window):
        """WM_DELETE_WINDOW, as the title bar's close button sends it."""
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        ev = protocol.event.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [self.d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(ev, event_mask=0)
        self.d.flush()

    def wait_gone(self, window, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if all(w[0].id != window.id for w in self.windows()):
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def screenshot(path):
    """The screen as a PNG."""
    d = display.Display()
    data = d.screen().root.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xffffffff).data
    rows = bytearray()
    for y in range(HEIGHT):
        line = data[y * WIDTH * 4:(y + 1) * WIDTH * 4]
        rgb = bytearray(WIDTH * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows += b"\0" + rgb

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(rows), 3)) + chunk(b"IEND", b""))
    d.close()


class Input:
    """Pointer input through XTEST, timed by this process."""

    def __init__(self):
        self.d = display.Display()

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))
        self.d.flush()

    def button(self, number, down):
        xtest.fake_input(self.d, X.ButtonPress if down else X.ButtonRelease, number)
        self.d.flush()

    def click(self, number):
        self.button(number, True)
        self.button(number, False)


def paced(events, interval, step):
    start = time.monotonic()
    for i in range(events):
        target = start + i * interval
        delay = target - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        step(i)


def gesture_figures(watcher, t0, t1):
    frames = watcher.frames_between(t0, t1)
    times = [t0] + frames + [t1]
    gap = max(b - a for a, b in zip(times, times[1:]))
    return len(frames) / (t1 - t0), gap * 1000


def zoom_gesture(inp, watcher, centre):
    """40 notches at 40 a second about the canvas' middle: five in, five out."""
    inp.move(*centre)
    t0 = time.monotonic()
    paced(40, 0.025, lambda i: inp.click(4 if (i // 5) % 2 == 0 else 5))
    return gesture_figures(watcher, t0, time.monotonic())


def pan_gesture(inp, watcher, centre):
    """Middle button held, 250 moves of 4 px at 125 a second, turning every 20."""
    x, y = centre
    inp.move(x, y)
    inp.button(2, True)
    t0 = time.monotonic()
    pos = [x, y]

    def step(i):
        sign = 1 if (i // 20) % 2 == 0 else -1
        pos[0] += 4 * sign
        pos[1] += 2 * sign
        inp.move(*pos)
    paced(250, 0.008, step)
    t1 = time.monotonic()
    inp.button(2, False)
    return gesture_figures(watcher, t0, t1)


def settle(watcher, quiet=1.0, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if watcher.quiet_for(quiet):
            return True
        time.sleep(0.05)
    return False


def one_run(args, folder, n, path, shots):
    program = Program(folder, args.program_dir)
    program.start()
    result = {"entities": n, "load_before": load_average()}
    watcher = None
    try:
        window = program.main_window()
        origin = window.translate_coords(program.root, 0, 0)
        at = lambda p: (p[0] - origin.x, p[1] - origin.y)
        watcher = Watcher(window.id)
        watcher.start()
        time.sleep(2.0)
        # The login that the profile asks for at start: closed unanswered.
        login = program.wait_window(lambda w: w[1] < WIDTH - 100, 15)
        if login:
            program.close(login[0])
            if program.wait_window(lambda w: w[1] < WIDTH - 100, 0.1) and not program.wait_gone(login[0]):
                raise RuntimeError("the login did not close")
        settle(watcher, 1.5)
        if shots:
            screenshot(os.path.join(shots, "start.png"))
        before = resident_bytes(program.pid)
        inp = Input()
        inp.move(*at(FILE_BUTTON))
        inp.click(1)
        time.sleep(0.8)
        if shots:
            screenshot(os.path.join(shots, "menu.png"))
        # The menu's first entry: "打开文件...".
        inp.move(*at(OPEN_ENTRY))
        inp.click(1)
        dialog = program.wait_window(lambda w: w[1] < WIDTH - 100 and w[2] > 200)
        if dialog is None:
            raise RuntimeError("the file dialog did not show")
        time.sleep(1.0)
        xdotool("type", "--delay", "2", path)
        time.sleep(0.5)
        if shots:
            screenshot(os.path.join(shots, "dialog.png"))
        watcher.pinging = True
        t0 = time.monotonic()
        xdotool("key", "Return")
        # The open is over when the title names the drawing and the window is at rest.
        name = os.path.basename(path)
        end = time.monotonic() + 120
        while time.monotonic() < end and name not in (program.title(window) or ""):
            time.sleep(0.02)
        # The drawing taken in is painted after the title changed (during the
        # read the main window has nothing new to show).
        titled = time.monotonic()
        while time.monotonic() < end and watcher.last_damage < titled:
            time.sleep(0.01)
        settle(watcher, 1.0, 120)
        t1 = watcher.last_damage
        result["open_s"] = t1 - t0
        result["stall_ms"] = watcher.longest_unanswered(t0, time.monotonic()) * 1000
        rest = time.monotonic()
        time.sleep(2.0)
        result["rest_frames_per_s"] = len(watcher.frames_between(rest, time.monotonic())) / 2.0
        if shots:
            screenshot(os.path.join(shots, "opened-%d.png" % n))
        after = resident_bytes(program.pid)
        result["resident_open_MB"] = (after - before) / 2**20
        result["B_per_entity_open"] = (after - before) / n
        if args.no_gestures:
            return result
        profiler = None
        if args.perf:
            profiler = subprocess.Popen(
                ["perf", "record", "-F", "499", "-g", "-p", str(program.pid), "-o",
                 os.path.join(args.perf, "gestures-%d.data" % n)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        gestures_start = time.monotonic()
        for level, notches in (("fitted", 0), ("3 in", 3), ("6 in", 3)):
            inp.move(*at(CANVAS_CENTRE))
            for _ in range(notches):
                inp.click(4)
                time.sleep(0.1)
            settle(watcher, 0.6)
            for name, gesture in (("zoom", zoom_gesture), ("pan", pan_gesture)):
                rates, gaps = [], []
                for _ in range(3):
                    rate, gap = gesture(inp, watcher, at(CANVAS_CENTRE))
                    rates.append(rate)
                    gaps.append(gap)
                    settle(watcher, 0.4)
                result["%s %s fps" % (name, level)] = statistics.median(rates)
                result["%s %s fps min" % (name, level)] = min(rates)
                result["%s %s gap_ms" % (name, level)] = max(gaps)
            if shots:
                screenshot(os.path.join(shots, "level-%d-%d.png" % (n, notches)))
        if profiler:
            profiler.send_signal(signal.SIGINT)
            profiler.wait(60)
        # More of the same until a minute of gestures has passed.
        while time.monotonic() - gestures_start < 60:
            zoom_gesture(inp, watcher, at(CANVAS_CENTRE))
            pan_gesture(inp, watcher, at(CANVAS_CENTRE))
        settle(watcher, 1.0)
        time.sleep(2.0)
        result["B_per_entity_gestures"] = (resident_bytes(program.pid) - before) / n
        return result
    finally:
        result["load_after"] = load_average()
        if watcher:
            watcher.stopped = True
            watcher.join(2)
        program.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--entities", type=int, nargs="+", default=[100000, 1000])
    parser.add_argument("--program-dir", default=os.path.join(ROOT, "build/bin"))
    parser.add_argument("--shots", help="folder for screenshots of the steps")
    parser.add_argument("--no-gestures", action="store_true")
    parser.add_argument("--perf", help="folder for perf records of the first gestures")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit("window_screen_bench: %s is missing (apt-get install xvfb openbox xdotool python3-xlib)" % tool)
    paths = {n: drawing_path(n) for n in args.entities}
    folder = tempfile.mkdtemp(prefix="varnok-bench-screen-")
    screen = Screen(folder)
    screen.start()
    try:
        for run in range(args.runs):
            for n in args.entities:
                shots = args.shots if run == 0 else None
                if shots:
                    os.makedirs(shots, exist_ok=True)
                result = one_run(args, folder, n, paths[n], shots)
                print("run %d: %s" % (run + 1, " | ".join(
                    "%s %s" % (k, ("%.1f" % v) if isinstance(v, float) else v) for k, v in result.items())),
                    flush=True)
    finally:
        screen.stop()
        print("logs: %s" % folder, file=sys.stderr)


if __name__ == "__main__":
    main()
