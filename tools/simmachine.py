#!/usr/bin/python3
"""Starts Varnok from a program folder, against the simulated machine when no
real card is configured.

    tools/simmachine.py --program-dir DIR [--port N] [--physical] [--] [program arguments]

A real card is configured when "card/address" in the program's settings file
($XDG_CONFIG_HOME/Brontix/Varnok.conf) names an address other than a loopback
one. Then the program starts alone. Otherwise this script
  - copies the simulated profile (tools/simprofile/*.json) into DIR/data before
    a first start (no DIR/data/VarnokCut.db yet),
  - starts the card simulator on port N (5000; 0 picks a free port) and writes
    that port into "card/port"; a simulator already answering "ver" on a taken
    port is used as it is, anything else there stops the script; its eight
    motors get travel ranges from the device parameters (so homing finds their
    limits on every machine type), its buffers run their lines, and it logs the motor commands and
    every line it runs to DIR/Log/cardsim.log; with --physical its lines take
    the time their moves and waits take (the two-axis flying library needs
    that to end a flight),
  - starts the laser simulator with the responder of the configured laser on
    COM<laserPort> of a private serial folder, exported as VARNOK_SERIAL_DIR,
  - gives the card simulator the camera scene tools/simprofile/scene/CameraScene.json
    (marks where the camera looks after homing and around the table's centre)
    and a fresh camera folder DIR/camsim-scene, where it keeps each camera's
    picture at the axes' positions and the camera stand-in's configuration
    camsim.json; prints the folder,
  - points the MVS camera at the camera stand-in: exports VARNOK_CAMSIM to the
    camera folder's camsim.json (when the simulator is not ours: to the
    stand-in's sample, written once into DIR/camsim-sample by camsim
    --write-sample) and VARNOK_MVS_LIBRARY to DIR/libcamsim_mvs.so, each unless
    already set (it starts no process),
  - prints the simulators' process ids, runs the program, and, however it ends,
    stops the simulators it started and removes the serial folder.
While a copy of the program runs (its instance lock is held) it starts
nothing and exits with 1.
The exit code is the program's (128 + signal when a signal ended it).
"""

import argparse
import ctypes
import errno
import fcntl
import ipaddress
import json
import math
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROFILE = os.path.join(ROOT, "tools", "simprofile")
# The card simulator's camera scene, beside the profile (in a folder of its
# own, so it is not copied with it), and the folder beside the program where
# the simulator keeps the cameras' pictures.
SCENE = os.path.join(PROFILE, "scene", "CameraScene.json")
CAMERA_FOLDER = "camsim-scene"
START_BOUND_S = 10.0

# Laser types of the hardware configuration and the laser simulator's
# responder that speaks each one's protocol. Types without an entry have no
# serial link the simulator serves (none, the card-driven fiber, telnet) or no
# responder yet.
RESPONDERS = {
    2: "uv", 3: "sp-pulseo355", 4: "uv", 6: "huaeayspruce-q532", 7: "huaeayspruce-poplar355",
    8: "huaeayspruce-35512", 10: "aio-dsh355", 11: "jpt-fiber", 12: "edgewave", 13: "edgewave",
    14: "ypp-gn20", 15: "uv-aopico", 16: "jpt-seal355", 17: "haimuxing", 19: "guoshen",
    20: "grace-blazer", 21: "huaeayspruce-35510", 22: "bellin", 23: "luogen-lns532", 25: "kaipulin",
}


def say(text):
    print("run: " + text, flush=True)


# --- the program's settings file (QSettings, INI format) ---------------------

def settings_path():
    base = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(base, "Brontix", "Varnok.conf")


def setting_lines(path):
    """The settings file's lines as bytes: the program's QSettings file may hold
    any bytes (a damaged file among them), and lines this script does not set
    are kept byte for byte."""
    with open(path, "rb") as f:
        return f.read().splitlines()


def section_of(line):
    stripped = line.strip()
    if stripped.startswith(b"[") and stripped.endswith(b"]"):
        return stripped[1:-1].decode("utf-8", "replace")
    return None


