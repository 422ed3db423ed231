/*
 * Stores the galvo timing, speed, block size, linear transform and calibration values in one
 * shared object and publishes changes through Qt signals. Many of the transform and calibration
 * values exist twice, the second under a name ending in 2, and the two sets are independent.
 * Loading runs through fromJson, which applies the keys it finds and then has
 * GalvoSettingParameter sync itself, so that sync sees the complete load. The individual setters
 * do not trigger the sync; they only store and signal. The two file paths are the exception to the
 * plain pattern: they are strings guarded by a mutex each.
 */
#include "machineparams/CGalvoParaManager.h"

#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/ParamAccess.h"
#include "common/ProgramFolder.h"

// Both paths start at the same StdCor.txt in the program folder. The second is initialised from
// the first, which works only while m_ownFile is declared before m_ownFile2 in the class, since
// members are initialised in declaration order and not in the order of this list. After that the
// two strings are independent, and changing one path leaves the other. The forward slash is fine
// for Qt file functions on all platforms.
CGalvoParaManager::CGalvoParaManager(QObject *parent)
    : QObject(parent)
    , m_ownFile(programFolder() + QStringLiteral("/StdCor.txt"))
    , m_ownFile2(m_ownFile)
{
}

CGalvoParaManager *CGalvoParaManager::instance()
{
    // A function-local static, so the program folder is looked up when the manager is first
    // requested and not at program start. Anything programFolder() relies on must be ready by
    // then.
    static CGalvoParaManager manager;
    return &manager;
}

