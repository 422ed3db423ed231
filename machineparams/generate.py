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
  type     int, bool, double, text, intlist, doublelist, boollist, stringlist
           (stringlist only for run-time properties)
  default  C++ value; "computed" leaves it to the hand-written constructor
  load     position in the manager's fromJson order, or "-" for a run-time
           property of the back-end that is never stored
  options  mgr=NAME (the manager's property name), json=KEY, round=FORMAT
           (three- or four-decimal rounding before toJson), mgrpos=N (position
           in the manager's declared order when it differs from the load order),
           mgrdefault=VALUE (the manager's default when it differs), noload (held
           and copied but never loaded or stored), job (also in a job file's
           "overallOffset" object), ownsetter (the setter is declared here and
           written by hand outside the regions), mgronly (a stored value of the
           manager alone: loaded and written with the section, never copied to
           the back-end, whose roundValues and toJson round and write the
           manager's value)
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
    "stringlist": "QStringList",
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
        self.mgrdefault = None
        self.noload = False
        self.job = False
        self.ownsetter = False
        self.mgronly = False
        for opt in options:
            key, value = opt.split("=", 1) if "=" in opt else (opt, "")
            if key == "mgr":
                self.mgr = value
            elif key == "json":
                self.json = value
            elif key == "round":
                self.round = value
            elif key == "mgrpos":
                self.mgrpos = int(value)
            elif key == "mgrdefault":
                self.mgrdefault = value
            elif key == "noload":
                self.noload = True
            elif key == "job":
                self.job = True
            elif key == "ownsetter":
                self.ownsetter = True
            elif key == "mgronly":
                self.mgronly = True
            else:
                raise SystemExit("unknown option " + opt)

    @property
    def held(self):
        """The manager holds it and the back-end copies it."""
        return self.load is not None

    @property
    def stored(self):
        """Read by fromJson and written by toJson."""
        return self.load is not None and not self.noload


def parse(text):
    rows = []
    for line in text.strip().splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, kind, default, load, *options = line.split()
        options = [o if "=" in o else o + "=1" for o in options]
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

    def __init__(self, cls, props, atomic, own_setters=()):
        self.cls = cls
        self.props = props  # (name, kind, default literal) in declared order
        self.atomic = atomic
        self.own_setters = set(own_setters)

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
            if n in self.own_setters and k in SCALAR and self.atomic:
                out.append("%s %s::%s() const { return m_%s.load(); }" % (t, c, n, n))
            elif k in SCALAR and self.atomic:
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

    def __init__(self, manager, backend, table, text_signal=False, backend_dir="machineparams",
                 layer_lists=False, sync_order=None, refresh_order=None, round_order=None):
        self.manager = manager
        self.backend = backend
        self.backend_dir = backend_dir
        self.rows = parse(table) if isinstance(table, str) else table
        self.text_signal = text_signal
        self.layer_lists = layer_lists
        held = [r for r in self.rows if r.held]
        self.load_order = sorted([r for r in held if r.stored], key=lambda r: r.load)
        if any(r.mgrpos for r in held):
            self.mgr_order = sorted(held, key=lambda r: r.mgrpos)
        else:
            self.mgr_order = sorted(held, key=lambda r: r.load)
        loads = [r.load for r in held]
        assert sorted(loads) == list(range(1, len(held) + 1)), (manager, sorted(loads))
        by_name = {r.name: r for r in self.rows}
        copied = [r for r in self.mgr_order if not r.mgronly]
        self.sync_order = [by_name[n] for n in sync_order] if sync_order else copied
        self.refresh_order = copied if refresh_order is None else [by_name[n] for n in refresh_order]
        self.round_order = [r for r in self.rows if r.round]
        if round_order:
            assert sorted(round_order) == sorted(r.name for r in self.round_order), manager
            self.round_order = [by_name[n] for n in round_order]

    def default(self, r, manager):
        if self.layer_lists:
            return None  # filled per layer by the constructor
        d = r.mgrdefault if manager and r.mgrdefault is not None else r.default
        return literal(r.kind, d)

    def manager_tables(self):
        return ClassTables(self.manager, [(r.mgr, r.kind, self.default(r, True))
                                          for r in self.mgr_order], atomic=False)

    def backend_tables(self):
        return ClassTables(self.backend, [(r.name, r.kind, self.default(r, False))
                                          for r in self.rows if not r.mgronly], atomic=True,
                           own_setters=[r.name for r in self.rows if r.ownsetter])

    def layer_init(self, rows, manager):
        """Constructor lines that give every list one default element per layer."""
        out = []
        for r in rows:
            e = ELEMENT[r.kind]
            value = literal("double", r.default) if e == "double" else r.default
            out.append("    m_%s = SettingAccess::filled<%s>(layers, %s);" % (r.mgr if manager else r.name, e, value))
        return out

    def from_json(self, rows=None):
        out = []
        tail = []
        if rows is None:
            rows = self.load_order
            jobs = [r for r in rows if r.job]
            if jobs and rows[-len(jobs):] == jobs:
                # The job-file keys end the load order: their own reader takes them.
                rows = rows[:-len(jobs)]
                tail = ["    overallOffsetFromJson(object);"]
        for r in rows:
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
        return out + tail

    def sync(self):
        out = ["    %s *manager = %s::instance();" % (self.manager, self.manager)]
        for r in self.sync_order:
            out.append("    %s(manager->%s());" % (setter(r.name), r.mgr))
        return out

    def refresh(self):
        return ["    emit %sChanged();" % r.name for r in self.refresh_order]

    def to_json(self, rows=None):
        out = []
        # The job-file keys go through their own writer (insertOffsets).
        for r in [r for r in self.mgr_order if r.stored and not r.job] if rows is None else rows:
            value = "%s()" % r.name
            if r.mgronly:
                value = "%s::instance()->%s()" % (self.manager, r.mgr)
            if r.kind in ELEMENT:
                value = "SettingAccess::toJsonArray(%s)" % value
            out.append("    object.insert(%s, %s);" % (qkey(r.json), value))
        return out

    def round_values(self):
        out = []
        for r in self.round_order:
            owner = "%s::instance()->" % self.manager if r.mgronly else ""
            name = r.mgr if r.mgronly else r.name
            out.append('    %s%s(ParamAccess::roundedC(%s%s(), "%s"));' % (owner, setter(name), owner, name, r.round))
        return out

    def manager_regions(self):
        regions = {"accessors": self.manager_tables().definitions(), "fromJson": self.from_json()}
        if self.layer_lists:
            regions["init"] = self.layer_init(self.mgr_order, True)
        jobs = [r for r in self.load_order if r.job]
        if jobs:
            regions["overallOffsetFromJson"] = self.from_json(jobs)
        return regions

    def backend_regions(self):
        regions = {"accessors": self.backend_tables().definitions(), "sync": self.sync()}
        if self.refresh_order:
            regions["refresh"] = self.refresh()
        if self.layer_lists:
            regions["init"] = self.layer_init(self.rows, False)
        else:
            regions["toJson"] = self.to_json()
        jobs = [r for r in self.load_order if r.job]
        if jobs:
            regions["insertOffsets"] = self.to_json(jobs)
        if any(r.round for r in self.rows):
            regions["roundValues"] = self.round_values()
        return regions

    def write(self):
        backend_path = os.path.join(ROOT, self.backend_dir, self.backend)
        for tables, path in ((self.manager_tables(), os.path.join(HERE, self.manager)),
                             (self.backend_tables(), backend_path)):
            replace_regions(path + ".h", {
                "properties": tables.properties(), "accessors": tables.accessors(),
                "signals": tables.signals(), "members": tables.members(),
            })
        replace_regions(os.path.join(HERE, self.manager + ".cpp"), self.manager_regions())
        replace_regions(backend_path + ".cpp", self.backend_regions())


class Standalone:
    """A settings object that reads and writes its own JSON section (no manager):
    rows with a load position are stored."""

    def __init__(self, cls, folder, table):
        self.cls = cls
        self.folder = folder
        self.rows = parse(table)
        self.stored = sorted([r for r in self.rows if r.stored], key=lambda r: r.load)

    def write(self):
        tables = ClassTables(self.cls, [(r.name, r.kind, literal(r.kind, r.default)) for r in self.rows], atomic=True,
                             own_setters=[r.name for r in self.rows if r.ownsetter])
        path = os.path.join(ROOT, self.folder, self.cls)
        replace_regions(path + ".h", {
            "properties": tables.properties(), "accessors": tables.accessors(),
            "signals": tables.signals(), "members": tables.members(),
        })
        from_json = []
        for r in self.stored:
            from_json.append("    if (object.contains(%s))" % qkey(r.json))
            from_json.append("        %s(SettingAccess::%s(object.value(%s)));" % (setter(r.name), READ[r.kind], qkey(r.json)))
        to_json = ["    object.insert(%s, %s());" % (qkey(r.json), r.name) for r in self.stored]
        regions = {"accessors": tables.definitions(), "fromJson": from_json, "toJson": to_json}
        if any(r.round for r in self.rows):
            regions["roundValues"] = ['    %s(ParamAccess::roundedC(%s(), "%s"));' % (setter(r.name), r.name, r.round)
                                      for r in self.rows if r.round]
        replace_regions(path + ".cpp", regions)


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
commandRunning       bool    false         -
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


# User process configuration: the back-end's 66 properties (layers/); the
# manager holds 64 in its own order, of which it loads and stores 62.
USER = """
dataZero               int     3       1
startFinisReturnHome   bool    true    2
autoSplitBlock         bool    false   3
machinedHoleNumb       bool    true    4
machinedLen            bool    false   5
dataProcessing         bool    true    6
checkProcessFinishHome bool    true    7
eraseRepeatLine        bool    true    8
joinDrill              bool    true    9
dataCompare            bool    true    10
optimizeVerts          bool    false   11
splineToPolyline       bool    false   12
optimIgnoreLayer       bool    false   13
pointEqualTol          double  0.0075  15  round=%.5f
splineToPolylineTol    double  0.001   16  round=%.5f
dataJoinOffset         double  0.02    14  round=%.5f
inPlaceTol             double  0.01    32  round=%.3f
useDebugLog            int     2       25
isSave                 bool    false   -
blockWidth             double  40.0    18  round=%.3f
blockHeight            double  40.0    19  round=%.3f
blockOverlap           double  0.02    20  round=%.3f
cutOrder               int     0       27
layerSortType          int     0       30
topMargin              double  2.0     21  round=%.3f
bottomMargin           double  2.0     22  round=%.3f
leftMargin             double  2.0     23  round=%.3f
rightMargin            double  2.0     24  round=%.3f
adjustData             bool    true    29
leftAndRightOffset     double  4.99    63  noload mgrdefault=2.48
topAndBottomOffset     double  4.99    64  noload mgrdefault=2.48
focusOffset            double  0.0     17  round=%.3f
recentFileCount        int     0       -
layerRelation          int     0       26
useAutoProcess         bool    false   28
language               int     1       31
visibleStartPoint      bool    false   33
visibleArrow           bool    false   34
visiblePropertyList    bool    false   35
cutCount               int     0       36
offsetX                double  0.0     37  job round=%.5f
offsetY                double  0.0     38  job round=%.5f
offsetX2               double  0.0     39  job round=%.5f
offsetY2               double  0.0     40  job round=%.5f
useOffset              bool    false   41  job
useOffset2             bool    false   42  job
reduceExpandX          double  0.0     43  job round=%.5f
reduceExpandY          double  0.0     44  job round=%.5f
useReduceExpand        bool    false   45  job
offsetX3               double  0.0     46  job round=%.5f
offsetY3               double  0.0     47  job round=%.5f
offsetX4               double  0.0     48  job round=%.5f
offsetY4               double  0.0     49  job round=%.5f
useOffset3             bool    false   50  job
useOffset4             bool    false   51  job
reduceExpandX2         double  0.0     52  job round=%.5f
reduceExpandY2         double  0.0     53  job round=%.5f
useReduceExpand2       bool    false   54  job
rotateAngle            double  0.0     55  job round=%.5f
rotateAngle2           double  0.0     56  job round=%.5f
rotateAngle3           double  0.0     57  job round=%.5f
rotateAngle4           double  0.0     58  job round=%.5f
useRotate              bool    false   59  job
useRotate2             bool    false   60  job
useRotate3             bool    false   61  job
useRotate4             bool    false   62  job
"""


def user_group():
    rows = parse(USER)
    names = [r.name for r in rows]
    held = [n for n in names if n not in ("isSave", "recentFileCount")]
    # The refresh after a copy: 1 to 13, then this order, then the offsets.
    middle = ["useDebugLog", "dataJoinOffset", "pointEqualTol", "splineToPolylineTol", "blockWidth",
              "blockHeight", "blockOverlap", "topMargin", "bottomMargin", "leftMargin", "rightMargin",
              "focusOffset", "layerRelation", "cutOrder", "useAutoProcess", "layerSortType",
              "topAndBottomOffset", "leftAndRightOffset", "adjustData", "language", "inPlaceTol",
              "visibleStartPoint", "visibleArrow", "visiblePropertyList", "cutCount"]
    refresh = names[:13] + middle + names[40:]
    assert sorted(refresh) == sorted(held), set(held) ^ set(refresh)
    # Rounding runs tolerances, block sizes and margins, then the job offsets.
    rounded = ["dataJoinOffset", "splineToPolylineTol", "pointEqualTol", "blockWidth", "blockHeight",
               "blockOverlap", "topMargin", "bottomMargin", "leftMargin", "rightMargin", "focusOffset",
               "inPlaceTol"] + [r.name for r in rows if r.job and r.round]
    return Group("CUserParaManager", "CUserParaConfig", rows, backend_dir="layers",
                 sync_order=held, refresh_order=refresh, round_order=rounded)


# Per-layer process parameters: one list per key, one element per layer.
LAYER = """
power                int     50      1
markSpeed            int     800     2
freq                 int     50000   3
jumpSpeed            double  5000.0  4
pulse                double  10.0    5
jumpDelay            int     300     6
headHeight           double  0.0     7
markDelay            int     300     8
repeatCnt            int     1       9
polygonDelay         int     0       10
turnCnt              int     1       11
laserOnDelay         int     0       12
laserOffDelay        int     0       13
laserOnDelayMs       int     0       14
laserOffDelayMs      int     0       15
layerDelay           int     0       16
startLineLength      int     0       17
backLineLength       int     0       18
enablePlatformMove   bool    false   19
countForPlatformMove int     1       20
platformMovZDis      double  0.0     21
noCutTheLayerDirll   bool    false   22
useLengthCompenstate bool    false   23
flyProcDesVel        double  200.0   24
flyMaxInterpAcc      double  2000.0  25
flyJumpDesVel        double  100.0   26
flyFillDist          double  0.2     27
flyFillLength        double  1.0     28
processMode          int     0       29
flyScanWorkMode      int     0       30
lineSpeed            double  200.0   31
cutHeadJumpSpeed     double  200.0   32
lineAccelerate       double  3000.0  33
arcAccelerate        double  3000.0  34
dutyCycle            double  50.0    35
sortIndex            int     0       36
spwmFsInitPluseWide  double  0.0     37
spwmFsPluseWideStep  double  0.0     38
enableSpwmFps        bool    false   39
cutOrder             int     0       40
flyScanOrderX        int     0       41
flyScanOrderY        int     0       42
powerFactor          double  100.0   43
speedFactor          double  99.0    44
lowFreq              double  500.0   45
laserCtrlMode        int     0       46
flyPathType          int     1       47
pointSpacingFactor   double  1.0     48
pulseWidthFactor     double  1.0     49
galvoFollowSpeed     int     45      50
enableGvPso          bool    false   51
"""


# The layer dialog's state: the listed set and layer file names and their
# counts, the layer shown, the set names the file operations work on (under
# their mutexes), the save flag, the ordinate-cut switch and entry in use, and
# the controls' switch. Back-end only, never stored.
LAYER_STATE = """
configFileName               stringlist  computed  -
indepLayerParaFileName       stringlist  computed  -
configFileNameCount          int         0         -
indepLayerParaFileNameCount  int         0         -
currentIndex                 int         0         -
addFileName                  text        ""        -
delFileName                  text        ""        -
cutFileName                  text        ""        -
isSave                       bool        false     -
useOrdinateCut               bool        false     -
ordinateCutIndex             int         0         -
ctrlEnable                   bool        false     -
"""


class LayerGroup(Group):
    """The per-layer lists: the back-end's copy takes processMode last and
    re-emits nothing; updatePara re-emits every key but processMode; toJson
    writes every list after rounding the real ones to three decimals."""

    def __init__(self):
        rows = parse(LAYER)
        for r in rows:
            r.kind = {"int": "intlist", "double": "doublelist", "bool": "boollist"}[r.kind]
        self.lists = list(rows)
        names = [r.name for r in rows]
        order = [n for n in names if n != "processMode"] + ["processMode"]
        super().__init__("CLayerParaManager", "LayerParameter", rows + parse(LAYER_STATE), backend_dir="layers",
                         layer_lists=True, sync_order=order, refresh_order=[])

    def default(self, r, manager):
        if r.kind in ELEMENT:
            return None  # filled per layer by the constructor
        return literal(r.kind, r.default)

    def layer_init(self, rows, manager):
        return super().layer_init([r for r in rows if r.kind in ELEMENT], manager)

    def backend_regions(self):
        regions = super().backend_regions()
        regions["updatePara"] = ["    emit %sChanged();" % r.name for r in self.lists if r.name != "processMode"]
        regions["toJson"] = self.to_json()
        regions["roundValues"] = ['    ParamAccess::roundElements(m_%sMutex, m_%s, "%%.3f");' % (r.name, r.name)
                                  for r in self.lists if r.kind == "doublelist"]
        return regions


GALVO_CALIB = """
nArrayX        int     0         -
nArrayY        int     0         -
currentIndex   int     0         -
selectIndex    int     0         -
testShape      int     0         4
relZero        bool    false     1
autoCali       bool    false     2
skipScan       bool    false     3
paused         bool    false     -
pausedEnable   bool    false     -
markSpeed      double  150.0     10  round=%.3f
freq           double  50.0      5   round=%.3f
power          double  50.0      6   round=%.3f
testShapeSize  double  0.6       7   round=%.3f
fieldSize      double  computed  8   round=%.3f
caliValue      double  0.01      9   round=%.3f
array          text    ""        -
isExecute      bool    false     -
bRet           bool    false     -
"""

POWER_CHECK = """
platform1DetectorX   double  0.0    1   round=%.3f
platform1DetectorY   double  0.0    2   round=%.3f
platform2DetectorX   double  0.0    3   round=%.3f
platform2DetectorY   double  0.0    4   round=%.3f
platformDetectorZ    double  0.0    5   round=%.3f
caliFactor           double  1.0    6   round=%.3f
powerAutoOffset      double  0.0    7   round=%.3f
powerAutoOffsetStep  double  0.0    8   round=%.3f
refPower             double  0.0    9   round=%.3f
curPower             double  1.0    10  round=%.3f
power                double  0.0    -
power2               double  0.0    -
powerMaxOffset       double  0.0    11  round=%.3f
processPowerCheck    bool    false  12
usePowerAutoOffset   bool    false  13
laserStabyTime       int     0      14
powerCheckFreq       int     0      15
"""

# Coil production (automation/): the back-end's 59 properties; the manager
# holds 53 in its load order, of which it loads and stores 51 (the piece
# counters are copied, never stored).
CAP = """
coilWidth                      double  0.0     1   round=%.3f
coilArea                       double  0.0     -
backMargin                     double  0.0     5   round=%.3f
frontMargin                    double  0.0     6   round=%.3f
cylinderOffDelay               double  300.0   3   round=%.3f
cylinderOnDelay                double  300.0   4   round=%.3f
knifeDownDelay                 double  300.0   9   round=%.3f
knifeUpDelay                   double  300.0   10  round=%.3f
blowAirDelay                   double  300.0   11  round=%.3f
rotate                         bool    false   7
pullOutMatrial                 bool    false   8
knifeLast                      bool    false   12
coilToCoil                     bool    false   13
useOffset                      bool    false   14
detectKnife                    bool    false   15
useLayerPara                   bool    false   16
useSplitCompositionLaserCheck  bool    false   17
markSpeed                      double  1000.0  18  round=%.3f
turnCnt                        int     1       19
repeatCnt                      int     1       20
reduceExpand                   bool    false   21
reduceExpandX                  double  0.0     22  round=%.3f
reduceExpandY                  double  0.0     23  round=%.3f
reduceExpandX2                 double  0.0     24  round=%.3f
reduceExpandY2                 double  0.0     25  round=%.3f
smallDrillRepeatCountPlus      int     0       26
smallDrillSize                 double  0.5     27  round=%.3f
useFinishCountPause            bool    false   28
finishCountPause               int     0       29
finishFilePause                bool    false   30
capCutOnePause                 bool    false   31
workMode                       int     0       32
knifeLastMatrialMode           bool    false   33
useOrdinateCut                 bool    false   34
multSectionCut                 int     0       35
fillTypeLength                 int     0       36
markCountType                  int     0       37
sectionLen                     double  0.0     38  round=%.3f
markWidthOffset                double  0.0     39  round=%.3f
markWidthOffset2               double  0.0     40  round=%.3f
markCircleDistance             double  1.0     41  round=%.3f
markThreeOffset                double  100.0   42  round=%.3f
markUseFill                    bool    false   43
fillDistance                   double  0.01    44  round=%.3f
createRepeatCount              double  1.0     45  round=%.3f
firstZeroX                     double  0.0     46  round=%.3f
firstZeroY                     double  0.0     47  round=%.3f
secondZeroX                    double  0.0     48  round=%.3f
secondZeroY                    double  0.0     49  round=%.3f
distance                       double  200.0   50  round=%.3f
distance2                      double  200.0   51  round=%.3f
coilDistance                   double  0.0     2   round=%.3f
rollArea                       double  0.0     -
processCount                   int     0       52  noload
processCountResidue            int     0       53  noload
continueMove                   bool    false   -
pullOutStep                    double  1.0     -
enableBtnCtrl                  bool    false   -
isSave                         bool    false   -
"""


def cap_group():
    rounded = ["coilDistance", "coilWidth", "cylinderOffDelay", "cylinderOnDelay", "backMargin", "frontMargin",
               "blowAirDelay", "markSpeed", "reduceExpandX", "reduceExpandY", "reduceExpandX2", "reduceExpandY2",
               "smallDrillSize", "sectionLen", "markWidthOffset", "markWidthOffset2", "markCircleDistance",
               "markThreeOffset", "fillDistance", "createRepeatCount", "firstZeroX", "firstZeroY", "secondZeroX",
               "secondZeroY", "distance", "distance2",
               # stored here as well, so rounded like every stored decimal
               "knifeDownDelay", "knifeUpDelay"]
    group = Group("CapParaManager", "CapPara", CAP, backend_dir="automation", round_order=rounded)
    assert len(group.rows) == 59 and len(group.mgr_order) == 53 and len(group.load_order) == 51
    return group


# Two-platform production (automation/): the back-end's 34 properties; the
# manager holds the 24 stored ones in their key order.
DUAL = """
offsetX                          double      0.0       3   round=%.3f
offsetY                          double      0.0       4   round=%.3f
numberX                          int         1         1
numberY                          int         1         2
locPosAbsX1                      double      0.0       5   round=%.3f
locPosAbsY1                      double      0.0       6   round=%.3f
locPosAbsX2                      double      0.0       7   round=%.3f
locPosAbsY2                      double      0.0       8   round=%.3f
unLoadPosAbsX1                   double      0.0       9   round=%.3f
unLoadPosAbsY1                   double      0.0       10  round=%.3f
unLoadPosAbsX2                   double      0.0       11  round=%.3f
unLoadPosAbsY2                   double      0.0       12  round=%.3f
loadPosAbsX1                     double      0.0       13  round=%.3f
loadPosAbsY1                     double      0.0       14  round=%.3f
loadPosAbsX2                     double      0.0       15  round=%.3f
loadPosAbsY2                     double      0.0       16  round=%.3f
plat1ProcessCount                int         0         17
plat2ProcessCount                int         0         18
testMode                         bool        false     19
usePLC                           bool        false     20
useDoubleFiles                   bool        false     21
doubleOpticalGrating             bool        false     23
platUnloadOpticalGratingUseless  bool        false     24
arrayBlockSelectFinish           bool        false     -
startBlockPlat1                  int         1         -
startBlockPlat2                  int         1         -
resetCutBlockState               bool        false     -   ownsetter
useArrayLocator                  bool        true      22
currentIndex                     int         0         -
isSave                           bool        false     -
arrayState                       stringlist  computed  -
arryListIndex                    intlist     computed  -
cutArryBlockIndex                boollist    computed  -
enableBtnCtrl                    bool        false     -
"""

# Two-axis flying cut (flycut/): 19 properties, 14 stored.
FLY2D = """
flyProcDesVel            double  200.0     1   round=%.3f
flyMaxInterpAcc          double  2000.0    2   round=%.3f
scannerSize              double  computed  3   round=%.3f
blockSize                double  computed  4   round=%.3f
galvoFollowTimeUs        int     100       5
fillDist                 double  0.2       6   round=%.3f
fillLength               double  1.0       7   round=%.3f
writeDebugData           bool    false     8
flyScanWorkMode          int     0         9
usePlatFly               bool    false     10
redLightStatus           bool    true      -
multiLayerSyncPlan       bool    false     11
flyCutType               int     0         12
flyJumpDesVel            double  100.0     13  round=%.3f
flyPathType              int     1         14
isSave                   bool    false     -
enableBtnCtrl            bool    true      -
readyDataBtnCtrl         bool    true      -
readyDataByLayerBtnCtrl  bool    true      -
"""

# One-axis flying cut (flycut/): 12 properties, 10 stored; the manager holds
# and stores 8 more that nothing copies to the back-end.
FLYCUT = """
flyDist                  double  10.0   1   round=%.3f
flyProcVelMaxX           double  150.0  2   round=%.3f
flyProcVelMaxY           double  150.0  3   round=%.3f
flyJumpVelX              double  150.0  4   round=%.3f
flyJumpVelY              double  150.0  5   round=%.3f
galvoFollowTimeUs        int     100    6
flySegDrillTimeRest      double  0.0    7   round=%.3f
useSpotMoveFly           bool    false  8
blockMoveOrderXOrYPrior  bool    true   9
useTurnCnt               bool    false  10
bUsePluseFlyFunction     bool    false  -
enableBtnCtrl            bool    false  -
mainBowBandLen           double  3.0    11  round=%.3f mgronly
minorBowBandLen          double  3.0    12  round=%.3f mgronly
flyVelCompThreshold      double  0.0    13  round=%.3f mgronly
flyVelCompFactor         double  1.0    14  round=%.3f mgronly
flyAccVelAreaDistX       double  2.0    15  round=%.3f mgronly
flyDecVelAreaDistX       double  0.0    16  round=%.3f mgronly
flyAccVelAreaDistY       double  2.0    17  round=%.3f mgronly
flyDecVelAreaDistY       double  0.0    18  round=%.3f mgronly
"""

# Hardware configuration: the back-end's 30 properties; the manager holds the
# 28 stored ones in its load order (the IO maps there with their reserve
# entries: 51 inputs and levels, 36 outputs).
HARDWARE = """
axisCtrlMode                int         0          1
newPowerCheckMode           int         0          2
axisCtrlAnalogVolt          int         1          3
havePowerLight              int         0          4
haveAxisZ                   bool        true       5
haveAxisZ2                  bool        true       6
supportFlyCut               bool        false      7
haveCCDAxis                 bool        false      8
haveQRCode                  bool        false      9
scanCode                    bool        false      10
highAndLowPowerMirror       bool        false      11
useDoubleLaser              bool        false      12
maxAnalogVolt               double      10.0       13  round=%.3f
titel                       text        "Varnok"   14
timeOutChangeOperater       text        "30"       15
gpioInput                   intlist     31x-1      16  mgrdefault=51x-1
gpioOutput                  intlist     21x-1      17  mgrdefault=36x-1
gpioInputlevel              intlist     31x1       18  mgrdefault=51x1
doublePlatHaveMatrialCheck  bool        false      19
rightInLeftOut              bool        true       20
enableMixCut                bool        false      21
haveAxisW                   bool        true       22
plcPullMatrial              bool        false      23
checkKnifeDownUpInplace     bool        false      25
useDoubleHeadCut            bool        false      24
lengCutType                 int         0          26
returnHomeTimeOut           int         30         27
galvoType                   int         0          28
inputIONameList             stringlist  computed   -
outputIONameList            stringlist  computed   -
"""


def hardware_group():
    order = ["haveAxisZ", "haveAxisZ2", "supportFlyCut", "haveCCDAxis", "haveQRCode", "scanCode",
             "highAndLowPowerMirror", "useDoubleLaser", "axisCtrlMode", "newPowerCheckMode", "maxAnalogVolt",
             "axisCtrlAnalogVolt", "havePowerLight", "titel", "timeOutChangeOperater", "gpioInput", "gpioOutput",
             "gpioInputlevel", "doublePlatHaveMatrialCheck", "rightInLeftOut", "enableMixCut", "haveAxisW",
             "plcPullMatrial", "useDoubleHeadCut", "checkKnifeDownUpInplace", "lengCutType", "returnHomeTimeOut",
             "galvoType"]
    group = Group("CHardwareConfigManager", "CHardwareConfig", HARDWARE, sync_order=order, refresh_order=order)
    assert len(group.rows) == 30 and len(group.mgr_order) == 28
    return group

GROUPS = [
    user_group(),
    LayerGroup(),
    Standalone("CGalvoCalib", "vision", GALVO_CALIB),
    Standalone("CPowerCheckNew", "vision", POWER_CHECK),
    Group("CGlobalParaManager", "CGlobalParameter", GLOBAL),
    Group("CCameraParaManager", "CameraSettingParameter", CAMERA),
    Group("CGalvoParaManager", "GalvoSettingParameter", galvo_table()),
    Group("CLaserParaManager", "LaserSettingParameter", LASER),
    Group("CPlatformParaManager", "PlatformSettingParameter", platform_table()),
    Group("CMotorParaManager", "MotorSettingParameter", motor_table(), text_signal=True),
    hardware_group(),
    cap_group(),
    Group("CDualPlatformParaManager", "DualPlatAutoProcess", DUAL, backend_dir="automation"),
    Group("CFly2DCutParaManager", "Fly2DCutPara", FLY2D, backend_dir="flycut"),
    Group("CFlyCutParaManager", "FlyCutPara", FLYCUT, backend_dir="flycut"),
]


if __name__ == "__main__":
    for group in GROUPS:
        group.write()