def read_setting(path, section, key):
    try:
        lines = setting_lines(path)
    except OSError:
        return None
    current = None
    for line in lines:
        stripped = line.strip()
        name = section_of(line)
        if name is not None:
            current = name
        elif current == section and b"=" in stripped:
            name, value = stripped.split(b"=", 1)
            if name.strip().decode("utf-8", "replace") == key:
                value = value.strip().decode("utf-8", "replace")
                if len(value) >= 2 and value[0] == value[-1] == '"':
                    value = value[1:-1]
                return value
    return None


def write_setting(path, section, key, value):
    """Sets one key, keeping every other line of the file as it stands."""
    try:
        lines = setting_lines(path)
    except FileNotFoundError:
        lines = []
    entry = ("%s=%s" % (key, value)).encode("utf-8")
    current = None
    insert_at = None  # after the last entry of the section
    for i, line in enumerate(lines):
        stripped = line.strip()
        name = section_of(line)
        if name is not None:
            current = name
            if current == section and insert_at is None:
                insert_at = i + 1
        elif current == section and b"=" in stripped:
            if stripped.split(b"=", 1)[0].strip().decode("utf-8", "replace") == key:
                lines[i] = entry
                break
            insert_at = i + 1
    else:
        if insert_at is None:
            if lines and lines[-1].strip():
                lines.append(b"")
            lines += [("[%s]" % section).encode("utf-8"), entry]
        else:
            lines.insert(insert_at, entry)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".run-tmp"
    with open(temporary, "wb") as f:
        f.write(b"\n".join(lines) + b"\n")
    os.replace(temporary, path)


def is_loopback(address):
    if address is None or address.strip() == "":
        return True  # the program's default, 127.0.0.1
    address = address.strip()
    if address.lower() == "localhost":
        return True
    try:
        return ipaddress.ip_address(address).is_loopback
    except ValueError:
        return False


# --- the simulated profile and the configured laser ---------------------------

def copy_profile(data):
    os.makedirs(data, exist_ok=True)
    copied = []
    for name in sorted(os.listdir(PROFILE)):
        target = os.path.join(data, name)
        if name.endswith(".json") and not os.path.exists(target):
            shutil.copyfile(os.path.join(PROFILE, name), target)
            copied.append(name)
    return copied


def device_section(data, name):
    """A section of the device parameters: from the store when it exists, else from the profile."""
    section = None
    store = os.path.join(data, "VarnokCut.db")
    if os.path.exists(store):
        try:
            with sqlite3.connect("file:%s?mode=ro" % store, uri=True) as db:
                row = db.execute("select jsonData from VarnokDeviceParaData").fetchone()
            section = json.loads(row[0]).get(name) if row else None
        except (sqlite3.Error, ValueError, TypeError, AttributeError):
            section = None
    if not isinstance(section, dict):
        with open(os.path.join(PROFILE, "DeviceParameter.json"), encoding="utf-8") as f:
            section = json.load(f).get(name, {})
    return section if isinstance(section, dict) else {}


def configured_laser(data):
    """(laser type, port)."""
    section = device_section(data, "laserParameter")
    try:
        return int(section.get("laserType", 0)), int(section.get("laserPort", 1))
    except (TypeError, ValueError):
        return 0, 1


def number(section, key, default):
    value = section.get(key, default)
    return float(value) if isinstance(value, (int, float)) and math.isfinite(value) else default


# Travel beyond the cutting range, the Z axes', and the limit switch's
# distance below home, in mm.
TRAVEL_MARGIN_MM = 10.0
Z_TRAVEL_MM = 100.0
LIMIT_BELOW_HOME_MM = 5.0

