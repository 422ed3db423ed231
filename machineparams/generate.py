#!/usr/bin/env python3
"""Writes the properties of the parameter managers and their settings back-ends.

Run from anywhere: python3 machineparams/generate.py. One table per parameter
group drives both classes of the group: the manager (the edit buffer that
fromJson loads) and the back-end (what the machine reads, which copies from the
manager, rounds and writes the JSON section). The output goes into the regions
between "// <generated NAME>" and "// </generated>" of the class files and is
committed; everything outside the regions is written by hand.

Table columns, one row per property in the back-end's declared order:
  name     property name of the back-end (and JSON key unless json= says otherwise)
  type     int, bool, double, text, intlist, doublelist, boollist
  default  C++ value; "computed" leaves it to the hand-written constructor
  load     position in the manager's fromJson order, or "-" for a run-time
           property of the back-end that is never stored
  options  mgr=NAME (the manager's property name), json=KEY, round=FORMAT
           (three- or four-decimal rounding before toJson), mgrpos=N (position
           in the manager's declared order when it differs from the load order)
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "settings"))
from generate import locked_accessors, plain_accessors, replace_regions, setter  # noqa: E402

CPP = {
    "int": "int", "bool": "bool", "double": "double", "text": "QString",
    "intlist": "QList<int>", "doublelist": "QList<double>", "boollist": "QList<bool>",
}
ELEMENT = {"intlist": "int", "doublelist": "double", "boollist": "bool"}
READ = {
    "int": "jsonInt", "bool": "jsonBool", "double": "jsonDouble", "text": "jsonString",
    "intlist": "jsonInt", "doublelist": "jsonDouble", "boollist": "jsonBool",
}
SCALAR = {"int", "bool", "double"}


class Prop:
    def __init__(self, name, kind, default, load, options=()):
        self.name = name
        self.kind = kind
        self.default = default
        self.load = None if load == "-" else int(load)
        self.mgr = name
        self.json = name
        self.round = None
        self.mgrpos = None
        for opt in options:
            key, value = opt.split("=", 1)
            if key == "mgr":
                self.mgr = value
            elif key == "json":
                self.json = value
            elif key == "round":
                self.round = value
            elif key == "mgrpos":
                self.mgrpos = int(value)
            else:
                raise SystemExit("unknown option " + opt)

    @property
    def stored(self):
        return self.load is not None


def parse(text):
    rows = []
    for line in text.strip().splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, kind, default, load, *options = line.split()
        rows.append(Prop(name, kind, default, load, options))
    return rows


def literal(kind, default):
    if default == "computed":
        return None
    if kind == "double":
        return default if re.search(r"[.e]", default) else default + ".0"
    if kind in ("int", "bool"):
        return default
    if kind == "text":
        inner = default.strip('"')
        return 'QStringLiteral("%s")' % inner if inner else "QString()"
    if kind in ELEMENT:
        count, value = default.split("x")
        return "SettingAccess::filled<%s>(%s, %s)" % (ELEMENT[kind], count, value)
    raise ValueError(kind)


def param(kind):
    return CPP[kind] if kind in SCALAR else "const %s &" % CPP[kind]


def qkey(key):
    return 'QStringLiteral("%s")' % key


class ClassTables:
    """Declarations and accessors of one class. atomic: scalars are atomics
    (back-ends, whose scalars worker threads read); else plain members."""

    def __init__(self, cls, props, atomic):
        self.cls = cls
        self.props = props  # (name, kind, default literal) in declared order
        self.atomic = atomic

    def properties(self):
        return ["    Q_PROPERTY(%s %s READ %s WRITE %s NOTIFY %sChanged)"
                % (CPP[k], n, n, setter(n), n) for n, k, _ in self.props]

    def accessors(self):
        out = []
        for n, k, _ in self.props:
            out.append("    %s %s() const;" % (CPP[k], n))
            out.append("    void %s(%s value);" % (setter(n), param(k)))
        return out

    def signals(self):
        return ["    void %sChanged();" % n for n, _, _ in self.props]

    def members(self):
        out = []
        for n, k, d in self.props:
            init = "" if d is None else d
            if k in SCALAR:
                if self.atomic:
                    out.append("    std::atomic<%s> m_%s{%s};" % (CPP[k], n, init))
                else:
                    out.append("    %s m_%s%s;" % (CPP[k], n, " = " + init if init else "{}"))
            else:
                out.append("    mutable QMutex m_%sMutex;" % n)
                out.append("    %s m_%s%s;" % (CPP[k], n, " = " + init if init else ""))
        return out

    def definitions(self):
        c = self.cls
        out = []
        for n, k, _ in self.props:
            t = CPP[k]
            out.append("")
            if k in SCALAR and self.atomic:
                out += [
                    "%s %s::%s() const { return m_%s.load(); }" % (t, c, n, n),
                    "void %s::%s(%s value)" % (c, setter(n), param(k)),
                    "{",
                    "    if (m_%s.exchange(value) == value)" % n,
                    "        return;",
                    "    emit %sChanged();" % n,
                    "}",
                ]
            elif k in SCALAR:
                out += plain_accessors(c, n, t, param(k))
            else:
                out += locked_accessors(c, n, t, param(k))
        return out[1:]


class Group:
    """One parameter group: its manager and its back-end from one table.

    text_signal: the manager's fromJson emits on a changed text (else it loads
    texts silently under their mutex)."""

    def __init__(self, manager, backend, table, text_signal=False, sync_extra=()):
        self.manager = manager
        self.backend = backend
        self.rows = parse(table) if isinstance(table, str) else table
        self.text_signal = text_signal
        stored = [r for r in self.rows if r.stored]
        self.load_order = sorted(stored, key=lambda r: r.load)
        if any(r.mgrpos for r in stored):
            self.mgr_order = sorted(stored, key=lambda r: r.mgrpos)
        else:
            self.mgr_order = self.load_order
        loads = [r.load for r in stored]
        assert sorted(loads) == list(range(1, len(stored) + 1)), (manager, sorted(loads))

    def manager_tables(self):
        return ClassTables(self.manager, [(r.mgr, r.kind, literal(r.kind, r.default))
                                          for r in self.mgr_order], atomic=False)

    def backend_tables(self):
        return ClassTables(self.backend, [(r.name, r.kind, literal(r.kind, r.default))
                                          for r in self.rows], atomic=True)

    def from_json(self):
        out = []
        for r in self.load_order:
            v = "object.value(%s)" % qkey(r.json)
            out.append("    if (object.contains(%s))" % qkey(r.json))
            if r.kind in ELEMENT:
                out.append("        ParamAccess::loadElements(m_%sMutex, m_%s, %s, SettingAccess::%s, [this] { emit %sChanged(); });"
                           % (r.mgr, r.mgr, v, READ[r.kind], r.mgr))
            elif r.kind == "text" and not self.text_signal:
                out.append("        ParamAccess::loadText(m_%sMutex, m_%s, SettingAccess::jsonString(%s));"
                           % (r.mgr, r.mgr, v))
            else:
                out.append("        %s(SettingAccess::%s(%s));" % (setter(r.mgr), READ[r.kind], v))
        return out

    def sync(self):
        out = ["    %s *manager = %s::instance();" % (self.manager, self.manager)]
        for r in self.mgr_order:
            out.append("    %s(manager->%s());" % (setter(r.name), r.mgr))
        return out

    def refresh(self):
        return ["    emit %sChanged();" % r.name for r in self.mgr_order]

    def to_json(self):
        out = []
        for r in self.mgr_order:
            value = "%s()" % r.name
            if r.kind in ELEMENT:
                value = "SettingAccess::toJsonArray(%s)" % value
            out.append("    object.insert(%s, %s);" % (qkey(r.json), value))
        return out

    def round_values(self):
        return ['    %s(ParamAccess::roundedC(%s(), "%s"));' % (setter(r.name), r.name, r.round)
                for r in self.rows if r.round]

    def write(self):
        m = self.manager_tables()
        b = self.backend_tables()
        for tables in (m, b):
            replace_regions(os.path.join(HERE, tables.cls + ".h"), {
                "properties": tables.properties(), "accessors": tables.accessors(),
                "signals": tables.signals(), "members": tables.members(),
            })
        replace_regions(os.path.join(HERE, self.manager + ".cpp"), {
            "accessors": m.definitions(), "fromJson": self.from_json(),
        })
        regions = {"accessors": b.definitions(), "sync": self.sync(), "refresh": self.refresh(),
                   "toJson": self.to_json()}
        if any(r.round for r in self.rows):
            regions["roundValues"] = self.round_values()
        replace_regions(os.path.join(HERE, self.backend + ".cpp"), regions)


# Global switches: the back-end's declared order; the manager loads and declares
# them in the load order, which is also the order of the back-end's toJson keys.
GLOBAL = """
haveEmergencyStop        bool    false  1
noAllProcess             bool    false  2
blow                     bool    false  3
syncLocatorCut           bool    false  4
autoPullout              bool    false  5
noUseAxisZ               bool    false  6
opticalGrating           bool    false  7
syncLocatorFailePause    bool    false  8
useVacuumTest            bool    false  9
safetyDoorCheck          bool    false  10
useOneMarkLocator        bool    false  11
beepOnCutFinished        bool    false  12
useVacuumAdsorb          bool    false  13
showMsgOnCutFinished     bool    false  14
containMarkLocTime       bool    false  15
checkDriverAlarm         bool    false  16
noAutoLocAsRepeatCut     bool    false  17
checkRotate              bool    false  18
recogniseFailPullOut     bool    false  19
setMajorRcoType          bool    false  20
checkMarkNumBeforeLoc    bool    false  21
checkMarkLocBeforeCut    bool    false  22
rotate                   double  1.0    23  round=%.3f
maxPermitScale           double  0.12   24  round=%.3f
markLocatorMaxOffset     double  2.0    25  round=%.3f
maxOffsetX               double  2.0    26  round=%.3f
maxOffsetY               double  2.0    27  round=%.3f
markPointBindMode        bool    false  28
bootLogin                bool    true   29
mixCut                   bool    false  30
useIndepLayerPara        bool    false  31
useBlockCutByLayer       bool    true   32
useModifyStartPt         bool    false  36
offsetAngle              int     10     37
lowpassFreq              int     5      33
circleTolUm              double  10.0   34  round=%.3f
laserLagTimeUs           int     0      35
isSave                   bool    false  -
ctrlEnable               bool    false  -
"""

CAMERA = """
ccdType                            int     1        1
imageWidth                         double  1280.0   2   round=%.3f
imageHeight                        double  960.0    3   round=%.3f
testLeng                           double  2.0      4   round=%.3f
useCol                             bool    false    5
noCharacterCorrect                 bool    false    6
kcr                                double  200.0    7   round=%.3f
ZFCC                               double  0.0      8   round=%.3f
headHeight                         double  0.0      9   round=%.3f
ZFCC2                              double  0.0      10  round=%.3f
headHeight2                        double  0.0      11  round=%.3f
cutHeadHeight                      double  0.0      12  round=%.3f
multiCCDLocation                   bool    false    13
OBSC_X                             double  0.0      14  round=%.3f
OBSC_Y                             double  0.0      15  round=%.3f
leftCCDID                          int     0        16
OBSC_X2                            double  0.0      17  round=%.3f
OBSC_Y2                            double  0.0      18  round=%.3f
rightCCDID                         int     0        19
useFill                            bool    false    20
useCrus                            bool    false    21
useCircle                          bool    false    22
usetestShape                       bool    true     23
depictSize                         double  20.0     24  round=%.3f
repeatCnt                          double  1.0      25  round=%.3f
distance                           double  0.1      26  round=%.3f
testShape                          int     0        27
usingCCDID                         int     0        28
kcr2                               double  200.0    29  round=%.3f
freeCcdAxisWPos                    double  0.0      30  round=%.3f
powerLight                         int     30       31
powerLight2                        int     30       32
searchAround                       bool    false    33
searchRadius                       double  3.0      34  round=%.3f
accurateMarkLocMode                bool    false    35
markLocAllowance                   int     20       36
markLocatorFaileMoreModeRecognise  bool    false    37
recognizeDelay                     double  800.0    38  round=%.3f
maxRecognizeDelay                  double  2000.0   39  round=%.3f
curPlatNo                          int     1        -
ctrlEnable                         bool    false    -
startEnable                        bool    true     -
"""


def galvo_table():
    """The back-end's 70 properties; the load order is the group's key order."""
    rows = []
    ints = [("minJumpDelay", 0), ("laserOnDelay", 20), ("jumpLengthLimit", 0), ("laserOffDelay", 150),
            ("jumpSpeed", 5000), ("polygonDelay", 20), ("markSpeed", 150), ("jumpDelay", 260),
            ("markDelay", 150)]
    rows += ["%s int %d %d" % (n, d, i + 1) for i, (n, d) in enumerate(ints)]
    rows += ["corFile text computed -", "corFile2 text computed -",
             "ownFile text computed 11", "ownFile2 text computed 12",
             "maxBlockWidth double 50.0 13 round=%.3f", "maxBlockHeight double 50.0 14 round=%.3f",
             "minBlockHeight double 10.0 16 round=%.3f", "minBlockWidth double 10.0 15 round=%.3f",
             "laserFocus double 50.0 54 round=%.3f"]
    matrix = [("M11", "1.0"), ("M12", "0.0"), ("M21", "0.0"), ("M22", "1.0")]
    load = 17
    for suffix in ("", "_2"):
        for name, d in matrix:
            rows.append("linearTrans%s%s double %s %d round=%%.3f" % (name, suffix, d, load))
            load += 1
    for name in ("XO", "YO", "X1", "Y1"):
        rows.append("linearTrans%s double 0.0 %d round=%%.3f" % (name, load))
        load += 1
    coefficients = [(k + d, "1.0" if k == "K" else "0.0") for k in ("K", "D", "T") for d in ("nx", "px", "ny", "py")]
    for head, factor_load, first in (("", 10, 29), ("2", 41, 42)):
        rows.append("calibFactor%s double 810.0 %d round=%s" % (head, factor_load, "%.3f" if not head else "%.4f"))
        rows.append("caliTheroy%s double 0.0 -%s" % (head, "" if head else " round=%.3f"))
        rows.append("caliActual%s double 0.0 -%s" % (head, "" if head else " round=%.3f"))
        for i, (name, d) in enumerate(coefficients):
            rows.append("galvoCali%s%s double %s %d round=%%.4f" % (name[0].upper() + name[1:], head, d, first + i))
        for flag in ("Rvx", "Rvy", "SwtXY"):
            rows.append("galvoCali%s%s bool false -" % (flag, head))
    rows += ["scannerNo int 1 -", "isSave bool false -", "ctrlEnable bool false -", "rotateEnable bool false -"]
    assert len(rows) == 70
    return parse("\n".join(rows))


LASER = """
laserType            int     0             1
laserCommPara        text    "9600,N,8,1"  11
laserPort            int     1             3
laserPort2           int     1             4
interfaceMode        int     0             12
laserIS              double  34.0          5   round=%.3f
ldWorkTemperature    double  30.0          6   round=%.3f
laserIS1             double  31.0          10  round=%.3f
laserIS2             double  31.0          9   round=%.3f
laserFreq            double  50000.0       8   round=%.3f
powerPercent         double  50.0          7   round=%.3f
dutyCycle            double  50.0          15  round=%.3f
pulse                double  1.0           16  round=%.3f mgr=laserPulse
progressBarPercent   double  0.0           -
powerTurnOver        bool    false         2
currentMode          int     0             13
laserStatus          text    ""            14
progressBarText      text    ""            -
fiberLaserOpenText   text    ""            -
fiberLaserESText     text    ""            -
fiberLaserMOText     text    ""            -
redLightStatus       bool    true          -
powerCtrl            bool    false         17
pulseCtrl            bool    false         18
freqCtrl             bool    false         19
on_offCtrl           bool    false         20
laserOnTimes         double  5.0           21  round=%.3f
enableLaserOnTimes   bool    true          22
stoped               bool    false         -
ctrlEnable           bool    false         -
"""


def platform_table():
    rows = []
    for suffix in ("", "2"):
        for edge, d in (("Left", "0.0"), ("Top", "500.0"), ("Right", "500.0"), ("Bottom", "0.0")):
            rows.append("cutRange%s%s double %s" % (edge, suffix, d))
    for stem in ("locPosAbs", "fetchPosAbs", "loadPosAbs"):
        for suffix in ("", "2"):
            rows += ["%sX%s double 0.0" % (stem, suffix), "%sY%s double 0.0" % (stem, suffix)]
    rows += ['deviceName text "123"', "cutHeadExDistX double 0.0", "cutHeadOffsetX double 0.0",
             "cutHeadOffsetY double 0.0", "platfromZeroIndex int 1"]
    out = []
    for i, row in enumerate(rows):
        out.append(row + " %d" % (i + 1) + (" round=%.3f" if " double " in row else ""))
    out += ["curPlatNo int 1 -", "ctrlEnable bool false -", "updateProceArange bool false -",
            "getAbsPosType int 0 -"]
    return parse("\n".join(out))


MOTOR_AXES = ["X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"]


def motor_table():
    """Declared stem by stem, axes in order; loaded in another order."""
    stems = [
        ("measurePrecision", "double", "1000.0", "1000.0"),
        ("jogDirectReverse", "bool", "false", "false"),
        ("motorSpeed", "text", '"150"', '"30"'),
        ("motorManualSpeed", "text", '"100"', '"10"'),
        ("homeSpeed", "text", '"20"', '"10"'),
        ("motorLimitSpeed", "text", '"50"', '"20"'),
        ("softPosLimit", "int", "0", "0"),
        ("softNegLimit", "int", "0", "0"),
        ("useSoftPosLimit", "bool", "false", "false"),
        ("useSoftNegLimit", "bool", "false", "false"),
    ]
    load_order = []
    for stem in ("motorLimitSpeed", "softPosLimit", "softNegLimit", "measurePrecision", "motorManualSpeed",
                 "motorSpeed", "homeSpeed"):
        load_order += [stem + a for a in MOTOR_AXES]
    load_order += ["jogDirectReverse" + a for a in ["X", "Y", "Z", "W", "Z2", "W2", "X2", "Y2"]]
    for stem in ("useSoftNegLimit", "useSoftPosLimit"):
        load_order += [stem + a for a in MOTOR_AXES]
    load_order += ["dragonDoorDoubleDriver", "masterAxis2"]
    rows = []
    for stem, kind, default, zdefault in stems:
        for axis in MOTOR_AXES:
            rows.append((stem + axis, kind, zdefault if axis in ("Z", "Z2") else default))
    rows += [("dragonDoorDoubleDriver", "bool", "false"), ("masterAxis2", "bool", "false")]
    out = []
    for pos, (name, kind, default) in enumerate(rows):
        options = " round=%.3f" if name.startswith("measurePrecision") else ""
        out.append("%s %s %s %d mgrpos=%d%s" % (name, kind, default, load_order.index(name) + 1, pos + 1, options))
    out.append("ctrlEnable bool false -")
    assert len(out) == 83
    return parse("\n".join(out))


GROUPS = [
    Group("CGlobalParaManager", "CGlobalParameter", GLOBAL),
    Group("CCameraParaManager", "CameraSettingParameter", CAMERA),
    Group("CGalvoParaManager", "GalvoSettingParameter", galvo_table()),
    Group("CLaserParaManager", "LaserSettingParameter", LASER),
    Group("CPlatformParaManager", "PlatformSettingParameter", platform_table()),
    Group("CMotorParaManager", "MotorSettingParameter", motor_table(), text_signal=True),
]


if __name__ == "__main__":
    for group in GROUPS:
        group.write()
