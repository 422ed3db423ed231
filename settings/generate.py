#!/usr/bin/env python3
"""Writes the property declarations of the settings objects from the tables below.

Run from anywhere: python3 settings/generate.py. It rewrites the regions between
"// <generated NAME>" and "// </generated>" in KUserSetting.*, KDeviceConfig.*,
KProcessParameter.* and vision/KVisionView.*; everything outside the regions is
written by hand. moc reads the generated Q_PROPERTY lines like any other, so the
output is committed.
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

# name, kind, stored (S: in the JSON section, F: own file, -: not stored), default.
# Kinds: int, double, bool, QPointF, QString, strlist (QStringList), list (QList<double>).
USER_SETTINGS = r"""
dockedType                         int      S 1
relativeZerosX                     list     S 11x0
relativeZerosY                     list     S 11x0
csType                             int      S 1
currentRelativeZero                QPointF  S 0,0
onlyCutSelected                    bool     S false
jumpSpeed                          double   S 500
jumpAcc                            double   S 200
checkEdgSpeed                      double   S 500
checkEdgLineAccelerate             double   S 3000
checkEdgArcAccelerate              double   S 3000
jogSpeedX                          double   S 200
jogAccX                            double   S 100
jogLowFreqX                        double   S 100
jogSpeedY                          double   S 200
jogAccY                            double   S 100
jogLowFreqY                        double   S 100
runBorderSpeed                     double   S 150
cutAcc                             double   S 1000
cutLowFreq                         double   S 100
curseCtrlPrecision                 double   S 100
jogAcc                             double   S 100
jogLowFreq                         double   S 100
cornerCtrlPrecision                double   S 100
spotLaserFreq                      double   S 0
spotLaserPower                     double   S 0
defaultAirPre                      double   S 3
airOnDelay                         double   S 0
firstPointAirOnDelay               double   S 0
switchAirDelay                     double   S 0
coolPointDelayTime                 double   S 5
stopGoBackLength                   double   S 0
globleFollowHeight                 double   S 8
followOffDelay                     double   S 0
isRunTrackFollowOn                 bool     S false
isCutFollowOff                     bool     S false
isFrogNoJump                       bool     S false
frogNoJumpLength                   double   S 10
frogUpDelay                        double   S 0
frogDownDelay                      double   S 0
isProtectMachine                   bool     S false
isMicroJointFlyCut                 bool     S false
isMicroJointFlyCutInfDis           bool     S false
microJointFlyCutDis                double   S 0
jogSpeedZ                          double   S 20
defualtJsEditPath                  QString  S "C:\Windows\notepad.exe"
jogSpeedW                          double   S 200
tagPointX                          list     S 11x0
tagPointY                          list     S 11x0
tagType                            int      S 0
retType                            int      S 0
sortByLayer                        bool     S true
sortNoReverse                      bool     S false
autoLocate                         bool     S false
leadInType                         int      S 0
leadInAngle                        double   S 45
leadInLength                       double   S 5
leadInRadius                       double   S 10
leadInNoLaser                      bool     S false
leadOutType                        int      S 0
leadOutAngle                       double   S 45
leadOutLength                      double   S 5
leadOutRadius                      double   S 10
leadOutNoLaser                     bool     S false
startPointType                     int      S 1
startPointRatio                    double   S 0.5
remainManualSortType               int      - 0
leadwireChangePos                  bool     S true
leadwireChangeSize                 bool     S true
releaseOrReverseAngle              double   S 100
releaseOrReverseTol                double   - 0.05
ringCutNoLaser                     bool     S false
ringCutLength                      double   S 10
ringCutMaxAngle                    double   S 120
microJointByCountOrInterval        bool     S true
microJointCount                    int      S 4
microJointInterval                 double   S 50
microJointLength                   double   S 2
expandOrReduce                     bool     S false
compensateType                     int      S 0
compensateExpand                   double   S 0.05
compensateReduce                   double   S 0.05
recentFile                         strlist  F -
autoDropTiny                       bool     S false
tinyTol                            double   S 0.1
autoJoin                           bool     S false
joinTol                            double   S 0.01
autoDropOverlap                    bool     S false
overlapTol                         double   S 0.01
autoSplineToPolyline               bool     S false
splineToPolylineTol                double   S 0.05
autoOptimEntitySort                bool     S false
optimIgnoreLayer                   bool     S false
usePolylineSmooth                  bool     S false
isEnableFast                       bool     - false
useHeightController                bool     S false
findEdgeAxisX_pt1                  QPointF  - 400,400
findEdgeAxisX_pt2                  QPointF  - 900,300
findEdgeAxisY_pt1                  QPointF  - 400,1300
placeWidth                         double   S 1000
placeHeight                        double   S 1000
findEdgeMarginLeft                 double   S 0
findEdgeMarginBottom               double   S 0
findEdgeSpeed                      double   S 300
findEdgeLowSpeed                   double   S 50
findEdgeFollowHeight               double   S 1
findEdgeMarginCorrectX             double   S 10
findEdgeMarginCorrectY             double   S 10
findEdgeLongsideRatio              double   S 0.5
findEdgeShortsideRatio             double   S 0.5
placeOrginPoint                    QPointF  - 0,0
placeAngle                         double   - 0
isPlaceInit                        double   - 0
manualFindEdgeType                 int      S 1
cutNumb                            list     S 17x1
laserOpenDelay                     list     S 17x0
handMicroJoint                     bool     - false
automaticMicroJoint                bool     - false
laserDeviceType                    int      S 0
connectType                        int      S 0
laserDeviceConnectInfo             QString  S "COM0"
laserGateType                      int      S 0
currentVisionGroup                 int      - 0
maxVisionGroup                     int      - 32
isRepeateCut                       bool     - false
remainRepeateCutCount              int      - 0
repeateCutCount                    int      S 0
repeateCutInterval                 double   S 0
repeateCutMode                     int      S 0
isClearRepeateCounter              bool     S false
isPressOKToRepeatCut               bool     S false
frontBackStepLength                double   S 100
frontBackSpeed                     double   S 100
isAllowBreakPointCut               bool     - false
isBreakPointLocating               bool     - false
isBreakPointCutPunch               bool     - false
cutAfterAutoReturned               bool     S true
softwareLimitation                 bool     S true
overCutValue                       double   S 0
manualOrderIndex                   int      - 0
manaulMicroJointLength             double   S 0
isMicroJointAvoid                  bool     S false
microJointAvoidAngle               double   S 0
microJointAvoidLength              double   S 0
autoChangeMicroJointStartPoint     bool     S false
selectEntityDashShow               bool     S false
pressOutEntityUnChecked            bool     S false
isCutCube                          bool     S false
cubeHalfType                       bool     S false
cubeRadius                         double   S 5
qmlWarning                         bool     S true
goZeroBackX                        double   S 10
goZeroBackY                        double   S 10
goZeroBackZ                        double   S 10
enableGlobleFocus                  bool     S false
cubeSectionAngle                   double   S 45
cubeSectionRadius                  double   S 50
cubeCrossAngle                     double   S 45
cubeCrossRadius1                   double   S 50
cubeCrossRadius2                   double   S 30
cubeCrossOffset                    double   S 0
mutiCircle                         int      S 2
isCoolLeadin                       bool     S false
isCoolAngle                        bool     S false
coolAngle                          double   S 90
xAxisMainMoterNum                  int      S 1
xAxisSlaveMoterNum                 int      S 0
xAxisIsTwoDrive                    bool     S false
yAxisMainMoterNum                  int      S 2
yAxisSlaveMoterNum                 int      S 3
yAxisIsTwoDrive                    bool     S true
zAxisMainMoterNum                  int      S 4
zAxisSlaveMoterNum                 int      S 0
zAxisIsTwoDrive                    bool     S false
wAxisMainMoterNum                  int      S 0
wAxisSlaveMoterNum                 int      S 0
wAxisIsTwoDrive                    bool     S false
isCHC_Checked                      bool     S false
stepValue                          double   S 20
isJogStep_Checked                  bool     S false
commonValue                        double   S 20
fastValue                          double   S 100
isJogFast_Checked                  bool     S false
hatchBoundCvtArc                   bool     - true
"""

# Read on the cutter's thread while the user interface writes them.
USER_ATOMIC = {"jumpSpeed", "splineToPolylineTol"}
# Read as a number truncated toward zero instead of a whole number.
USER_TRUNCATED = {"manualFindEdgeType"}

DEVICE_CONFIG = """
countPerUnit          list      S 13x1000
jogReverse            boollist  S 13xfalse
wAxisCircleCount      double    S 200000
cutRangeLeft          double    S 0
cutRangeTop           double    S 3000
cutRangeRight         double    S 1500
cutRangeBottom        double    S 0
secureHeight          double    S 0
enableHeightController bool     S true
enableVision          bool      S false
enableDoublePlatform  bool      S false
cutRangeLeft2         double    S 0
cutRangeTop2          double    S 3000
cutRangeRight2        double    S -1500
cutRangeBottom2       double    S 0
maxPower              double    S 3000
"""


def process_parameters():
    """The 72 per-layer lists in declaration order: (name, element type, default)."""
    rows = [
        ("lineSpeed", "double", "200"), ("lineAccelerate", "double", "3000"),
        ("arcAccelerate", "double", "3000"), ("liftHeight", "double", "10"),
        ("nozzleHeight", "double", "5"), ("laserPower", "double", "100"),
        ("laserFreq", "double", "30000"), ("laserDuty", "double", "50"),
        ("focusHeight", "double", "0"), ("stopTime", "double", "0"),
        ("airPressure", "double", "0"), ("usePSO", "bool", "false"),
        ("dotPitch", "double", "5"), ("laserOffDelay", "double", "0"),
        ("airType", "int", "0"), ("leadLineSpeed", "double", "200"),
        ("leadLaserPower", "double", "0"), ("leadLaserFreq", "double", "30000"),
        ("leadLaserDuty", "double", "50"), ("leadUsePSO", "bool", "false"),
        ("leadDotPitch", "double", "5"), ("punchLevel", "int", "0"),
    ]
    numbered = [
        ("isEnabledFollowTime", "bool", "false"), ("followTime", "double", "2000"),
        ("nozzleHeight", "double", "10"), ("laserPower", "double", "100"),
        ("laserFreq", "double", "30000"), ("laserDuty", "double", "50"),
        ("focusHeight", "double", "0"), ("stopTime", "double", "0"),
        ("followSpeed", "double", "30"), ("airPressure", "double", "0"),
        ("isPunchAir", "bool", "false"), ("punchAirTime", "double", "0"),
    ]
    for n in (1, 2, 3):
        rows += [(name + str(n), t, d) for name, t, d in numbered]
    rows += [
        ("lineSpeed1", "double", "200"), ("lineAccelerate1", "double", "3000"),
        ("arcAccelerate1", "double", "3000"), ("usePSO1", "bool", "false"),
        ("dotPitch1", "double", "5"), ("maxTinyLen", "double", "200"),
        ("maxTinyAng", "double", "0.3"), ("isEnableFreqCurse", "bool", "false"),
        ("isEnablePowerCurse", "bool", "false"), ("isConstHeightCut", "bool", "false"),
        ("placeMaterialType", "QString", ""), ("placeThickness", "QString", ""),
        ("placeNozzle", "QString", ""), ("userText", "QString", ""),
    ]
    assert len(rows) == 72
    return rows


# Lists that the one-layer store files leave out.
NOT_IN_STORE_FILE = {"lineAccelerate1", "arcAccelerate1"}


def parse(text):
    rows = []
    for line in text.strip().splitlines():
        name, kind, stored, default = line.split(None, 3)
        rows.append((name, kind, stored, default))
    return rows


CPP_TYPE = {
    "int": "int", "double": "double", "bool": "bool", "QPointF": "QPointF",
    "QString": "QString", "strlist": "QStringList", "list": "QList<double>",
    "boollist": "QList<bool>",
}
ELEMENT = {"list": "double", "boollist": "bool"}
LOCKED = {"QString", "strlist", "list", "boollist"}


def setter(name):
    return "set" + name[0].upper() + name[1:]


def param(kind):
    t = CPP_TYPE[kind]
    return t if kind in ("int", "double", "bool") else "const %s &" % t


def plain_accessors(cls, name, cpp_type, param_type, write=None):
    """Getter and comparing setter of an unlocked member."""
    return [
        "%s %s::%s() const { return m_%s; }" % (cpp_type, cls, name, name),
        "void %s::%s(%s value)" % (cls, write or setter(name), param_type),
        "{",
        "    if (m_%s == value)" % name,
        "        return;",
        "    m_%s = value;" % name,
        "    emit %sChanged();" % name,
        "}",
    ]


def locked_accessors(cls, name, cpp_type, param_type, write=None):
    """Getter and setter of a member guarded by its own mutex; the signal goes
    out after the unlock."""
    return [
        "%s %s::%s() const { return SettingAccess::copy(m_%sMutex, m_%s); }" % (cpp_type, cls, name, name, name),
        "void %s::%s(%s value)" % (cls, write or setter(name), param_type),
        "{",
        "    if (SettingAccess::assign(m_%sMutex, m_%s, value))" % (name, name),
        "        emit %sChanged();" % name,
        "}",
    ]


def literal(kind, default):
    if kind == "double":
        return default if re.search(r"[.e]", default) else default + ".0"
    if kind in ("int", "bool"):
        return default
    if kind == "QPointF":
        return "QPointF(%s)" % default.replace(",", ", ")
    if kind == "QString":
        inner = default.strip('"').replace("\\", "\\\\")
        return 'QStringLiteral("%s")' % inner if inner else "QString()"
    if kind == "strlist":
        return "QStringList()"
    if kind in ("list", "boollist"):
        count, value = default.split("x")
        return "QList<%s>(SettingAccess::filled<%s>(%s, %s))" % (
            ELEMENT[kind], ELEMENT[kind], count, value)
    raise ValueError(kind)


class ObjectTables:
    """Declarations and accessors of one settings class whose lists carry element slots."""

    def __init__(self, cls, rows, atomic=()):
        self.cls = cls
        self.rows = rows
        self.atomic = set(atomic)

    def properties(self):
        return ["    Q_PROPERTY(%s %s READ %s WRITE %s NOTIFY %sChanged)"
                % (CPP_TYPE[k], n, n, setter(n), n) for n, k, _, _ in self.rows]

    def accessors(self):
        out = []
        for n, k, _, _ in self.rows:
            out.append("    %s %s() const;" % (CPP_TYPE[k], n))
            out.append("    void %s(%s value);" % (setter(n), param(k)))
        return out

    def signals(self):
        return ["    void %sChanged();" % n for n, _, _, _ in self.rows]

    def slots(self):
        out = []
        for n, k, _, _ in self.rows:
            if k in ELEMENT:
                e = ELEMENT[k]
                out.append("    %s %sGetAt(int idx);" % (e, n))
                out.append("    bool %sSetAt(int idx, %s value);" % (n, e))
        return out

    def members(self):
        out = []
        for n, k, _, d in self.rows:
            if n in self.atomic:
                out.append("    std::atomic<double> m_%s{%s};" % (n, literal(k, d)))
            elif k in LOCKED:
                out.append("    mutable QMutex m_%sMutex;" % n)
                out.append("    %s m_%s = %s;" % (CPP_TYPE[k], n, literal(k, d)))
            else:
                out.append("    %s m_%s = %s;" % (CPP_TYPE[k], n, literal(k, d)))
        return out

    def definitions(self):
        c = self.cls
        out = []
        for n, k, _, _ in self.rows:
            t = CPP_TYPE[k]
            out.append("")
            if n in self.atomic:
                out += [
                    "%s %s::%s() const { return m_%s.load(std::memory_order_relaxed); }" % (t, c, n, n),
                    "void %s::%s(%s value)" % (c, setter(n), param(k)),
                    "{",
                    "    if (m_%s.load(std::memory_order_relaxed) == value)" % n,
                    "        return;",
                    "    m_%s.store(value, std::memory_order_relaxed);" % n,
                    "    emit %sChanged();" % n,
                    "}",
                ]
            elif k in LOCKED:
                out += locked_accessors(c, n, t, param(k))
                if k in ELEMENT:
                    e = ELEMENT[k]
                    out += [
                        "%s %s::%sGetAt(int idx) { return SettingAccess::getAt(m_%sMutex, m_%s, idx); }" % (e, c, n, n, n),
                        "bool %s::%sSetAt(int idx, %s value)" % (c, n, e),
                        "{",
                        "    if (!SettingAccess::setAt(m_%sMutex, m_%s, idx, value))" % (n, n),
                        "        return false;",
                        "    emit %sChanged();" % n,
                        "    return true;",
                        "}",
                    ]
            else:
                out += plain_accessors(c, n, t, param(k))
        return out[1:]

    def to_json(self):
        out = []
        for n, k, stored, _ in self.rows:
            if stored != "S":
                continue
            key = 'QStringLiteral("%s")' % n
            if k in ("list", "boollist"):
                value = "SettingAccess::toJsonArray(%s())" % n
            elif k == "QPointF":
                value = "SettingAccess::toJsonArray(%s())" % n
            else:
                value = "%s()" % n
            out.append("    object.insert(%s, %s);" % (key, value))
        return out

    def from_json(self, truncated=()):
        out = []
        for n, k, stored, _ in self.rows:
            if stored != "S":
                continue
            v = 'object.value(QStringLiteral("%s"))' % n
            out.append('    if (object.contains(QStringLiteral("%s")))' % n)
            if k in ELEMENT:
                conv = {"list": "jsonDouble", "boollist": "jsonBool"}[k]
                out.append("        SettingAccess::readElements(%s, [this](int i, const QJsonValue &e) {" % v)
                out.append("            return %sSetAt(i, SettingAccess::%s(e));" % (n, conv))
                out.append("        });")
                continue
            conv = {
                "int": "jsonTruncatedInt" if n in truncated else "jsonInt",
                "double": "jsonDouble", "bool": "jsonBool", "QString": "jsonString",
                "QPointF": "jsonPoint",
            }[k]
            out.append("        %s(SettingAccess::%s(%s));" % (setter(n), conv, v))
        return out


def replace_regions(path, blocks):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for name, lines in blocks.items():
        pattern = re.compile(r"(// <generated %s>\n).*?([ \t]*// </generated>)" % re.escape(name), re.S)
        body = "".join(line + "\n" for line in lines)
        text, count = pattern.subn(lambda m: m.group(1) + body + m.group(2), text)
        if count != 1:
            raise SystemExit("%s: region %s found %d times" % (path, name, count))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_object(cls, tables, truncated=()):
    replace_regions(os.path.join(HERE, cls + ".h"), {
        "properties": tables.properties(), "accessors": tables.accessors(),
        "signals": tables.signals(), "slots": tables.slots(), "members": tables.members(),
    })
    replace_regions(os.path.join(HERE, cls + ".cpp"), {
        "accessors": tables.definitions(), "toJson": tables.to_json(),
        "fromJson": tables.from_json(truncated),
    })


def process_parameter_tables():
    kinds = {"double": "list", "bool": "boollist", "int": "intlist", "QString": "textlist"}
    CPP_TYPE.update({"intlist": "QList<int>", "textlist": "QList<QString>"})
    ELEMENT.update({"intlist": "int", "textlist": "QString"})
    LOCKED.update({"intlist", "textlist"})
    rows = [(n, kinds[t], "S", "17x%s" % (d if t != "QString" else "")) for n, t, d in process_parameters()]
    return rows


def write_process_parameter():
    rows = process_parameter_tables()
    tables = ObjectTables("KProcessParameter", rows)
    members = []
    init = []
    for n, k, _, d in rows:
        members.append("    mutable QMutex m_%sMutex;" % n)
        members.append("    %s m_%s;" % (CPP_TYPE[k], n))
        value = d.split("x", 1)[1]
        e = ELEMENT[k]
        if e == "double" and not re.search(r"[.e]", value):
            value += ".0"
        if e == "QString":
            value = "QString()"
        init.append("        m_%s.append(%s);" % (n, value))
    # The JSON reader takes the power curve switch before the frequency one,
    # and so do the store files.
    order = [r for r in rows]
    fi = [r[0] for r in order].index("isEnableFreqCurse")
    order[fi], order[fi + 1] = order[fi + 1], order[fi]
    conv = {"list": "jsonDouble", "boollist": "jsonBool", "intlist": "jsonInt", "textlist": "jsonString"}
    from_json = []
    layer_to = []
    layer_from = []
    for n, k, _, _ in order:
        c = conv[k]
        if n == "airType":
            c = "jsonTruncatedInt"
        from_json += [
            '    if (object.contains(QStringLiteral("%s")))' % n,
            '        SettingAccess::readElements(object.value(QStringLiteral("%s")), [this](int i, const QJsonValue &e) {' % n,
            "            return %sSetAt(i, SettingAccess::%s(e));" % (n, c),
            "        });",
        ]
        if n in NOT_IN_STORE_FILE:
            continue
        layer_to.append('    SettingAccess::putElement(object, QStringLiteral("%s"), %s(), layerIndex);' % (n, n))
        lc = "jsonTruncatedInt" if k == "intlist" else conv[k]
        layer_from += [
            '    if (object.contains(QStringLiteral("%s"))) {' % n,
            "        auto list = %s();" % n,
            "        if (layerIndex < list.size()) {",
            '            list[layerIndex] = SettingAccess::%s(object.value(QStringLiteral("%s")));' % (lc, n),
            "            %s(list);" % setter(n),
            "        }",
            "    }",
        ]
    replace_regions(os.path.join(HERE, "KProcessParameter.h"), {
        "properties": tables.properties(), "accessors": tables.accessors(),
        "signals": tables.signals(), "slots": tables.slots(), "members": members,
    })
    replace_regions(os.path.join(HERE, "KProcessParameter.cpp"), {
        "accessors": tables.definitions(), "init": init, "fromJson": from_json,
        "layerToJson": layer_to, "layerFromJson": layer_from,
    })


# The vision view (vision/KVisionView.*), in its declared order:
# name, kind, stored (S: a key of "VarnokVision.json", -: not stored), default, options.
# Kinds as above plus float and points (QList<QPointF>). Options: A (an atomic:
# the live task, the workers or other subsystems read it without a lock),
# write=NAME (the setter's name where the plain one names a camera slot),
# computed (the constructor sets it).
VISION_VIEW = r"""
imgWidth                 int      S 1280  A
imgHeight                int      S 960   A
typeIndex                int      S 0
mirrorX                  bool     S false A
mirrorY                  bool     S false A
angle                    double   S 0     A
mirrorX2                 bool     S false A
mirrorY2                 bool     S false A
angle2                   double   S 0     A
mirrorX3                 bool     S false A
mirrorY3                 bool     S false A
angle3                   double   S 0     A
mirrorX4                 bool     S false A
mirrorY4                 bool     S false A
angle4                   double   S 0     A
cameraIndex              int      - 0     A
diameter                 double   S 1
pixelsPerMM              double   S 200   A
innerDiameter            double   S 0
cameraName               strlist  - -
hasRuler                 bool     - false
offsetX                  double   S 0     A
offsetY                  double   S 0     A
offsetX2                 double   S 0     A
offsetY2                 double   S 0     A
offsetX3                 double   S 0
offsetY3                 double   S 0
offsetX4                 double   S 0
offsetY4                 double   S 0
lineWidth                double   S 0.1
crossSize                double   S 1
crossRowWidth            double   S 1
crossColWidth            double   S 1
rangeW                   double   S 1
rangeH                   double   S 1
markIndex                int      - 0     A
tolerance                double   S 10
noUseCamera              bool     - false A
isAutoMarkLoc            bool     - false A
cameraHeight             double   S 0
isAutoMarkLocFail        bool     - false A
theory                   points   - -
actual                   points   - -
pixP                     QPointF  - 0,0
exitCamera               bool     - false
refreshIndex             int      - 1     A
rightIsOpen              bool     - false
lightControl             bool     - false
showAllCamera            bool     - false
useMuiltModel            bool     S false
useStackShrinkage        bool     - false
pixelsPerMMTNoCut        bool     - false
handlePixelsPerMMT       bool     - false
identifyWaitTime         double   S 0
visionRightValue         double   S 0
visionRightValue2        double   - 0
useSGvision              bool     - false
enhancement              bool     - false
useAutoResult            bool     - false
searchLength             double   - 0
segmentValue             double   - 130
realTimePreview          bool     - false
useLengthSearch          bool     - false
thresholdValue           double   - 2
cameraSwitchIndex        int      S 0
userAngle                double   S 10    A
locatorLevel             int      S 5     A
recognizeLevel           int      S 5     A
polarityIndex            int      S 0     A
hsMinAngle               double   S -10   A
hsMaxAngle               double   S 10    A
modelPath                QString  - -     computed
enableFixAngle           bool     S false A
enableScaleFactor        bool     S false A
userScaleFactor          double   S 1     A
hsMinscaleRatio          double   S 0.8   A
hsMaxscaleRatio          double   S 1.2   A
roiWidth                 int      - 0
roiHeight                int      - 0
maxRadius                int      - 2000
directionL               int      S 0
listenState              int      - 1
cmRadius                 double   S 1
byHexsight               bool     S true
cirCenter                QPointF  - 0,0
showVisionInfo           bool     S false
genCirRadius             double   - 0     A
adjustRadius             double   - 0
cameraTypeIndex          int      S 0
hasRefPInResult          bool     - false
currentThreshold         int      - 100
enableEditCircle         bool     - false
currenTaskFinished       bool     - false A
visionThreadRunning      bool     - true  A
enableThreePoinToCircle  bool     S false A
subSampleLevel           int      - 1     A
finderPolarMode          int      - 0     A
finderSearchMode         int      - 0     A
finderContrastThresMode  int      - 1     A
maxAngleDeviation        float    - 5     A
gain                     double   - 1     write=setGainValue
gamma                    double   S 2.2   A write=setGammaValue
contrast                 int      - 10    write=setContrastValue
brightness               int      - 10    write=setBrightnessValue
exposure                 double   S 5000  A write=setExposureValue
"""

# The order in which loadSetup reads the stored keys.
VISION_LOAD_ORDER = """
imgWidth imgHeight pixelsPerMM typeIndex mirrorX mirrorY angle mirrorX2 mirrorY2 angle2 mirrorX3 mirrorY3
angle3 mirrorX4 mirrorY4 angle4 diameter innerDiameter crossSize lineWidth offsetX offsetY offsetX2 offsetY2
offsetX3 offsetY3 offsetX4 offsetY4 tolerance exposure rangeW rangeH gamma cameraHeight visionRightValue
identifyWaitTime useMuiltModel byHexsight locatorLevel recognizeLevel polarityIndex enableFixAngle userAngle
hsMinAngle hsMaxAngle hsMinscaleRatio hsMaxscaleRatio enableScaleFactor userScaleFactor cmRadius directionL
cameraSwitchIndex cameraTypeIndex showVisionInfo crossRowWidth crossColWidth enableThreePoinToCircle
""".split()

# The order in which saveSetup puts them into the object (the written text is
# sorted by the JSON writer).
VISION_SAVE_ORDER = """
imgWidth imgHeight pixelsPerMM typeIndex mirrorX mirrorY angle mirrorX2 mirrorY2 angle2 mirrorX3 mirrorY3
angle3 mirrorX4 mirrorY4 angle4 diameter innerDiameter crossSize lineWidth offsetX offsetY offsetX2 offsetY2
offsetX3 offsetY3 offsetX4 offsetY4 tolerance exposure rangeW rangeH gamma cameraHeight visionRightValue
identifyWaitTime useMuiltModel locatorLevel hsMinAngle hsMaxAngle recognizeLevel hsMinscaleRatio
hsMaxscaleRatio polarityIndex enableFixAngle userAngle cmRadius byHexsight directionL crossRowWidth
crossColWidth showVisionInfo userScaleFactor cameraTypeIndex cameraSwitchIndex enableScaleFactor
enableThreePoinToCircle
""".split()


class VisionViewTables:
    """The vision view's properties: plain members, atomics and locked lists."""

    KINDS = {
        "int": "int", "double": "double", "bool": "bool", "float": "float", "QPointF": "QPointF",
        "QString": "QString", "strlist": "QStringList", "points": "QList<QPointF>",
    }
    READERS = {"int": "jsonInt", "double": "jsonDouble", "bool": "jsonBool"}

    def __init__(self, text):
        self.rows = []
        for line in text.strip().splitlines():
            name, kind, stored, default, *options = line.split()
            row = {"name": name, "kind": kind, "stored": stored == "S", "default": default,
                   "atomic": "A" in options, "computed": "computed" in options, "write": setter(name)}
            for option in options:
                if option.startswith("write="):
                    row["write"] = option.split("=", 1)[1]
            self.rows.append(row)
        self.by_name = {r["name"]: r for r in self.rows}
        stored = {r["name"] for r in self.rows if r["stored"]}
        assert len(self.rows) == 105 and len(stored) == 57
        assert set(VISION_LOAD_ORDER) == stored and len(VISION_LOAD_ORDER) == 57
        assert set(VISION_SAVE_ORDER) == stored and len(VISION_SAVE_ORDER) == 57

    def cpp(self, r):
        return self.KINDS[r["kind"]]

    def param(self, r):
        t = self.cpp(r)
        return t if r["kind"] in ("int", "double", "bool", "float") else "const %s &" % t

    def locked(self, r):
        return r["kind"] in ("QString", "strlist", "points")

    def literal(self, r):
        k, d = r["kind"], r["default"]
        if r["computed"] or d == "-":
            return None
        if k in ("double", "float"):
            value = d if re.search(r"[.e]", d) else d + ".0"
            return value + "f" if k == "float" else value
        if k == "QPointF":
            return "QPointF(%s)" % d.replace(",", ", ")
        return d

    def properties(self):
        return ["    Q_PROPERTY(%s %s READ %s WRITE %s NOTIFY %sChanged)"
                % (self.cpp(r), r["name"], r["name"], r["write"], r["name"]) for r in self.rows]

    def accessors(self):
        out = []
        for r in self.rows:
            out.append("    %s %s() const;" % (self.cpp(r), r["name"]))
            out.append("    void %s(%s value);" % (r["write"], self.param(r)))
        return out

    def signals(self):
        return ["    void %sChanged();" % r["name"] for r in self.rows]

    def members(self):
        out = []
        for r in self.rows:
            n, t, init = r["name"], self.cpp(r), self.literal(r)
            if self.locked(r):
                out.append("    mutable QMutex m_%sMutex;" % n)
                out.append("    %s m_%s;" % (t, n))
            elif r["atomic"]:
                out.append("    std::atomic<%s> m_%s{%s};" % (t, n, init))
            else:
                out.append("    %s m_%s%s;" % (t, n, " = " + init if init else "{}"))
        return out

    def definitions(self):
        c = "KVisionView"
        out = []
        for r in self.rows:
            n, t, p, w = r["name"], self.cpp(r), self.param(r), r["write"]
            out.append("")
            if self.locked(r):
                out += locked_accessors(c, n, t, p, w)
            elif r["atomic"]:
                out += [
                    "%s %s::%s() const { return m_%s.load(); }" % (t, c, n, n),
                    "void %s::%s(%s value)" % (c, w, p),
                    "{",
                    "    if (m_%s.exchange(value) == value)" % n,
                    "        return;",
                    "    emit %sChanged();" % n,
                    "}",
                ]
            else:
                out += plain_accessors(c, n, t, p, w)
        return out[1:]

    def to_json(self):
        return ['    object.insert(QStringLiteral("%s"), %s());' % (n, n) for n in VISION_SAVE_ORDER]

    def from_json(self):
        out = []
        for n in VISION_LOAD_ORDER:
            r = self.by_name[n]
            key = 'QStringLiteral("%s")' % n
            out.append("    if (object.contains(%s))" % key)
            out.append("        %s(SettingAccess::%s(object.value(%s)));" % (r["write"], self.READERS[r["kind"]], key))
        return out

    def write(self):
        folder = os.path.join(os.path.dirname(HERE), "vision")
        replace_regions(os.path.join(folder, "KVisionView.h"), {
            "properties": self.properties(), "accessors": self.accessors(),
            "signals": self.signals(), "members": self.members(),
        })
        replace_regions(os.path.join(folder, "KVisionView.cpp"), {
            "accessors": self.definitions(), "toJson": self.to_json(), "fromJson": self.from_json(),
        })


if __name__ == "__main__":
    write_object("KUserSetting", ObjectTables("KUserSetting", parse(USER_SETTINGS), USER_ATOMIC), USER_TRUNCATED)
    write_object("KDeviceConfig", ObjectTables("KDeviceConfig", parse(DEVICE_CONFIG)))
    if os.path.exists(os.path.join(HERE, "KProcessParameter.h")):
        write_process_parameter()
    VisionViewTables(VISION_VIEW).write()