# The card's eight motors, each with the cutting range edge (of platform 1, or
# of platform 2 with platform 1's as the fallback) its travel runs over, or
# None for a Z axis, and the motor setting of its counts per mm. Motor 4 is
# platform 2's Y on the two-platform machine (axisCtrlMode 1), motors 5 and 6
# its X2 and Y2 where platform 2 has motors of its own, and which motors a
# homing runs depends on the machine type chosen in the running program, so
# every motor gets its travel.
MOTORS = (
    (1, ("cutRangeRight",), "measurePrecisionX"),
    (2, ("cutRangeTop",), "measurePrecisionY"),
    (3, None, "measurePrecisionZ"),
    (4, ("cutRangeTop2", "cutRangeTop"), "measurePrecisionW"),
    (5, ("cutRangeRight2", "cutRangeRight"), "measurePrecisionX2"),
    (6, ("cutRangeTop2", "cutRangeTop"), "measurePrecisionY2"),
    (7, None, "measurePrecisionZ2"),
    (8, ("cutRangeRight2", "cutRangeRight"), "measurePrecisionW2"),
)
RANGE_DEFAULTS = {"cutRangeRight": 600.0, "cutRangeTop": 400.0}


def range_edge(platform, keys):
    """The first of keys whose value is a positive edge, else the last key's
    default: a platform-2 range left unset (or at its negative default) takes
    platform 1's."""
    for key in keys:
        value = number(platform, key, 0.0)
        if value > 0.0:
            return value
    return RANGE_DEFAULTS[keys[-1]]


def motor_arguments(data):
    """--travel and --position for the eight motors: each motor stands in the
    middle of its travel, which runs over the cutting range. Homing runs to
    the lower end and counts from 0 there while the range keeps its counts,
    so the lower end lies below 0: the homed motor stands clear of its limit
    switch."""
    platform = device_section(data, "platformParameter")
    motors = device_section(data, "motorParameter")
    arguments = []
    for motor, keys, precision in MOTORS:
        length = Z_TRAVEL_MM if keys is None else range_edge(platform, keys) + TRAVEL_MARGIN_MM
        scale = abs(number(motors, precision, 1000.0) or 1000.0)
        low, high = -LIMIT_BELOW_HOME_MM * scale, length * scale
        arguments += ["--travel", "%d:%.0f:%.0f" % (motor, low, high), "--position", "%d:%.0f" % (motor, high / 2)]
    return arguments


# --- the simulators ------------------------------------------------------------

def find_tool(program_dir, name):
    for candidate in (os.path.join(program_dir, name), os.path.join(ROOT, "build", "tools", name, name)):
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None


def end_with_parent():
    # A simulator must not outlive this script, even when it is killed.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def answers_ver(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2.0) as s:
            s.sendall(b"ver\0")
            reply = b""
            while not reply.endswith(b"\0") and len(reply) < 4096:
                piece = s.recv(4096)
                if not piece:
                    break
                reply += piece
    except OSError:
        return None
    text = reply.rstrip(b"\0").decode("latin-1")
    if not reply.endswith(b"\0") or not text or text.startswith("["):
        return None
    return text


def drain(stream):
    for _ in iter(stream.readline, b""):
        pass


# Lines the simulated card runs per second: fast enough that a job takes
# seconds, slow enough that pause and stop can be seen.
GALVO_LINES_PER_S = 2000
PROGRAM_LINES_PER_S = 500


def start_card_simulator(cardsim, port, extra):
    """(process or None when an answering simulator is used, its port)."""
    process = subprocess.Popen([cardsim, "--port", str(port), "--galvo-drain-rate", str(GALVO_LINES_PER_S),
                                "--program-rate", str(PROGRAM_LINES_PER_S)] + extra,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, preexec_fn=end_with_parent)
    line = process.stdout.readline().decode("latin-1", "replace")
    prefix = "cardsim listening on 127.0.0.1:"
    if line.startswith(prefix):
        threading.Thread(target=drain, args=(process.stdout,), daemon=True).start()
        threading.Thread(target=drain, args=(process.stderr,), daemon=True).start()
        return process, int(line[len(prefix):].strip())
    process.wait()
    error = process.stderr.read().decode("latin-1", "replace").strip()
    if port != 0:
        board = answers_ver(port)
        if board is not None:
            say("a card simulator already answers on port %d (%s): using it" % (port, board))
            return None, port
    raise RuntimeError("port %d: %s; nothing there answers as a card simulator" % (port, error or "cannot listen"))