// Values are applied in the order of the keys below, each setter signalling at once, so slots that
// run during a load can meet a mixture of old and new values. The final syncFromParaManager call
// comes after the last key for that reason: moved further up, it would run before the later values
// had arrived. It is made on every call, even if no key was present or nothing changed.
void CGalvoParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("minJumpDelay")))
        setMinJumpDelay(SettingAccess::jsonInt(object.value(QStringLiteral("minJumpDelay"))));
    // The delays and speeds go through jsonInt, unlike the calibration values further down, which
    // go through jsonDouble. Keep the helper in step with the type of the setter's parameter; a
    // double passed to an int setter would be cut to a whole number by the implicit conversion.
    if (object.contains(QStringLiteral("laserOnDelay")))
        setLaserOnDelay(SettingAccess::jsonInt(object.value(QStringLiteral("laserOnDelay"))));
    if (object.contains(QStringLiteral("jumpLengthLimit")))
        setJumpLengthLimit(SettingAccess::jsonInt(object.value(QStringLiteral("jumpLengthLimit"))));
    if (object.contains(QStringLiteral("laserOffDelay")))
        setLaserOffDelay(SettingAccess::jsonInt(object.value(QStringLiteral("laserOffDelay"))));
    if (object.contains(QStringLiteral("jumpSpeed")))
        setJumpSpeed(SettingAccess::jsonInt(object.value(QStringLiteral("jumpSpeed"))));
    if (object.contains(QStringLiteral("polygonDelay")))
        setPolygonDelay(SettingAccess::jsonInt(object.value(QStringLiteral("polygonDelay"))));
    if (object.contains(QStringLiteral("markSpeed")))
        setMarkSpeed(SettingAccess::jsonInt(object.value(QStringLiteral("markSpeed"))));
    if (object.contains(QStringLiteral("jumpDelay")))
        setJumpDelay(SettingAccess::jsonInt(object.value(QStringLiteral("jumpDelay"))));
    if (object.contains(QStringLiteral("markDelay")))
        setMarkDelay(SettingAccess::jsonInt(object.value(QStringLiteral("markDelay"))));
    if (object.contains(QStringLiteral("calibFactor")))
        setCalibFactor(SettingAccess::jsonDouble(object.value(QStringLiteral("calibFactor"))));
    // The paths bypass setOwnFile and setOwnFile2. loadText receives the mutex, the member and the
    // new text, and its result is not used, so fromJson itself emits no ownFileChanged or
    // ownFile2Changed. A listener that needs the path after a load has to read it again and cannot
    // wait for the signal.
    if (object.contains(QStringLiteral("ownFile")))
        ParamAccess::loadText(m_ownFileMutex, m_ownFile, SettingAccess::jsonString(object.value(QStringLiteral("ownFile"))));
    if (object.contains(QStringLiteral("ownFile2")))
        ParamAccess::loadText(m_ownFile2Mutex, m_ownFile2, SettingAccess::jsonString(object.value(QStringLiteral("ownFile2"))));
    // The maximum sizes are applied before the minimum sizes. Going from 10..50 to 60..80, the
    // width range passes through 10..80 and stays ordered; going from 10..50 to 1..5 it is 10..5
    // for a moment. Slots on these signals should tolerate such an intermediate state.
    if (object.contains(QStringLiteral("maxBlockWidth")))
        setMaxBlockWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("maxBlockWidth"))));
    if (object.contains(QStringLiteral("maxBlockHeight")))
        setMaxBlockHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("maxBlockHeight"))));
    if (object.contains(QStringLiteral("minBlockWidth")))
        setMinBlockWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("minBlockWidth"))));
    if (object.contains(QStringLiteral("minBlockHeight")))
        setMinBlockHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("minBlockHeight"))));
    // The four elements arrive one at a time. Turning 1, 0, 0, 1 into 0, -1, 1, 0 passes through
    // 0, 0, 0, 1 after the first key, whose determinant is 0, so a slot that inverts the matrix on
    // a single signal would fail halfway although both the old and the new matrix can be inverted.
    if (object.contains(QStringLiteral("linearTransM11")))
        setLinearTransM11(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM11"))));
    if (object.contains(QStringLiteral("linearTransM12")))
        setLinearTransM12(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM12"))));
    if (object.contains(QStringLiteral("linearTransM21")))
        setLinearTransM21(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM21"))));
    if (object.contains(QStringLiteral("linearTransM22")))
        setLinearTransM22(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM22"))));
    // The second matrix uses an underscore before the 2 in its keys, whereas the second
    // calibration set further down appends the 2 directly. A key in the other spelling is not
    // found and the field silently keeps its value.
    if (object.contains(QStringLiteral("linearTransM11_2")))
        setLinearTransM11_2(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM11_2"))));
    if (object.contains(QStringLiteral("linearTransM12_2")))
        setLinearTransM12_2(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM12_2"))));
    if (object.contains(QStringLiteral("linearTransM21_2")))
        setLinearTransM21_2(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM21_2"))));
    if (object.contains(QStringLiteral("linearTransM22_2")))
        setLinearTransM22_2(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransM22_2"))));
    // These two keys end in the capital letter O, not in the digit zero, while the next two end in
    // the digit 1. The lookup is an exact match, so a stored key written with a zero would be
    // ignored.
    if (object.contains(QStringLiteral("linearTransXO")))
        setLinearTransXO(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransXO"))));
    if (object.contains(QStringLiteral("linearTransYO")))
        setLinearTransYO(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransYO"))));
    if (object.contains(QStringLiteral("linearTransX1")))
        setLinearTransX1(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransX1"))));
    if (object.contains(QStringLiteral("linearTransY1")))
        setLinearTransY1(SettingAccess::jsonDouble(object.value(QStringLiteral("linearTransY1"))));
    // Twelve keys follow, built from K, D or T, then n or p, then x or y. Each is read on its own,
    // so a stored object may hold just a few of them and the rest keep what they had.
    if (object.contains(QStringLiteral("galvoCaliKnx")))
        setGalvoCaliKnx(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKnx"))));
    if (object.contains(QStringLiteral("galvoCaliKpx")))
        setGalvoCaliKpx(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKpx"))));
    if (object.contains(QStringLiteral("galvoCaliKny")))
        setGalvoCaliKny(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKny"))));
    if (object.contains(QStringLiteral("galvoCaliKpy")))
        setGalvoCaliKpy(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKpy"))));
    if (object.contains(QStringLiteral("galvoCaliDnx")))
        setGalvoCaliDnx(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDnx"))));
    if (object.contains(QStringLiteral("galvoCaliDpx")))
        setGalvoCaliDpx(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDpx"))));
    if (object.contains(QStringLiteral("galvoCaliDny")))
        setGalvoCaliDny(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDny"))));
    if (object.contains(QStringLiteral("galvoCaliDpy")))
        setGalvoCaliDpy(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDpy"))));
    if (object.contains(QStringLiteral("galvoCaliTnx")))
        setGalvoCaliTnx(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTnx"))));
    if (object.contains(QStringLiteral("galvoCaliTpx")))
        setGalvoCaliTpx(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTpx"))));
    if (object.contains(QStringLiteral("galvoCaliTny")))
        setGalvoCaliTny(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTny"))));
    if (object.contains(QStringLiteral("galvoCaliTpy")))
        setGalvoCaliTpy(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTpy"))));
    // From here the second calibration set is read, with the same pattern of names as the first.
    // Nothing is copied from the first set when these keys are missing; the second set then stays
    // at its earlier values.
    if (object.contains(QStringLiteral("calibFactor2")))
        setCalibFactor2(SettingAccess::jsonDouble(object.value(QStringLiteral("calibFactor2"))));
    if (object.contains(QStringLiteral("galvoCaliKnx2")))
        setGalvoCaliKnx2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKnx2"))));
    if (object.contains(QStringLiteral("galvoCaliKpx2")))
        setGalvoCaliKpx2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKpx2"))));
    if (object.contains(QStringLiteral("galvoCaliKny2")))
        setGalvoCaliKny2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKny2"))));
    if (object.contains(QStringLiteral("galvoCaliKpy2")))
        setGalvoCaliKpy2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliKpy2"))));
    if (object.contains(QStringLiteral("galvoCaliDnx2")))
        setGalvoCaliDnx2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDnx2"))));
    if (object.contains(QStringLiteral("galvoCaliDpx2")))
        setGalvoCaliDpx2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDpx2"))));
    if (object.contains(QStringLiteral("galvoCaliDny2")))
        setGalvoCaliDny2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDny2"))));
    if (object.contains(QStringLiteral("galvoCaliDpy2")))
        setGalvoCaliDpy2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliDpy2"))));
    if (object.contains(QStringLiteral("galvoCaliTnx2")))
        setGalvoCaliTnx2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTnx2"))));
    if (object.contains(QStringLiteral("galvoCaliTpx2")))
        setGalvoCaliTpx2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTpx2"))));
    if (object.contains(QStringLiteral("galvoCaliTny2")))
        setGalvoCaliTny2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTny2"))));
    if (object.contains(QStringLiteral("galvoCaliTpy2")))
        setGalvoCaliTpy2(SettingAccess::jsonDouble(object.value(QStringLiteral("galvoCaliTpy2"))));
    // The last key before the sync. A newly added setting belongs above the closing marker of this
    // block so that it is loaded before GalvoSettingParameter is told to sync.
    if (object.contains(QStringLiteral("laserFocus")))
        setLaserFocus(SettingAccess::jsonDouble(object.value(QStringLiteral("laserFocus"))));
    // </generated>
    GalvoSettingParameter::instance()->syncFromParaManager();
}

// <generated accessors>
int CGalvoParaManager::minJumpDelay() const { return m_minJumpDelay; }
// Does not touch jumpDelay, and setJumpDelay does not consult this minimum in turn. Raising the
// minimum above the current jump delay is therefore accepted, and any limiting has to be done
// where the values are used.
void CGalvoParaManager::setMinJumpDelay(int value)
{
    if (m_minJumpDelay == value)
        return;
    m_minJumpDelay = value;
    emit minJumpDelayChanged();
}

int CGalvoParaManager::laserOnDelay() const { return m_laserOnDelay; }
// Stores and signals without calling syncFromParaManager. After a single edit,
// GalvoSettingParameter is brought up to date only if something else does it, for example a slot
// on this signal or the next fromJson.
void CGalvoParaManager::setLaserOnDelay(int value)
{
    if (m_laserOnDelay == value)
        return;
    m_laserOnDelay = value;
    emit laserOnDelayChanged();
}

int CGalvoParaManager::jumpLengthLimit() const { return m_jumpLengthLimit; }
// An int setting, so the early return compares whole numbers exactly and there is no rounding
// question as there is with the double values below.
void CGalvoParaManager::setJumpLengthLimit(int value)
{
    if (m_jumpLengthLimit == value)
        return;
    m_jumpLengthLimit = value;
    emit jumpLengthLimitChanged();
}

int CGalvoParaManager::laserOffDelay() const { return m_laserOffDelay; }
void CGalvoParaManager::setLaserOffDelay(int value)
{
    if (m_laserOffDelay == value)
        return;
    m_laserOffDelay = value;
    emit laserOffDelayChanged();
}

int CGalvoParaManager::jumpSpeed() const { return m_jumpSpeed; }
// The jump speed and the mark speed are separate values with separate signals. A caller that
// changes both causes two notifications, and slots on the first run before the second value is
// stored.
void CGalvoParaManager::setJumpSpeed(int value)
{
    if (m_jumpSpeed == value)
        return;
    m_jumpSpeed = value;
    emit jumpSpeedChanged();
}

int CGalvoParaManager::polygonDelay() const { return m_polygonDelay; }
void CGalvoParaManager::setPolygonDelay(int value)
{
    if (m_polygonDelay == value)
        return;
    m_polygonDelay = value;
    emit polygonDelayChanged();
}

int CGalvoParaManager::markSpeed() const { return m_markSpeed; }
void CGalvoParaManager::setMarkSpeed(int value)
{
    if (m_markSpeed == value)
        return;
    m_markSpeed = value;
    emit markSpeedChanged();
}

int CGalvoParaManager::jumpDelay() const { return m_jumpDelay; }
// Stores the number as passed, without raising it to minJumpDelay: with a minimum of 100, setting
// 50 leaves jumpDelay() returning 50.
void CGalvoParaManager::setJumpDelay(int value)
{
    if (m_jumpDelay == value)
        return;
    m_jumpDelay = value;
    emit jumpDelayChanged();
}

int CGalvoParaManager::markDelay() const { return m_markDelay; }
void CGalvoParaManager::setMarkDelay(int value)
{
    if (m_markDelay == value)
        return;
    m_markDelay = value;
    emit markDelayChanged();
}

double CGalvoParaManager::calibFactor() const { return m_calibFactor; }
// Replaces the factor and does not rescale the galvoCali values or the linear transform; those
// stay as they were. The counterpart calibFactor2 is not changed either.
void CGalvoParaManager::setCalibFactor(double value)
{
    if (m_calibFactor == value)
        return;
    m_calibFactor = value;
    emit calibFactorChanged();
}

// Returns a copy taken with the path's mutex passed in, so the caller holds its own string and is
// not affected when another thread replaces the path afterwards. Reading the member directly would
// bypass that protection.
QString CGalvoParaManager::ownFile() const { return SettingAccess::copy(m_ownFileMutex, m_ownFile); }
// The assign helper does the comparison and the store together under the path's mutex and its
// result decides whether to signal. Splitting this into a separate test and store, as the number
// setters do, would let another thread change the string in between. The signal is emitted after
// assign has returned, not inside it, so a directly connected slot can call ownFile() again.
void CGalvoParaManager::setOwnFile(const QString & value)
{
    if (SettingAccess::assign(m_ownFileMutex, m_ownFile, value))
        emit ownFileChanged();
}

// This path has a mutex of its own, so access to one path does not wait for the other. It also
// means that reading ownFile() and then ownFile2() is two separate steps, and a change may fall
// between them.
QString CGalvoParaManager::ownFile2() const { return SettingAccess::copy(m_ownFile2Mutex, m_ownFile2); }
void CGalvoParaManager::setOwnFile2(const QString & value)
{
    if (SettingAccess::assign(m_ownFile2Mutex, m_ownFile2, value))
        emit ownFile2Changed();
}

double CGalvoParaManager::maxBlockWidth() const { return m_maxBlockWidth; }
// Width and height are independent, and neither is compared with its minimum. To move a range
// upwards without passing through an inverted state, set the maximum first; to move it downwards,
// set the minimum first.
void CGalvoParaManager::setMaxBlockWidth(double value)
{
    if (m_maxBlockWidth == value)
        return;
    m_maxBlockWidth = value;
    emit maxBlockWidthChanged();
}

double CGalvoParaManager::maxBlockHeight() const { return m_maxBlockHeight; }
void CGalvoParaManager::setMaxBlockHeight(double value)
{
    if (m_maxBlockHeight == value)
        return;
    m_maxBlockHeight = value;
    emit maxBlockHeightChanged();
}

double CGalvoParaManager::minBlockWidth() const { return m_minBlockWidth; }
// The counterpart to the maximum: with a range of 10..50, calling this with 60 is accepted and
// leaves 60..50 until setMaxBlockWidth is called.
void CGalvoParaManager::setMinBlockWidth(double value)
{
    if (m_minBlockWidth == value)
        return;
    m_minBlockWidth = value;
    emit minBlockWidthChanged();
}

double CGalvoParaManager::minBlockHeight() const { return m_minBlockHeight; }
void CGalvoParaManager::setMinBlockHeight(double value)
{
    if (m_minBlockHeight == value)
        return;
    m_minBlockHeight = value;
    emit minBlockHeightChanged();
}

double CGalvoParaManager::linearTransM11() const { return m_linearTransM11; }
// Changes one element of the matrix and announces it alone. A caller replacing the whole matrix
// makes four calls, and just after the last one do the four getters together describe the new
// transform.
void CGalvoParaManager::setLinearTransM11(double value)
{
    if (m_linearTransM11 == value)
        return;
    m_linearTransM11 = value;
    emit linearTransM11Changed();
}

double CGalvoParaManager::linearTransM12() const { return m_linearTransM12; }
void CGalvoParaManager::setLinearTransM12(double value)
{
    if (m_linearTransM12 == value)
        return;
    m_linearTransM12 = value;
    emit linearTransM12Changed();
}

double CGalvoParaManager::linearTransM21() const { return m_linearTransM21; }
void CGalvoParaManager::setLinearTransM21(double value)
{
    if (m_linearTransM21 == value)
        return;
    m_linearTransM21 = value;
    emit linearTransM21Changed();
}

double CGalvoParaManager::linearTransM22() const { return m_linearTransM22; }
void CGalvoParaManager::setLinearTransM22(double value)
{
    if (m_linearTransM22 == value)
        return;
    m_linearTransM22 = value;
    emit linearTransM22Changed();
}

double CGalvoParaManager::linearTransM11_2() const { return m_linearTransM11_2; }
// Belongs to the separate "_2" matrix. The four elements of the first matrix are not read or
// written here, so the two transforms can differ in any element.
void CGalvoParaManager::setLinearTransM11_2(double value)
{
    if (m_linearTransM11_2 == value)
        return;
    m_linearTransM11_2 = value;
    emit linearTransM11_2Changed();
}

double CGalvoParaManager::linearTransM12_2() const { return m_linearTransM12_2; }
void CGalvoParaManager::setLinearTransM12_2(double value)
{
    if (m_linearTransM12_2 == value)
        return;
    m_linearTransM12_2 = value;
    emit linearTransM12_2Changed();
}

double CGalvoParaManager::linearTransM21_2() const { return m_linearTransM21_2; }
void CGalvoParaManager::setLinearTransM21_2(double value)
{
    if (m_linearTransM21_2 == value)
        return;
    m_linearTransM21_2 = value;
    emit linearTransM21_2Changed();
}

double CGalvoParaManager::linearTransM22_2() const { return m_linearTransM22_2; }
void CGalvoParaManager::setLinearTransM22_2(double value)
{
    if (m_linearTransM22_2 == value)
        return;
    m_linearTransM22_2 = value;
    emit linearTransM22_2Changed();
}

double CGalvoParaManager::linearTransXO() const { return m_linearTransXO; }
// The offsets are kept apart from the matrix elements, so changing a matrix leaves them as they
// are and a caller that recalculates both has to store both.
void CGalvoParaManager::setLinearTransXO(double value)
{
    if (m_linearTransXO == value)
        return;
    m_linearTransXO = value;
    emit linearTransXOChanged();
}

double CGalvoParaManager::linearTransYO() const { return m_linearTransYO; }
void CGalvoParaManager::setLinearTransYO(double value)
{
    if (m_linearTransYO == value)
        return;
    m_linearTransYO = value;
    emit linearTransYOChanged();
}

double CGalvoParaManager::linearTransX1() const { return m_linearTransX1; }
// Shares no state with setLinearTransXO: the pair ending in 1 has its own members and signals, and
// neither pair is derived from the other.
void CGalvoParaManager::setLinearTransX1(double value)
{
    if (m_linearTransX1 == value)
        return;
    m_linearTransX1 = value;
    emit linearTransX1Changed();
}

double CGalvoParaManager::linearTransY1() const { return m_linearTransY1; }
void CGalvoParaManager::setLinearTransY1(double value)
{
    if (m_linearTransY1 == value)
        return;
    m_linearTransY1 = value;
    emit linearTransY1Changed();
}

double CGalvoParaManager::galvoCaliKnx() const { return m_galvoCaliKnx; }
// Exact comparison matters for calibration numbers: a correction as small as 1.0 to 1.0000001 is
// still stored and announced, where a tolerance would drop it. The same holds for the other
// calibration setters below.
void CGalvoParaManager::setGalvoCaliKnx(double value)
{
    if (m_galvoCaliKnx == value)
        return;
    m_galvoCaliKnx = value;
    emit galvoCaliKnxChanged();
}

double CGalvoParaManager::galvoCaliKpx() const { return m_galvoCaliKpx; }
// The n and p variants of an axis are held separately, so a correction that should apply to both
// needs a call to each setter.
void CGalvoParaManager::setGalvoCaliKpx(double value)
{
    if (m_galvoCaliKpx == value)
        return;
    m_galvoCaliKpx = value;
    emit galvoCaliKpxChanged();
}

double CGalvoParaManager::galvoCaliKny() const { return m_galvoCaliKny; }
void CGalvoParaManager::setGalvoCaliKny(double value)
{
    if (m_galvoCaliKny == value)
        return;
    m_galvoCaliKny = value;
    emit galvoCaliKnyChanged();
}

double CGalvoParaManager::galvoCaliKpy() const { return m_galvoCaliKpy; }
void CGalvoParaManager::setGalvoCaliKpy(double value)
{
    if (m_galvoCaliKpy == value)
        return;
    m_galvoCaliKpy = value;
    emit galvoCaliKpyChanged();
}

double CGalvoParaManager::galvoCaliDnx() const { return m_galvoCaliDnx; }
// Writing a D value leaves the K and T values of the same axis alone; no setter in this group
// recalculates a neighbour.
void CGalvoParaManager::setGalvoCaliDnx(double value)
{
    if (m_galvoCaliDnx == value)
        return;
    m_galvoCaliDnx = value;
    emit galvoCaliDnxChanged();
}

double CGalvoParaManager::galvoCaliDpx() const { return m_galvoCaliDpx; }
void CGalvoParaManager::setGalvoCaliDpx(double value)
{
    if (m_galvoCaliDpx == value)
        return;
    m_galvoCaliDpx = value;
    emit galvoCaliDpxChanged();
}

double CGalvoParaManager::galvoCaliDny() const { return m_galvoCaliDny; }
void CGalvoParaManager::setGalvoCaliDny(double value)
{
    if (m_galvoCaliDny == value)
        return;
    m_galvoCaliDny = value;
    emit galvoCaliDnyChanged();
}

double CGalvoParaManager::galvoCaliDpy() const { return m_galvoCaliDpy; }
void CGalvoParaManager::setGalvoCaliDpy(double value)
{
    if (m_galvoCaliDpy == value)
        return;
    m_galvoCaliDpy = value;
    emit galvoCaliDpyChanged();
}

double CGalvoParaManager::galvoCaliTnx() const { return m_galvoCaliTnx; }
// A NaN compares unequal even to itself, so passing one is never treated as unchanged: it would be
// stored and signalled on each call. This applies to all the double setters here.
void CGalvoParaManager::setGalvoCaliTnx(double value)
{
    if (m_galvoCaliTnx == value)
        return;
    m_galvoCaliTnx = value;
    emit galvoCaliTnxChanged();
}

double CGalvoParaManager::galvoCaliTpx() const { return m_galvoCaliTpx; }
void CGalvoParaManager::setGalvoCaliTpx(double value)
{
    if (m_galvoCaliTpx == value)
        return;
    m_galvoCaliTpx = value;
    emit galvoCaliTpxChanged();
}

double CGalvoParaManager::galvoCaliTny() const { return m_galvoCaliTny; }
void CGalvoParaManager::setGalvoCaliTny(double value)
{
    if (m_galvoCaliTny == value)
        return;
    m_galvoCaliTny = value;
    emit galvoCaliTnyChanged();
}

double CGalvoParaManager::galvoCaliTpy() const { return m_galvoCaliTpy; }
void CGalvoParaManager::setGalvoCaliTpy(double value)
{
    if (m_galvoCaliTpy == value)
        return;
    m_galvoCaliTpy = value;
    emit galvoCaliTpyChanged();
}

double CGalvoParaManager::calibFactor2() const { return m_calibFactor2; }
// Starts the second set. It has its own members and signals, so a listener connected to
// calibFactorChanged hears nothing of a change made here.
void CGalvoParaManager::setCalibFactor2(double value)
{
    if (m_calibFactor2 == value)
        return;
    m_calibFactor2 = value;
    emit calibFactor2Changed();
}

double CGalvoParaManager::galvoCaliKnx2() const { return m_galvoCaliKnx2; }
// Mirrors setGalvoCaliKnx for the second set. A new calibration value that must exist in both sets
// needs a member, a setter, a signal and a fromJson key for each of them.
void CGalvoParaManager::setGalvoCaliKnx2(double value)
{
    if (m_galvoCaliKnx2 == value)
        return;
    m_galvoCaliKnx2 = value;
    emit galvoCaliKnx2Changed();
}

double CGalvoParaManager::galvoCaliKpx2() const { return m_galvoCaliKpx2; }
void CGalvoParaManager::setGalvoCaliKpx2(double value)
{
    if (m_galvoCaliKpx2 == value)
        return;
    m_galvoCaliKpx2 = value;
    emit galvoCaliKpx2Changed();
}

double CGalvoParaManager::galvoCaliKny2() const { return m_galvoCaliKny2; }
void CGalvoParaManager::setGalvoCaliKny2(double value)
{
    if (m_galvoCaliKny2 == value)
        return;
    m_galvoCaliKny2 = value;
    emit galvoCaliKny2Changed();
}

double CGalvoParaManager::galvoCaliKpy2() const { return m_galvoCaliKpy2; }
void CGalvoParaManager::setGalvoCaliKpy2(double value)
{
    if (m_galvoCaliKpy2 == value)
        return;
    m_galvoCaliKpy2 = value;
    emit galvoCaliKpy2Changed();
}

double CGalvoParaManager::galvoCaliDnx2() const { return m_galvoCaliDnx2; }
// A slot that recalculates from the whole second set runs once per changed value. Twelve changed
// values mean twelve runs, of which the last is the first to see them all.
void CGalvoParaManager::setGalvoCaliDnx2(double value)
{
    if (m_galvoCaliDnx2 == value)
        return;
    m_galvoCaliDnx2 = value;
    emit galvoCaliDnx2Changed();
}

double CGalvoParaManager::galvoCaliDpx2() const { return m_galvoCaliDpx2; }
void CGalvoParaManager::setGalvoCaliDpx2(double value)
{
    if (m_galvoCaliDpx2 == value)
        return;
    m_galvoCaliDpx2 = value;
    emit galvoCaliDpx2Changed();
}

double CGalvoParaManager::galvoCaliDny2() const { return m_galvoCaliDny2; }
void CGalvoParaManager::setGalvoCaliDny2(double value)
{
    if (m_galvoCaliDny2 == value)
        return;
    m_galvoCaliDny2 = value;
    emit galvoCaliDny2Changed();
}

double CGalvoParaManager::galvoCaliDpy2() const { return m_galvoCaliDpy2; }
void CGalvoParaManager::setGalvoCaliDpy2(double value)
{
    if (m_galvoCaliDpy2 == value)
        return;
    m_galvoCaliDpy2 = value;
    emit galvoCaliDpy2Changed();
}

double CGalvoParaManager::galvoCaliTnx2() const { return m_galvoCaliTnx2; }
// As with the rest of the set, a value given here lasts until the next setter call or a load whose
// object contains this key; a load without it does not undo the edit.
void CGalvoParaManager::setGalvoCaliTnx2(double value)
{
    if (m_galvoCaliTnx2 == value)
        return;
    m_galvoCaliTnx2 = value;
    emit galvoCaliTnx2Changed();
}

double CGalvoParaManager::galvoCaliTpx2() const { return m_galvoCaliTpx2; }
void CGalvoParaManager::setGalvoCaliTpx2(double value)
{
    if (m_galvoCaliTpx2 == value)
        return;
    m_galvoCaliTpx2 = value;
    emit galvoCaliTpx2Changed();
}

double CGalvoParaManager::galvoCaliTny2() const { return m_galvoCaliTny2; }
void CGalvoParaManager::setGalvoCaliTny2(double value)
{
    if (m_galvoCaliTny2 == value)
        return;
    m_galvoCaliTny2 = value;
    emit galvoCaliTny2Changed();
}

double CGalvoParaManager::galvoCaliTpy2() const { return m_galvoCaliTpy2; }
// The last of the second set in load order, so when its signal fires during fromJson the twelve
// values of the set are in place, while laserFocus and the sync are still to come.
void CGalvoParaManager::setGalvoCaliTpy2(double value)
{
    if (m_galvoCaliTpy2 == value)
        return;
    m_galvoCaliTpy2 = value;
    emit galvoCaliTpy2Changed();
}

double CGalvoParaManager::laserFocus() const { return m_laserFocus; }
// During a load its signal comes after all the other keys have been handled but before
// syncFromParaManager, so a slot here can read the new values from this manager but should not
// expect GalvoSettingParameter to have been synced from them yet.
void CGalvoParaManager::setLaserFocus(double value)
{
    if (m_laserFocus == value)
        return;
    m_laserFocus = value;
    emit laserFocusChanged();
}
// </generated>
