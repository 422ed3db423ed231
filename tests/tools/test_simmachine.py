"""The simulated machine of the run command: the card simulator started with
the motor arguments tools/simmachine.py gives it, so that every motor a
machine type homes finds its lower limit and homes clear of it."""

import json
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import simmachine  # noqa: E402

CARDSIM = os.environ.get("VARNOK_CARDSIM", os.path.join(ROOT, "build", "tools", "cardsim", "cardsim"))
BOUND_S = 30.0
UPPER_END, LOWER_END, HOMED, HOME_FLAG = 1 << 0, 1 << 1, 1 << 2, 1 << 14

# The motors each machine type's homing runs (the Z axis present).
HOMED_MOTORS = {
    "cutting machine (type 0)": (1, 2, 3),
    "two platforms (type 1)": (1, 2, 3, 4),
    "two platforms with a camera axis": (1, 2, 3, 4, 7, 8),
    "coil, two heads (type 2)": (1, 2, 3, 5, 6),
    "double head": (1, 2, 3, 7),
}


def travels(arguments):
    """{motor: (low, high)} and {motor: position} from the arguments."""
    travel, position = {}, {}
    for option, value in zip(arguments[::2], arguments[1::2]):
        parts = [float(p) for p in value.split(":")]
        if option == "--travel":
            travel[int(parts[0])] = (parts[1], parts[2])
        elif option == "--position":
            position[int(parts[0])] = parts[1]
    return travel, position


def write_store(data, device):
    """A parameter store holding the device parameters, as the program keeps it."""
    os.makedirs(data, exist_ok=True)
    with sqlite3.connect(os.path.join(data, "VarnokCut.db")) as db:
        db.execute("create table VarnokDeviceParaData (jsonData text)")
        db.execute("insert into VarnokDeviceParaData values (?)", (json.dumps(device),))


class CardSim:
    def __init__(self, arguments):
        self.process = subprocess.Popen([CARDSIM, "--port", "0", "--time-scale", "0.01"] + arguments,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode("latin-1")
        prefix = "cardsim listening on 127.0.0.1:"
        if not line.startswith(prefix):
            self.close()
            raise RuntimeError("cardsim did not start: %r %r" % (line, self.process.stderr.read()))
        self.socket = socket.create_connection(("127.0.0.1", int(line[len(prefix):])), timeout=BOUND_S)

    def ask(self, request):
        self.socket.sendall(request.encode("latin-1") + b"\0")
        reply = b""
        while not reply.endswith(b"\0"):
            piece = self.socket.recv(4096)
            if not piece:
                raise RuntimeError("cardsim closed the link")
            reply += piece
        return reply[:-1].decode("latin-1")

    def status(self, motor):
        return int(self.ask("#%dMS" % motor))

    def wait_for(self, motor, bit):
        deadline = time.monotonic() + BOUND_S
        while not self.status(motor) & bit:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.005)
        return True

    def close(self):
        if getattr(self, "socket", None):
            self.socket.close()
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class MotorArguments(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="simmachine-test-")
        self.data = os.path.join(self.folder.name, "data")

    def tearDown(self):
        self.folder.cleanup()

    def test_every_motor_of_every_machine_type_homes_clear_of_its_limit(self):
        arguments = simmachine.motor_arguments(self.data)  # no store yet: the profile's parameters
        travel, position = travels(arguments)
        self.assertEqual(sorted(travel), list(range(1, 9)))
        sim = CardSim(arguments)
        try:
            homed = set()
            for machine, motors in HOMED_MOTORS.items():
                for motor in motors:
                    if motor in homed:
                        continue
                    with self.subTest(machine=machine, motor=motor):
                        low, high = travel[motor]
                        self.assertLess(low, 0)
                        self.assertAlmostEqual(float(sim.ask("#%dP" % motor)), position[motor])
                        self.assertEqual(sim.status(motor) & (UPPER_END | LOWER_END), 0)
                        # What homing does: to the lower end, then the search there.
                        sim.ask("#%dj-" % motor)
                        self.assertTrue(sim.wait_for(motor, HOME_FLAG), "no home flag")
                        self.assertAlmostEqual(float(sim.ask("#%dP" % motor)), low)
                        sim.ask("#%dhm" % motor)
                        self.assertTrue(sim.wait_for(motor, HOMED), "not homed")
                        self.assertAlmostEqual(float(sim.ask("#%dP" % motor)), 0.0)
                        self.assertEqual(sim.status(motor) & (UPPER_END | LOWER_END), 0)
                        homed.add(motor)
        finally:
            sim.close()

    def test_travels_follow_the_stored_ranges_and_motor_precisions(self):
        # Platform 2's range where it is set, platform 1's where it is not
        # (unset, or at a negative edge); each motor's own counts per mm.
        cases = [
            ({"cutRangeRight": 300.0, "cutRangeTop": 200.0, "cutRangeRight2": 250.0, "cutRangeTop2": 150.0},
             {1: 310, 2: 210, 4: 160, 5: 260, 6: 160, 8: 260}),
            ({"cutRangeRight": 300.0, "cutRangeTop": 200.0, "cutRangeRight2": -1500.0},
             {1: 310, 2: 210, 4: 210, 5: 310, 6: 210, 8: 310}),
        ]
        precision = {"measurePrecisionX": 1000.0, "measurePrecisionY": 800.0, "measurePrecisionZ": 500.0,
                     "measurePrecisionW": 2000.0, "measurePrecisionX2": 1000.0, "measurePrecisionY2": 400.0,
                     "measurePrecisionZ2": 250.0, "measurePrecisionW2": -100.0}
        scales = {1: 1000, 2: 800, 3: 500, 4: 2000, 5: 1000, 6: 400, 7: 250, 8: 100}
        for i, (platform, lengths) in enumerate(cases):
            with self.subTest(platform=platform):
                data = os.path.join(self.folder.name, "data%d" % i)
                write_store(data, {"platformParameter": platform, "motorParameter": precision})
                travel, position = travels(simmachine.motor_arguments(data))
                lengths = {**lengths, 3: 100, 7: 100}
                for motor in range(1, 9):
                    low, high = travel[motor]
                    self.assertEqual(high, lengths[motor] * scales[motor], motor)
                    self.assertEqual(low, -5 * scales[motor], motor)
                    self.assertEqual(position[motor], round(high / 2), motor)


if __name__ == "__main__":
    unittest.main()