def start_laser_simulator(lasersim, serial_dir, com, responder):
    process = subprocess.Popen([lasersim, "--com", str(com), "--responder", responder, "--serial-dir", serial_dir],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                               preexec_fn=end_with_parent)
    link = os.path.join(serial_dir, "COM%d" % com)
    deadline = time.monotonic() + START_BOUND_S
    while not os.path.exists(link):
        if process.poll() is not None:
            raise RuntimeError("lasersim ended: " + process.stderr.read().decode("latin-1", "replace").strip())
        if time.monotonic() > deadline:
            stop(process)
            raise RuntimeError("lasersim did not link %s" % link)
        time.sleep(0.02)
    threading.Thread(target=drain, args=(process.stderr,), daemon=True).start()
    return process


def fresh_folder(path):
    """An empty folder at path, whatever stood there."""
    if os.path.islink(path) or (os.path.exists(path) and not os.path.isdir(path)):
        os.remove(path)
    else:
        shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def camera_stand_in(program_dir, env, camera_folder=None):
    """Points the MVS camera at the camera stand-in: the card simulator's
    camera folder when there is one, else the stand-in's sample; returns the
    line to print."""
    config = env.get("VARNOK_CAMSIM")
    if not config and camera_folder:
        config = os.path.join(camera_folder, "camsim.json")
        env["VARNOK_CAMSIM"] = config
    if not config:
        config = os.path.join(program_dir, "camsim-sample", "camsim.json")
        if not os.path.exists(config):
            camsim = find_tool(program_dir, "camsim")
            if not camsim:
                return "camera stand-in: camsim is not built (beside the program): no camera"
            try:
                written = subprocess.run([camsim, "--write-sample", os.path.dirname(config)], stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=START_BOUND_S)
            except (OSError, subprocess.TimeoutExpired) as error:
                return "camera stand-in: camsim --write-sample failed (%s): no camera" % error
            if written.returncode != 0:
                return "camera stand-in: %s: no camera" % written.stderr.decode("utf-8", "replace").strip()
        env["VARNOK_CAMSIM"] = config
    env.setdefault("VARNOK_MVS_LIBRARY", os.path.join(program_dir, "libcamsim_mvs.so"))
    try:
        with open(config, encoding="utf-8") as f:
            devices = json.load(f).get("devices")
        count = len(devices) if isinstance(devices, list) else 0
    except (OSError, ValueError, AttributeError):
        count = 0
    return "camera stand-in: %d camera(s) from %s" % (count, config)


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# --- a copy already running ----------------------------------------------------------

def private_folder(path):
    """The folder the program would take for its locks: a folder of this user,
    no link, or one it can still create."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return os.path.isdir(os.path.dirname(path.rstrip("/")) or "/")
    except OSError:
        return False
    return os.path.isdir(path) and not os.path.islink(path) and st.st_uid == os.geteuid()


def lock_folder(program_dir):
    """Where the program keeps its named locks, chosen as it chooses them."""
    given = os.environ.get("VARNOK_LOCK_DIR")
    if given:
        return given
    candidates = []
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime:
        candidates.append(os.path.join(runtime, "varnok"))
    candidates += [os.path.join(program_dir, "data", "locks"), "/tmp/varnok-%d" % os.geteuid()]
    for folder in candidates:
        if private_folder(folder):
            return folder
    return None


def running_copy(program_dir):
    """The instance lock's path while a program of this user holds it, else None."""
    folder = lock_folder(program_dir)
    if not folder:
        return None
    path = os.path.join(folder, "Varnok.lock")
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        fcntl.flock(fd, fcntl.LOCK_UN)
        return None
    except OSError as error:
        return path if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN) else None
    finally:
        os.close(fd)


# --- the program ------------------------------------------------------------------

def run_program(command, env):
    program = subprocess.Popen(command, env=env)

    def forward(signum, _frame):
        if program.poll() is None:
            program.send_signal(signum)

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, forward)
    code = program.wait()
    return 128 - code if code < 0 else code


def main(argv):
    parser = argparse.ArgumentParser(description="Starts Varnok, against the simulated machine when no real "
                                                 "card is configured.")
    parser.add_argument("--program-dir", required=True, help="folder holding Varnok and libPelcard.so")
    parser.add_argument("--port", type=int, default=5000, help="card simulator port (0: any free port)")
    parser.add_argument("--physical", action="store_true",
                        help="the card simulator's physical timing (two-axis flying runs)")
    # Everything after "--" is the program's, whatever it looks like.
    split = argv.index("--") if "--" in argv else len(argv)
    options, rest = parser.parse_known_args(argv[:split])
    rest += argv[split + 1:]
    if not 0 <= options.port <= 65535:
        parser.error("--port wants 0..65535")
    program_dir = os.path.abspath(options.program_dir)
    command = [os.path.join(program_dir, "Varnok")] + rest
    if not os.access(command[0], os.X_OK):
        say("no program at %s" % command[0])
        return 2
    # Before anything is touched: a second start would take the running
    # copy's log, simulator port and settings.
    held = running_copy(program_dir)
    if held:
        say("Varnok is already running (its instance lock %s is held): nothing started" % held)
        return 1

    settings = settings_path()
    address = read_setting(settings, "card", "address")
    if not is_loopback(address):
        say("card at %s: starting without simulators" % address)
        return run_program(command, os.environ.copy())

    cardsim = find_tool(program_dir, "cardsim")
    lasersim = find_tool(program_dir, "lasersim")
    if not cardsim or not lasersim:
        say("the simulators are not built (cardsim, lasersim beside the program or in build/tools)")
        return 2

    data = os.path.join(program_dir, "data")
    if not os.path.exists(os.path.join(data, "VarnokCut.db")):
        copied = copy_profile(data)
        if copied:
            say("first start: simulated machine profile copied (%s)" % ", ".join(copied))

    card = laser = None
    serial_dir = tempfile.mkdtemp(prefix="varnok-serial-")
    try:
        try:
            trace = os.path.join(program_dir, "Log", "cardsim.log")
            os.makedirs(os.path.dirname(trace), exist_ok=True)
            if os.path.exists(trace):
                os.remove(trace)  # one start's run at a time
            extra = motor_arguments(data) + ["--trace", trace] + (["--physical"] if options.physical else [])
            camera_folder = None
            if os.path.isfile(SCENE):
                camera_folder = os.path.join(program_dir, CAMERA_FOLDER)
                fresh_folder(camera_folder)
                extra += ["--scene", SCENE, "--camera-dir", camera_folder]
            card, port = start_card_simulator(cardsim, options.port, extra)
            write_setting(settings, "card", "port", port)
            laser_type, com = configured_laser(data)
            responder = RESPONDERS.get(laser_type)
            if responder:
                laser = start_laser_simulator(lasersim, serial_dir, com, responder)
        except (RuntimeError, OSError) as error:
            say(str(error))
            return 1
        say("card simulator on 127.0.0.1:%d, pid %s" % (port, card.pid if card else "(not ours)"))
        if card:
            say("card simulator log (motor commands and the lines it runs): %s" % trace)
        if not card:
            camera_folder = None  # another simulator draws no pictures there
        if camera_folder:
            say("camera pictures (the card simulator's scene at the axes' positions): %s" % camera_folder)
        if laser:
            say("laser simulator (%s) on COM%d, pid %d" % (responder, com, laser.pid))
        else:
            say("laser type %d: no laser simulator" % laser_type)
        env = os.environ.copy()
        env["VARNOK_SERIAL_DIR"] = serial_dir
        say(camera_stand_in(program_dir, env, camera_folder))
        return run_program(command, env)
    finally:
        stop(laser)
        stop(card)
        shutil.rmtree(serial_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
