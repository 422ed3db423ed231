/*
 * Holds the scanner settings of two heads, keeps them in step with CGalvoParaManager and carries
 * out the operator's actions on them. Numbers and flags are atomics and file names sit behind
 * mutexes, and a setter signals only a change. Each head has its direction twice, as a matrix and
 * as three flags, with one table translating both ways. Saving writes the flags into the matrices,
 * copies the manager's values over this object, limits the coefficients, stores the device
 * parameters and then updates the scanner. Calibration code joins in through function pointers
 * that may be unset.
 */
#include "machineparams/GalvoSettingParameter.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/ProgramFolder.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/MotionControlLink.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "machineparams/ScannerLink.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>

// The three later file names are copied from m_corFile. Members are initialised in the order of
// their declaration, not of this list, so m_corFile has to stay declared before the others. All
// four start at the same table, StdCor.txt in the program folder.
GalvoSettingParameter::GalvoSettingParameter(QObject *parent)
    : QObject(parent)
    , m_corFile(programFolder() + QStringLiteral("/StdCor.txt"))
    , m_corFile2(m_corFile)
    , m_ownFile(m_corFile)
    , m_ownFile2(m_corFile)
{
}

// The returned object is shared and belongs to the static below, so callers keep the pointer but
// never delete it.
GalvoSettingParameter *GalvoSettingParameter::instance()
{
    // Construction on first use delays the programFolder() call in the constructor until somebody
    // asks for the settings.
    static GalvoSettingParameter parameter;
    return &parameter;
}

namespace {
// Null means that nothing is installed, and each user of these four pointers tests for it. An
// atomic set from a constant is ready before any dynamic initialisation, so a hook can be
// installed from another file's static initialiser without being overwritten later.
std::atomic<GalvoSettingParameter::FieldSizeSource> fieldSizeSource{nullptr};
std::atomic<GalvoSettingParameter::CalibrationStep> calibrationSave{nullptr};
std::atomic<GalvoSettingParameter::CalibrationStep> calibrationStdCorFile{nullptr};
std::atomic<GalvoSettingParameter::DirectionFigure> directionFigure{nullptr};

// Runs an optional step. False stands both for a step that failed and for one that was never
// installed, so the result cannot tell the two apart.
bool runStep(const std::atomic<GalvoSettingParameter::CalibrationStep> &step)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the hook in between.
    const GalvoSettingParameter::CalibrationStep run = step.load();
    return run ? run() : false;
}
} // namespace

// An installed source has priority and its result is returned unchecked. Without one the longer
// side of the block counts: 110 by 90 gives 110.
double GalvoSettingParameter::calibratedFieldSize()
{
    if (const FieldSizeSource source = fieldSizeSource.load())
        return source();
    // The function is static and has no object of its own, so the fallback reads the shared
    // instance, creating it if this is the first use.
    const GalvoSettingParameter *galvo = instance();
    return std::max(galvo->maxBlockWidth(), galvo->maxBlockHeight());
}

// Replaces any earlier source; a null pointer brings back the fallback to the block size.
void GalvoSettingParameter::setCalibratedFieldSizeSource(FieldSizeSource source)
{
    fieldSizeSource.store(source);
}

// Both steps are used by saveSetup, the first after the parameters are stored and the second after
// the scanner settings. They are swapped in one after the other, so install them before a save can
// run.
void GalvoSettingParameter::setCalibrationSteps(CalibrationStep saveSetup, CalibrationStep initStdCorFile)
{
    calibrationSave.store(saveSetup);
    calibrationStdCorFile.store(initStdCorFile);
}

// Without a marker the direction test slots do nothing visible, as markDirectionFigure simply
// skips the call.
void GalvoSettingParameter::setDirectionFigureMarker(DirectionFigure marker)
{
    directionFigure.store(marker);
}

// Copies the manager's values over this object, so a value that was set only here is lost. It then
// sends the change signals again and derives the direction flags from the fresh matrices. The
// correction names corFile and corFile2, the measured pairs for the factor and the head number are
// not part of the copy.
void GalvoSettingParameter::syncFromParaManager()
{
    // <generated sync>
    CGalvoParaManager *manager = CGalvoParaManager::instance();
    // These setters already signal values that differ. Listeners can run between two of the calls
    // and then see a mix of old and new settings, which the second round of signals puts right.
    setMinJumpDelay(manager->minJumpDelay());
    setLaserOnDelay(manager->laserOnDelay());
    setJumpLengthLimit(manager->jumpLengthLimit());
    setLaserOffDelay(manager->laserOffDelay());
    setJumpSpeed(manager->jumpSpeed());
    setPolygonDelay(manager->polygonDelay());
    setMarkSpeed(manager->markSpeed());
    setJumpDelay(manager->jumpDelay());
    setMarkDelay(manager->markDelay());
    setCalibFactor(manager->calibFactor());
    // Takes the manager's table name. That is why loadCaliFile writes a new name to the manager as
    // well as to this object.
    setOwnFile(manager->ownFile());
    setOwnFile2(manager->ownFile2());
    setMaxBlockWidth(manager->maxBlockWidth());
    setMaxBlockHeight(manager->maxBlockHeight());
    setMinBlockWidth(manager->minBlockWidth());
    setMinBlockHeight(manager->minBlockHeight());
    // The four entries of a matrix arrive one at a time, and the flags are not touched until the
    // end. Deriving them here could match a half-copied matrix to the wrong direction.
    setLinearTransM11(manager->linearTransM11());
    setLinearTransM12(manager->linearTransM12());
    setLinearTransM21(manager->linearTransM21());
    setLinearTransM22(manager->linearTransM22());
    setLinearTransM11_2(manager->linearTransM11_2());
    setLinearTransM12_2(manager->linearTransM12_2());
    setLinearTransM21_2(manager->linearTransM21_2());
    setLinearTransM22_2(manager->linearTransM22_2());
    setLinearTransXO(manager->linearTransXO());
    setLinearTransYO(manager->linearTransYO());
    setLinearTransX1(manager->linearTransX1());
    setLinearTransY1(manager->linearTransY1());
    setGalvoCaliKnx(manager->galvoCaliKnx());
    setGalvoCaliKpx(manager->galvoCaliKpx());
    setGalvoCaliKny(manager->galvoCaliKny());
    setGalvoCaliKpy(manager->galvoCaliKpy());
    setGalvoCaliDnx(manager->galvoCaliDnx());
    setGalvoCaliDpx(manager->galvoCaliDpx());
    setGalvoCaliDny(manager->galvoCaliDny());
    setGalvoCaliDpy(manager->galvoCaliDpy());
    setGalvoCaliTnx(manager->galvoCaliTnx());
    setGalvoCaliTpx(manager->galvoCaliTpx());
    setGalvoCaliTny(manager->galvoCaliTny());
    setGalvoCaliTpy(manager->galvoCaliTpy());
    setCalibFactor2(manager->calibFactor2());
    setGalvoCaliKnx2(manager->galvoCaliKnx2());
    setGalvoCaliKpx2(manager->galvoCaliKpx2());
    setGalvoCaliKny2(manager->galvoCaliKny2());
    setGalvoCaliKpy2(manager->galvoCaliKpy2());
    setGalvoCaliDnx2(manager->galvoCaliDnx2());
    setGalvoCaliDpx2(manager->galvoCaliDpx2());
    setGalvoCaliDny2(manager->galvoCaliDny2());
    setGalvoCaliDpy2(manager->galvoCaliDpy2());
    setGalvoCaliTnx2(manager->galvoCaliTnx2());
    setGalvoCaliTpx2(manager->galvoCaliTpx2());
    setGalvoCaliTny2(manager->galvoCaliTny2());
    setGalvoCaliTpy2(manager->galvoCaliTpy2());
    setLaserFocus(manager->laserFocus());
    // </generated>
    // <generated refresh>
    emit minJumpDelayChanged();
    // Sent whether or not the value changed, so that a view showing a rejected or unsaved entry
    // goes back to the stored value. A value that did change is therefore signalled twice in one
    // sync, and slots on these signals should bear being repeated.
    emit laserOnDelayChanged();
    emit jumpLengthLimitChanged();
    emit laserOffDelayChanged();
    emit jumpSpeedChanged();
    emit polygonDelayChanged();
    emit markSpeedChanged();
    emit jumpDelayChanged();
    emit markDelayChanged();
    emit calibFactorChanged();
    emit ownFileChanged();
    emit ownFile2Changed();
    emit maxBlockWidthChanged();
    emit maxBlockHeightChanged();
    emit minBlockWidthChanged();
    emit minBlockHeightChanged();
    emit linearTransM11Changed();
    emit linearTransM12Changed();
    emit linearTransM21Changed();
    emit linearTransM22Changed();
    emit linearTransM11_2Changed();
    emit linearTransM12_2Changed();
    emit linearTransM21_2Changed();
    emit linearTransM22_2Changed();
    emit linearTransXOChanged();
    emit linearTransYOChanged();
    emit linearTransX1Changed();
    emit linearTransY1Changed();
    emit galvoCaliKnxChanged();
    emit galvoCaliKpxChanged();
    emit galvoCaliKnyChanged();
    emit galvoCaliKpyChanged();
    emit galvoCaliDnxChanged();
    emit galvoCaliDpxChanged();
    emit galvoCaliDnyChanged();
    emit galvoCaliDpyChanged();
    emit galvoCaliTnxChanged();
    emit galvoCaliTpxChanged();
    emit galvoCaliTnyChanged();
    emit galvoCaliTpyChanged();
    emit calibFactor2Changed();
    emit galvoCaliKnx2Changed();
    emit galvoCaliKpx2Changed();
    emit galvoCaliKny2Changed();
    emit galvoCaliKpy2Changed();
    emit galvoCaliDnx2Changed();
    emit galvoCaliDpx2Changed();
    emit galvoCaliDny2Changed();
    emit galvoCaliDpy2Changed();
    emit galvoCaliTnx2Changed();
    emit galvoCaliTpx2Changed();
    emit galvoCaliTny2Changed();
    emit galvoCaliTpy2Changed();
    // The flags come after this, because they depend on the matrices. Their setters signal only
    // real changes, so they have no forced refresh of their own.
    emit laserFocusChanged();
    // </generated>
    updateDirectionFlags();
}

namespace {

// The direction table: rows 1 to 8 as (reverse X, reverse Y, swap) and the matrix.
struct DirectionRow
{
    // Three flags give eight combinations, and the table lists each of them once.
    bool rvx, rvy, swap;
    // In rows without swap the off-diagonal entries are zero, and in rows with swap the diagonal
    // ones are. The sign of the other two entries carries the reversals.
    double m11, m12, m21, m22;
};

// No flag combination and no matrix occurs twice, so the table can be read in both directions:
// directionOf goes from matrix to flags and applyDirectionFlags from flags to matrix. The order
// matters in one place: the last row, reverse Y alone, is the fallback of directionOf.
const DirectionRow kDirections[8] = {
    {false, false, false, 1, 0, 0, 1},  {true, false, true, 0, 1, -1, 0}, {true, true, false, -1, 0, 0, -1},
    {false, true, true, 0, -1, 1, 0},   {false, false, true, 0, 1, 1, 0}, {true, false, false, -1, 0, 0, 1},
    {true, true, true, 0, -1, -1, 0},   {false, true, false, 1, 0, 0, -1},
};

// Rows 1 to 7 when every entry lies within 1e-6, else row 8 (which also covers
// any matrix that is not one of the eight).
const DirectionRow &directionOf(double m11, double m12, double m21, double m22)
{
    // Allows for small rounding errors in the entries. A NaN makes the comparison false, so a
    // matrix containing one matches no row and ends at the fallback.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6; };
    // Stops before the eighth row, because that row is returned anyway when nothing matches.
    for (int i = 0; i < 7; ++i) {
        const DirectionRow &r = kDirections[i];
        // All four entries have to agree. For 0, 1, -1, 0 the first row fails at m11 and the
        // second matches, giving reverse X with swap.
        if (near(m11, r.m11) && near(m12, r.m12) && near(m21, r.m21) && near(m22, r.m22))
            return r;
    }
    // A matrix such as 0.5, 0, 0, 1 also ends here and reads as reverse Y, with no sign that it
    // was not recognised. The returned reference points into the constant table and stays valid.
    return kDirections[7];
}

} // namespace

// Derives the flags of both heads from their matrices. The matrix setters do not call it, so code
// that changes a matrix has to do so afterwards.
void GalvoSettingParameter::updateDirectionFlags()
{
    const DirectionRow &head1 = directionOf(linearTransM11(), linearTransM12(), linearTransM21(), linearTransM22());
    setGalvoCaliRvx(head1.rvx);
    setGalvoCaliRvy(head1.rvy);
    setGalvoCaliSwtXY(head1.swap);
    // The second head is looked up on its own, so the two heads can have different directions.
    const DirectionRow &head2 =
        directionOf(linearTransM11_2(), linearTransM12_2(), linearTransM21_2(), linearTransM22_2());
    setGalvoCaliRvx2(head2.rvx);
    setGalvoCaliRvy2(head2.rvy);
    setGalvoCaliSwtXY2(head2.swap);
}

// Not a plain read: it first rounds the live values and rewrites the file names, so a call can
// change settings and send signals. This way the object in memory and the stored one hold the same
// numbers. The direction flags are not written, as they can be derived again from the matrices.
QJsonObject GalvoSettingParameter::toJson()
{
    // Has to come before the inserts, which read the rounded values back through the getters.
    roundValues();
    // Stored files name their folders with forward slashes.
    setOwnFile(ownFile().replace(QLatin1Char('\\'), QLatin1Char('/')));
    // For example D:\cal\head2.txt becomes D:/cal/head2.txt. The getter returns a copy, so the
    // replacement works on that copy and reaches the setting only through the setter.
    setOwnFile2(ownFile2().replace(QLatin1Char('\\'), QLatin1Char('/')));
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("minJumpDelay"), minJumpDelay());
    // A QJsonObject keeps its entries sorted by key, so the order of these calls has no effect on
    // the result.
    object.insert(QStringLiteral("laserOnDelay"), laserOnDelay());
    object.insert(QStringLiteral("jumpLengthLimit"), jumpLengthLimit());
    object.insert(QStringLiteral("laserOffDelay"), laserOffDelay());
    object.insert(QStringLiteral("jumpSpeed"), jumpSpeed());
    object.insert(QStringLiteral("polygonDelay"), polygonDelay());
    object.insert(QStringLiteral("markSpeed"), markSpeed());
    object.insert(QStringLiteral("jumpDelay"), jumpDelay());
    object.insert(QStringLiteral("markDelay"), markDelay());
    object.insert(QStringLiteral("calibFactor"), calibFactor());
    object.insert(QStringLiteral("ownFile"), ownFile());
    object.insert(QStringLiteral("ownFile2"), ownFile2());
    object.insert(QStringLiteral("maxBlockWidth"), maxBlockWidth());
    object.insert(QStringLiteral("maxBlockHeight"), maxBlockHeight());
    object.insert(QStringLiteral("minBlockWidth"), minBlockWidth());
    object.insert(QStringLiteral("minBlockHeight"), minBlockHeight());
    object.insert(QStringLiteral("linearTransM11"), linearTransM11());
    object.insert(QStringLiteral("linearTransM12"), linearTransM12());
    object.insert(QStringLiteral("linearTransM21"), linearTransM21());
    object.insert(QStringLiteral("linearTransM22"), linearTransM22());
    object.insert(QStringLiteral("linearTransM11_2"), linearTransM11_2());
    object.insert(QStringLiteral("linearTransM12_2"), linearTransM12_2());
    object.insert(QStringLiteral("linearTransM21_2"), linearTransM21_2());
    object.insert(QStringLiteral("linearTransM22_2"), linearTransM22_2());
    object.insert(QStringLiteral("linearTransXO"), linearTransXO());
    object.insert(QStringLiteral("linearTransYO"), linearTransYO());
    object.insert(QStringLiteral("linearTransX1"), linearTransX1());
    object.insert(QStringLiteral("linearTransY1"), linearTransY1());
    object.insert(QStringLiteral("galvoCaliKnx"), galvoCaliKnx());
    object.insert(QStringLiteral("galvoCaliKpx"), galvoCaliKpx());
    object.insert(QStringLiteral("galvoCaliKny"), galvoCaliKny());
    object.insert(QStringLiteral("galvoCaliKpy"), galvoCaliKpy());
    object.insert(QStringLiteral("galvoCaliDnx"), galvoCaliDnx());
    object.insert(QStringLiteral("galvoCaliDpx"), galvoCaliDpx());
    object.insert(QStringLiteral("galvoCaliDny"), galvoCaliDny());
    object.insert(QStringLiteral("galvoCaliDpy"), galvoCaliDpy());
    object.insert(QStringLiteral("galvoCaliTnx"), galvoCaliTnx());
    object.insert(QStringLiteral("galvoCaliTpx"), galvoCaliTpx());
    object.insert(QStringLiteral("galvoCaliTny"), galvoCaliTny());
    object.insert(QStringLiteral("galvoCaliTpy"), galvoCaliTpy());
    object.insert(QStringLiteral("calibFactor2"), calibFactor2());
    object.insert(QStringLiteral("galvoCaliKnx2"), galvoCaliKnx2());
    object.insert(QStringLiteral("galvoCaliKpx2"), galvoCaliKpx2());
    object.insert(QStringLiteral("galvoCaliKny2"), galvoCaliKny2());
    object.insert(QStringLiteral("galvoCaliKpy2"), galvoCaliKpy2());
    object.insert(QStringLiteral("galvoCaliDnx2"), galvoCaliDnx2());
    object.insert(QStringLiteral("galvoCaliDpx2"), galvoCaliDpx2());
    object.insert(QStringLiteral("galvoCaliDny2"), galvoCaliDny2());
    object.insert(QStringLiteral("galvoCaliDpy2"), galvoCaliDpy2());
    object.insert(QStringLiteral("galvoCaliTnx2"), galvoCaliTnx2());
    object.insert(QStringLiteral("galvoCaliTpx2"), galvoCaliTpx2());
    object.insert(QStringLiteral("galvoCaliTny2"), galvoCaliTny2());
    object.insert(QStringLiteral("galvoCaliTpy2"), galvoCaliTpy2());
    // The measured pairs such as caliTheroy and caliActual are left out as well. They are input
    // for one calculation, which clears them when it succeeds.
    object.insert(QStringLiteral("laserFocus"), laserFocus());
    // </generated>
    return object;
}

// Brings the values to a fixed number of decimals and stores them through the setters, so only a
// value that rounding really alters sends a signal. A second call in a row finds nothing left to
// change.
void GalvoSettingParameter::roundValues()
{
    // <generated roundValues>
    setMaxBlockWidth(ParamAccess::roundedC(maxBlockWidth(), "%.3f"));
    // Sizes, focus and matrix entries get three decimals: 110.12345 becomes 110.123.
    setMaxBlockHeight(ParamAccess::roundedC(maxBlockHeight(), "%.3f"));
    setMinBlockHeight(ParamAccess::roundedC(minBlockHeight(), "%.3f"));
    setMinBlockWidth(ParamAccess::roundedC(minBlockWidth(), "%.3f"));
    setLaserFocus(ParamAccess::roundedC(laserFocus(), "%.3f"));
    setLinearTransM11(ParamAccess::roundedC(linearTransM11(), "%.3f"));
    setLinearTransM12(ParamAccess::roundedC(linearTransM12(), "%.3f"));
    setLinearTransM21(ParamAccess::roundedC(linearTransM21(), "%.3f"));
    setLinearTransM22(ParamAccess::roundedC(linearTransM22(), "%.3f"));
    setLinearTransM11_2(ParamAccess::roundedC(linearTransM11_2(), "%.3f"));
    setLinearTransM12_2(ParamAccess::roundedC(linearTransM12_2(), "%.3f"));
    setLinearTransM21_2(ParamAccess::roundedC(linearTransM21_2(), "%.3f"));
    setLinearTransM22_2(ParamAccess::roundedC(linearTransM22_2(), "%.3f"));
    setLinearTransXO(ParamAccess::roundedC(linearTransXO(), "%.3f"));
    setLinearTransYO(ParamAccess::roundedC(linearTransYO(), "%.3f"));
    setLinearTransX1(ParamAccess::roundedC(linearTransX1(), "%.3f"));
    setLinearTransY1(ParamAccess::roundedC(linearTransY1(), "%.3f"));
    setCalibFactor(ParamAccess::roundedC(calibFactor(), "%.3f"));
    setCaliTheroy(ParamAccess::roundedC(caliTheroy(), "%.3f"));
    setCaliActual(ParamAccess::roundedC(caliActual(), "%.3f"));
    // The correction coefficients keep four decimals, one more than correctionCommand prints. A
    // coefficient of 1.0004 is stored as such and goes out as 1.000.
    setGalvoCaliKnx(ParamAccess::roundedC(galvoCaliKnx(), "%.4f"));
    setGalvoCaliKpx(ParamAccess::roundedC(galvoCaliKpx(), "%.4f"));
    setGalvoCaliKny(ParamAccess::roundedC(galvoCaliKny(), "%.4f"));
    setGalvoCaliKpy(ParamAccess::roundedC(galvoCaliKpy(), "%.4f"));
    setGalvoCaliDnx(ParamAccess::roundedC(galvoCaliDnx(), "%.4f"));
    setGalvoCaliDpx(ParamAccess::roundedC(galvoCaliDpx(), "%.4f"));
    setGalvoCaliDny(ParamAccess::roundedC(galvoCaliDny(), "%.4f"));
    setGalvoCaliDpy(ParamAccess::roundedC(galvoCaliDpy(), "%.4f"));
    setGalvoCaliTnx(ParamAccess::roundedC(galvoCaliTnx(), "%.4f"));
    setGalvoCaliTpx(ParamAccess::roundedC(galvoCaliTpx(), "%.4f"));
    setGalvoCaliTny(ParamAccess::roundedC(galvoCaliTny(), "%.4f"));
    setGalvoCaliTpy(ParamAccess::roundedC(galvoCaliTpy(), "%.4f"));
    setCalibFactor2(ParamAccess::roundedC(calibFactor2(), "%.4f"));
    setGalvoCaliKnx2(ParamAccess::roundedC(galvoCaliKnx2(), "%.4f"));
    setGalvoCaliKpx2(ParamAccess::roundedC(galvoCaliKpx2(), "%.4f"));
    setGalvoCaliKny2(ParamAccess::roundedC(galvoCaliKny2(), "%.4f"));
    setGalvoCaliKpy2(ParamAccess::roundedC(galvoCaliKpy2(), "%.4f"));
    setGalvoCaliDnx2(ParamAccess::roundedC(galvoCaliDnx2(), "%.4f"));
    setGalvoCaliDpx2(ParamAccess::roundedC(galvoCaliDpx2(), "%.4f"));
    setGalvoCaliDny2(ParamAccess::roundedC(galvoCaliDny2(), "%.4f"));
    setGalvoCaliDpy2(ParamAccess::roundedC(galvoCaliDpy2(), "%.4f"));
    setGalvoCaliTnx2(ParamAccess::roundedC(galvoCaliTnx2(), "%.4f"));
    setGalvoCaliTpx2(ParamAccess::roundedC(galvoCaliTpx2(), "%.4f"));
    setGalvoCaliTny2(ParamAccess::roundedC(galvoCaliTny2(), "%.4f"));
    setGalvoCaliTpy2(ParamAccess::roundedC(galvoCaliTpy2(), "%.4f"));
    // </generated>
}

// <generated accessors>
int GalvoSettingParameter::minJumpDelay() const { return m_minJumpDelay.load(); }
// Pattern for the numeric and flag setters below. No range is checked, so whatever the caller
// passes becomes the live value at once.
void GalvoSettingParameter::setMinJumpDelay(int value)
{
    // The exchange stores the new value and returns the old one in a single step. If two threads
    // set the same new value together, only the one that really replaced the old value signals.
    // With 20 held, setting 150 gets 20 back, which differs, so the signal follows.
    if (m_minJumpDelay.exchange(value) == value)
        return;
    // Sent on the calling thread after the store, so a direct slot reads the new value, or a still
    // newer one if another thread has written meanwhile.
    emit minJumpDelayChanged();
}

int GalvoSettingParameter::laserOnDelay() const { return m_laserOnDelay.load(); }
void GalvoSettingParameter::setLaserOnDelay(int value)
{
    if (m_laserOnDelay.exchange(value) == value)
        return;
    emit laserOnDelayChanged();
}

int GalvoSettingParameter::jumpLengthLimit() const { return m_jumpLengthLimit.load(); }
void GalvoSettingParameter::setJumpLengthLimit(int value)
{
    if (m_jumpLengthLimit.exchange(value) == value)
        return;
    emit jumpLengthLimitChanged();
}

int GalvoSettingParameter::laserOffDelay() const { return m_laserOffDelay.load(); }
void GalvoSettingParameter::setLaserOffDelay(int value)
{
    if (m_laserOffDelay.exchange(value) == value)
        return;
    emit laserOffDelayChanged();
}

int GalvoSettingParameter::jumpSpeed() const { return m_jumpSpeed.load(); }
void GalvoSettingParameter::setJumpSpeed(int value)
{
    if (m_jumpSpeed.exchange(value) == value)
        return;
    emit jumpSpeedChanged();
}

int GalvoSettingParameter::polygonDelay() const { return m_polygonDelay.load(); }
void GalvoSettingParameter::setPolygonDelay(int value)
{
    if (m_polygonDelay.exchange(value) == value)
        return;
    emit polygonDelayChanged();
}

int GalvoSettingParameter::markSpeed() const { return m_markSpeed.load(); }
void GalvoSettingParameter::setMarkSpeed(int value)
{
    if (m_markSpeed.exchange(value) == value)
        return;
    emit markSpeedChanged();
}

int GalvoSettingParameter::jumpDelay() const { return m_jumpDelay.load(); }
void GalvoSettingParameter::setJumpDelay(int value)
{
    if (m_jumpDelay.exchange(value) == value)
        return;
    emit jumpDelayChanged();
}

int GalvoSettingParameter::markDelay() const { return m_markDelay.load(); }
void GalvoSettingParameter::setMarkDelay(int value)
{
    if (m_markDelay.exchange(value) == value)
        return;
    emit markDelayChanged();
}

// A QString cannot be held in a lock-free atomic like the numbers, so each file name has its own
// mutex. The getter hands out a copy that later writes do not affect.
QString GalvoSettingParameter::corFile() const { return SettingAccess::copy(m_corFileMutex, m_corFile); }
void GalvoSettingParameter::setCorFile(const QString & value)
{
    // The result of assign decides about the signal, so the comparison and the store stay together
    // under the mutex that is passed in.
    if (SettingAccess::assign(m_corFileMutex, m_corFile, value))
        emit corFileChanged();
}

QString GalvoSettingParameter::corFile2() const { return SettingAccess::copy(m_corFile2Mutex, m_corFile2); }
void GalvoSettingParameter::setCorFile2(const QString & value)
{
    if (SettingAccess::assign(m_corFile2Mutex, m_corFile2, value))
        emit corFile2Changed();
}

QString GalvoSettingParameter::ownFile() const { return SettingAccess::copy(m_ownFileMutex, m_ownFile); }
// Stores the name only and reads no file. The table itself is loaded by loadCaliFile through
// ScannerLink.
void GalvoSettingParameter::setOwnFile(const QString & value)
{
    if (SettingAccess::assign(m_ownFileMutex, m_ownFile, value))
        emit ownFileChanged();
}

QString GalvoSettingParameter::ownFile2() const { return SettingAccess::copy(m_ownFile2Mutex, m_ownFile2); }
void GalvoSettingParameter::setOwnFile2(const QString & value)
{
    if (SettingAccess::assign(m_ownFile2Mutex, m_ownFile2, value))
        emit ownFile2Changed();
}

double GalvoSettingParameter::maxBlockWidth() const { return m_maxBlockWidth.load(); }
// Doubles follow the same pattern with an exact comparison. NaN never equals itself, so setting
// NaN signals on each call.
void GalvoSettingParameter::setMaxBlockWidth(double value)
{
    if (m_maxBlockWidth.exchange(value) == value)
        return;
    emit maxBlockWidthChanged();
}

double GalvoSettingParameter::maxBlockHeight() const { return m_maxBlockHeight.load(); }
void GalvoSettingParameter::setMaxBlockHeight(double value)
{
    if (m_maxBlockHeight.exchange(value) == value)
        return;
    emit maxBlockHeightChanged();
}

double GalvoSettingParameter::minBlockHeight() const { return m_minBlockHeight.load(); }
void GalvoSettingParameter::setMinBlockHeight(double value)
{
    if (m_minBlockHeight.exchange(value) == value)
        return;
    emit minBlockHeightChanged();
}

double GalvoSettingParameter::minBlockWidth() const { return m_minBlockWidth.load(); }
void GalvoSettingParameter::setMinBlockWidth(double value)
{
    if (m_minBlockWidth.exchange(value) == value)
        return;
    emit minBlockWidthChanged();
}

double GalvoSettingParameter::laserFocus() const { return m_laserFocus.load(); }
void GalvoSettingParameter::setLaserFocus(double value)
{
    if (m_laserFocus.exchange(value) == value)
        return;
    emit laserFocusChanged();
}

double GalvoSettingParameter::linearTransM11() const { return m_linearTransM11.load(); }
// Changes one matrix entry and leaves the direction flags alone. Between the four calls that
// replace a matrix the entries may form no valid direction, so call updateDirectionFlags only
// after the last one.
void GalvoSettingParameter::setLinearTransM11(double value)
{
    if (m_linearTransM11.exchange(value) == value)
        return;
    emit linearTransM11Changed();
}

double GalvoSettingParameter::linearTransM12() const { return m_linearTransM12.load(); }
void GalvoSettingParameter::setLinearTransM12(double value)
{
    if (m_linearTransM12.exchange(value) == value)
        return;
    emit linearTransM12Changed();
}

double GalvoSettingParameter::linearTransM21() const { return m_linearTransM21.load(); }
void GalvoSettingParameter::setLinearTransM21(double value)
{
    if (m_linearTransM21.exchange(value) == value)
        return;
    emit linearTransM21Changed();
}

double GalvoSettingParameter::linearTransM22() const { return m_linearTransM22.load(); }
void GalvoSettingParameter::setLinearTransM22(double value)
{
    if (m_linearTransM22.exchange(value) == value)
        return;
    emit linearTransM22Changed();
}

double GalvoSettingParameter::linearTransM11_2() const { return m_linearTransM11_2.load(); }
void GalvoSettingParameter::setLinearTransM11_2(double value)
{
    if (m_linearTransM11_2.exchange(value) == value)
        return;
    emit linearTransM11_2Changed();
}

double GalvoSettingParameter::linearTransM12_2() const { return m_linearTransM12_2.load(); }
void GalvoSettingParameter::setLinearTransM12_2(double value)
{
    if (m_linearTransM12_2.exchange(value) == value)
        return;
    emit linearTransM12_2Changed();
}

double GalvoSettingParameter::linearTransM21_2() const { return m_linearTransM21_2.load(); }
void GalvoSettingParameter::setLinearTransM21_2(double value)
{
    if (m_linearTransM21_2.exchange(value) == value)
        return;
    emit linearTransM21_2Changed();
}

double GalvoSettingParameter::linearTransM22_2() const { return m_linearTransM22_2.load(); }
void GalvoSettingParameter::setLinearTransM22_2(double value)
{
    if (m_linearTransM22_2.exchange(value) == value)
        return;
    emit linearTransM22_2Changed();
}

double GalvoSettingParameter::linearTransXO() const { return m_linearTransXO.load(); }
void GalvoSettingParameter::setLinearTransXO(double value)
{
    if (m_linearTransXO.exchange(value) == value)
        return;
    emit linearTransXOChanged();
}

double GalvoSettingParameter::linearTransYO() const { return m_linearTransYO.load(); }
void GalvoSettingParameter::setLinearTransYO(double value)
{
    if (m_linearTransYO.exchange(value) == value)
        return;
    emit linearTransYOChanged();
}

double GalvoSettingParameter::linearTransX1() const { return m_linearTransX1.load(); }
void GalvoSettingParameter::setLinearTransX1(double value)
{
    if (m_linearTransX1.exchange(value) == value)
        return;
    emit linearTransX1Changed();
}

double GalvoSettingParameter::linearTransY1() const { return m_linearTransY1.load(); }
void GalvoSettingParameter::setLinearTransY1(double value)
{
    if (m_linearTransY1.exchange(value) == value)
        return;
    emit linearTransY1Changed();
}

double GalvoSettingParameter::calibFactor() const { return m_calibFactor.load(); }
// Any number is accepted here. The finite check sits in calculateFactor, so a direct caller has to
// make sure that the factor is usable.
void GalvoSettingParameter::setCalibFactor(double value)
{
    if (m_calibFactor.exchange(value) == value)
        return;
    emit calibFactorChanged();
}

double GalvoSettingParameter::caliTheroy() const { return m_caliTheroy.load(); }
// Input for calculateFactor together with caliActual. Zero means that nothing has been entered,
// which is also the state after a successful calculation.
void GalvoSettingParameter::setCaliTheroy(double value)
{
    if (m_caliTheroy.exchange(value) == value)
        return;
    emit caliTheroyChanged();
}

double GalvoSettingParameter::caliActual() const { return m_caliActual.load(); }
void GalvoSettingParameter::setCaliActual(double value)
{
    if (m_caliActual.exchange(value) == value)
        return;
    emit caliActualChanged();
}

double GalvoSettingParameter::galvoCaliKnx() const { return m_galvoCaliKnx.load(); }
// Values outside the permitted range are accepted at first and put back to neutral by
// limitCoefficients during a save.
void GalvoSettingParameter::setGalvoCaliKnx(double value)
{
    if (m_galvoCaliKnx.exchange(value) == value)
        return;
    emit galvoCaliKnxChanged();
}

double GalvoSettingParameter::galvoCaliKpx() const { return m_galvoCaliKpx.load(); }
void GalvoSettingParameter::setGalvoCaliKpx(double value)
{
    if (m_galvoCaliKpx.exchange(value) == value)
        return;
    emit galvoCaliKpxChanged();
}

double GalvoSettingParameter::galvoCaliKny() const { return m_galvoCaliKny.load(); }
void GalvoSettingParameter::setGalvoCaliKny(double value)
{
    if (m_galvoCaliKny.exchange(value) == value)
        return;
    emit galvoCaliKnyChanged();
}

double GalvoSettingParameter::galvoCaliKpy() const { return m_galvoCaliKpy.load(); }
void GalvoSettingParameter::setGalvoCaliKpy(double value)
{
    if (m_galvoCaliKpy.exchange(value) == value)
        return;
    emit galvoCaliKpyChanged();
}

double GalvoSettingParameter::galvoCaliDnx() const { return m_galvoCaliDnx.load(); }
void GalvoSettingParameter::setGalvoCaliDnx(double value)
{
    if (m_galvoCaliDnx.exchange(value) == value)
        return;
    emit galvoCaliDnxChanged();
}

double GalvoSettingParameter::galvoCaliDpx() const { return m_galvoCaliDpx.load(); }
void GalvoSettingParameter::setGalvoCaliDpx(double value)
{
    if (m_galvoCaliDpx.exchange(value) == value)
        return;
    emit galvoCaliDpxChanged();
}

double GalvoSettingParameter::galvoCaliDny() const { return m_galvoCaliDny.load(); }
void GalvoSettingParameter::setGalvoCaliDny(double value)
{
    if (m_galvoCaliDny.exchange(value) == value)
        return;
    emit galvoCaliDnyChanged();
}

double GalvoSettingParameter::galvoCaliDpy() const { return m_galvoCaliDpy.load(); }
void GalvoSettingParameter::setGalvoCaliDpy(double value)
{
    if (m_galvoCaliDpy.exchange(value) == value)
        return;
    emit galvoCaliDpyChanged();
}

double GalvoSettingParameter::galvoCaliTnx() const { return m_galvoCaliTnx.load(); }
void GalvoSettingParameter::setGalvoCaliTnx(double value)
{
    if (m_galvoCaliTnx.exchange(value) == value)
        return;
    emit galvoCaliTnxChanged();
}

double GalvoSettingParameter::galvoCaliTpx() const { return m_galvoCaliTpx.load(); }
void GalvoSettingParameter::setGalvoCaliTpx(double value)
{
    if (m_galvoCaliTpx.exchange(value) == value)
        return;
    emit galvoCaliTpxChanged();
}

double GalvoSettingParameter::galvoCaliTny() const { return m_galvoCaliTny.load(); }
void GalvoSettingParameter::setGalvoCaliTny(double value)
{
    if (m_galvoCaliTny.exchange(value) == value)
        return;
    emit galvoCaliTnyChanged();
}

double GalvoSettingParameter::galvoCaliTpy() const { return m_galvoCaliTpy.load(); }
void GalvoSettingParameter::setGalvoCaliTpy(double value)
{
    if (m_galvoCaliTpy.exchange(value) == value)
        return;
    emit galvoCaliTpyChanged();
}

bool GalvoSettingParameter::galvoCaliRvx() const { return m_galvoCaliRvx.load(); }
// Setting a flag does not change the matrix. The two differ until applyDirectionFlags writes the
// matrix, and a sync before that derives the flag from the old matrix and drops the choice.
void GalvoSettingParameter::setGalvoCaliRvx(bool value)
{
    if (m_galvoCaliRvx.exchange(value) == value)
        return;
    emit galvoCaliRvxChanged();
}

bool GalvoSettingParameter::galvoCaliRvy() const { return m_galvoCaliRvy.load(); }
void GalvoSettingParameter::setGalvoCaliRvy(bool value)
{
    if (m_galvoCaliRvy.exchange(value) == value)
        return;
    emit galvoCaliRvyChanged();
}

bool GalvoSettingParameter::galvoCaliSwtXY() const { return m_galvoCaliSwtXY.load(); }
void GalvoSettingParameter::setGalvoCaliSwtXY(bool value)
{
    if (m_galvoCaliSwtXY.exchange(value) == value)
        return;
    emit galvoCaliSwtXYChanged();
}

double GalvoSettingParameter::calibFactor2() const { return m_calibFactor2.load(); }
void GalvoSettingParameter::setCalibFactor2(double value)
{
    if (m_calibFactor2.exchange(value) == value)
        return;
    emit calibFactor2Changed();
}

double GalvoSettingParameter::caliTheroy2() const { return m_caliTheroy2.load(); }
void GalvoSettingParameter::setCaliTheroy2(double value)
{
    if (m_caliTheroy2.exchange(value) == value)
        return;
    emit caliTheroy2Changed();
}

double GalvoSettingParameter::caliActual2() const { return m_caliActual2.load(); }
void GalvoSettingParameter::setCaliActual2(double value)
{
    if (m_caliActual2.exchange(value) == value)
        return;
    emit caliActual2Changed();
}

double GalvoSettingParameter::galvoCaliKnx2() const { return m_galvoCaliKnx2.load(); }
void GalvoSettingParameter::setGalvoCaliKnx2(double value)
{
    if (m_galvoCaliKnx2.exchange(value) == value)
        return;
    emit galvoCaliKnx2Changed();
}

double GalvoSettingParameter::galvoCaliKpx2() const { return m_galvoCaliKpx2.load(); }
void GalvoSettingParameter::setGalvoCaliKpx2(double value)
{
    if (m_galvoCaliKpx2.exchange(value) == value)
        return;
    emit galvoCaliKpx2Changed();
}

double GalvoSettingParameter::galvoCaliKny2() const { return m_galvoCaliKny2.load(); }
void GalvoSettingParameter::setGalvoCaliKny2(double value)
{
    if (m_galvoCaliKny2.exchange(value) == value)
        return;
    emit galvoCaliKny2Changed();
}

double GalvoSettingParameter::galvoCaliKpy2() const { return m_galvoCaliKpy2.load(); }
void GalvoSettingParameter::setGalvoCaliKpy2(double value)
{
    if (m_galvoCaliKpy2.exchange(value) == value)
        return;
    emit galvoCaliKpy2Changed();
}

double GalvoSettingParameter::galvoCaliDnx2() const { return m_galvoCaliDnx2.load(); }
void GalvoSettingParameter::setGalvoCaliDnx2(double value)
{
    if (m_galvoCaliDnx2.exchange(value) == value)
        return;
    emit galvoCaliDnx2Changed();
}

double GalvoSettingParameter::galvoCaliDpx2() const { return m_galvoCaliDpx2.load(); }
void GalvoSettingParameter::setGalvoCaliDpx2(double value)
{
    if (m_galvoCaliDpx2.exchange(value) == value)
        return;
    emit galvoCaliDpx2Changed();
}

double GalvoSettingParameter::galvoCaliDny2() const { return m_galvoCaliDny2.load(); }
void GalvoSettingParameter::setGalvoCaliDny2(double value)
{
    if (m_galvoCaliDny2.exchange(value) == value)
        return;
    emit galvoCaliDny2Changed();
}

double GalvoSettingParameter::galvoCaliDpy2() const { return m_galvoCaliDpy2.load(); }
void GalvoSettingParameter::setGalvoCaliDpy2(double value)
{
    if (m_galvoCaliDpy2.exchange(value) == value)
        return;
    emit galvoCaliDpy2Changed();
}

double GalvoSettingParameter::galvoCaliTnx2() const { return m_galvoCaliTnx2.load(); }
void GalvoSettingParameter::setGalvoCaliTnx2(double value)
{
    if (m_galvoCaliTnx2.exchange(value) == value)
        return;
    emit galvoCaliTnx2Changed();
}

double GalvoSettingParameter::galvoCaliTpx2() const { return m_galvoCaliTpx2.load(); }
void GalvoSettingParameter::setGalvoCaliTpx2(double value)
{
    if (m_galvoCaliTpx2.exchange(value) == value)
        return;
    emit galvoCaliTpx2Changed();
}

double GalvoSettingParameter::galvoCaliTny2() const { return m_galvoCaliTny2.load(); }
void GalvoSettingParameter::setGalvoCaliTny2(double value)
{
    if (m_galvoCaliTny2.exchange(value) == value)
        return;
    emit galvoCaliTny2Changed();
}

double GalvoSettingParameter::galvoCaliTpy2() const { return m_galvoCaliTpy2.load(); }
void GalvoSettingParameter::setGalvoCaliTpy2(double value)
{
    if (m_galvoCaliTpy2.exchange(value) == value)
        return;
    emit galvoCaliTpy2Changed();
}

bool GalvoSettingParameter::galvoCaliRvx2() const { return m_galvoCaliRvx2.load(); }
void GalvoSettingParameter::setGalvoCaliRvx2(bool value)
{
    if (m_galvoCaliRvx2.exchange(value) == value)
        return;
    emit galvoCaliRvx2Changed();
}

bool GalvoSettingParameter::galvoCaliRvy2() const { return m_galvoCaliRvy2.load(); }
void GalvoSettingParameter::setGalvoCaliRvy2(bool value)
{
    if (m_galvoCaliRvy2.exchange(value) == value)
        return;
    emit galvoCaliRvy2Changed();
}

bool GalvoSettingParameter::galvoCaliSwtXY2() const { return m_galvoCaliSwtXY2.load(); }
void GalvoSettingParameter::setGalvoCaliSwtXY2(bool value)
{
    if (m_galvoCaliSwtXY2.exchange(value) == value)
        return;
    emit galvoCaliSwtXY2Changed();
}

int GalvoSettingParameter::scannerNo() const { return m_scannerNo.load(); }
// Selects the head that reset works on. Numbers other than 1 and 2 can be stored, and reset then
// changes nothing.
void GalvoSettingParameter::setScannerNo(int value)
{
    if (m_scannerNo.exchange(value) == value)
        return;
    emit scannerNoChanged();
}

bool GalvoSettingParameter::isSave() const { return m_isSave.load(); }
void GalvoSettingParameter::setIsSave(bool value)
{
    if (m_isSave.exchange(value) == value)
        return;
    emit isSaveChanged();
}

bool GalvoSettingParameter::ctrlEnable() const { return m_ctrlEnable.load(); }
void GalvoSettingParameter::setCtrlEnable(bool value)
{
    if (m_ctrlEnable.exchange(value) == value)
        return;
    emit ctrlEnableChanged();
}

bool GalvoSettingParameter::rotateEnable() const { return m_rotateEnable.load(); }
void GalvoSettingParameter::setRotateEnable(bool value)
{
    if (m_rotateEnable.exchange(value) == value)
        return;
    emit rotateEnableChanged();
}
// </generated>

QString GalvoSettingParameter::correctionCommand(int head, bool withSwitches) const
{
    // Only 2 selects the second head's coefficients; any other number reads those of the first,
    // while the command still carries the number that was passed. Block size and focus are common
    // to both heads.
    const bool second = head == 2;
    // With withSwitches false the three direction fields are sent as 0 whatever the settings say,
    // so the card works without reversal or swap.
    const auto flag = [withSwitches](bool on) { return withSwitches && on ? 1 : 0; };
    // The arguments have to follow the pattern exactly: the head, fifteen decimals, then three
    // whole numbers. For head 2 with a block of 110 by 90 the text begins with SGCP 2 BSX110.000
    // BSY90.000. The temporary text behind c_str lives until the end of this statement, and
    // fromLatin1 has copied it by then.
    return QString::fromLatin1(
        formatC("SGCP %d BSX%.3f BSY%.3f LF%.3f KNX%.3f KPX%.3f KNY%.3f KPY%.3f DNX%.3f DPX%.3f DNY%.3f DPY%.3f "
                "TNX%.3f TPX%.3f TNY%.3f TPY%.3f SWT%d RVX%d RVY%d",
                head, maxBlockWidth(), maxBlockHeight(), laserFocus(),
                second ? galvoCaliKnx2() : galvoCaliKnx(), second ? galvoCaliKpx2() : galvoCaliKpx(),
                second ? galvoCaliKny2() : galvoCaliKny(), second ? galvoCaliKpy2() : galvoCaliKpy(),
                second ? galvoCaliDnx2() : galvoCaliDnx(), second ? galvoCaliDpx2() : galvoCaliDpx(),
                second ? galvoCaliDny2() : galvoCaliDny(), second ? galvoCaliDpy2() : galvoCaliDpy(),
                second ? galvoCaliTnx2() : galvoCaliTnx(), second ? galvoCaliTpx2() : galvoCaliTpx(),
                second ? galvoCaliTny2() : galvoCaliTny(), second ? galvoCaliTpy2() : galvoCaliTpy(),
                flag(second ? galvoCaliSwtXY2() : galvoCaliSwtXY()), flag(second ? galvoCaliRvx2() : galvoCaliRvx()),
                flag(second ? galvoCaliRvy2() : galvoCaliRvy()))
            .c_str());
}

void GalvoSettingParameter::sendCorrectionParameters(int head, bool withSwitches)
{
    // The result of sendCommand is not used, so a caller does not learn from this method whether
    // the command got through.
    MotionControlLink::sendCommand(correctionCommand(head, withSwitches));
}

// ---------------------------------------------------------------- operator slots

namespace {

using G = GalvoSettingParameter;

// A getter and a setter as member pointers. They belong to no object, so a call needs one, as in
// (this->*p.get)(), and signals and change checks work as in a direct call.
struct DoubleProperty
{
    double (G::*get)() const;
    void (G::*set)(double);
};

struct BoolProperty
{
    bool (G::*get)() const;
    void (G::*set)(bool);
};

// The per-head properties the slots work on, so one body serves both heads.
struct HeadProperties
{
    // The index has the same meaning in all three arrays: 0 is nx, 1 is px, 2 is ny and 3 is py.
    DoubleProperty k[4], d[4], t[4];
    BoolProperty rvx, rvy, swap;
    // Order M11, M12, M21, M22. The manager's setters below use the same order, and
    // applyDirectionFlags relies on that when it writes both with one index.
    DoubleProperty matrix[4];
    void (CGalvoParaManager::*managerMatrix[4])(double);
    DoubleProperty factor, theory, actual;
};

// Any head other than 2 gets the first head's set, so callers that must refuse other numbers check
// beforehand, as reset does.
const HeadProperties &headProperties(int head)
{
    // Filled by position, so the groups have to follow the member order of HeadProperties. The K,
    // D and T groups have the same type, and swapping two of them would compile and mix up the
    // coefficients.
    static const HeadProperties one{
        {{&G::galvoCaliKnx, &G::setGalvoCaliKnx}, {&G::galvoCaliKpx, &G::setGalvoCaliKpx},
         {&G::galvoCaliKny, &G::setGalvoCaliKny}, {&G::galvoCaliKpy, &G::setGalvoCaliKpy}},
        {{&G::galvoCaliDnx, &G::setGalvoCaliDnx}, {&G::galvoCaliDpx, &G::setGalvoCaliDpx},
         {&G::galvoCaliDny, &G::setGalvoCaliDny}, {&G::galvoCaliDpy, &G::setGalvoCaliDpy}},
        {{&G::galvoCaliTnx, &G::setGalvoCaliTnx}, {&G::galvoCaliTpx, &G::setGalvoCaliTpx},
         {&G::galvoCaliTny, &G::setGalvoCaliTny}, {&G::galvoCaliTpy, &G::setGalvoCaliTpy}},
        {&G::galvoCaliRvx, &G::setGalvoCaliRvx},
        {&G::galvoCaliRvy, &G::setGalvoCaliRvy},
        {&G::galvoCaliSwtXY, &G::setGalvoCaliSwtXY},
        {{&G::linearTransM11, &G::setLinearTransM11}, {&G::linearTransM12, &G::setLinearTransM12},
         {&G::linearTransM21, &G::setLinearTransM21}, {&G::linearTransM22, &G::setLinearTransM22}},
        {&CGalvoParaManager::setLinearTransM11, &CGalvoParaManager::setLinearTransM12,
         &CGalvoParaManager::setLinearTransM21, &CGalvoParaManager::setLinearTransM22},
        {&G::calibFactor, &G::setCalibFactor},
        {&G::caliTheroy, &G::setCaliTheroy},
        {&G::caliActual, &G::setCaliActual},
    };
    // Same shape with the names of the second head. A first-head name slipped in here would
    // compile too and let an action on one head change the other.
    static const HeadProperties two{
        {{&G::galvoCaliKnx2, &G::setGalvoCaliKnx2}, {&G::galvoCaliKpx2, &G::setGalvoCaliKpx2},
         {&G::galvoCaliKny2, &G::setGalvoCaliKny2}, {&G::galvoCaliKpy2, &G::setGalvoCaliKpy2}},
        {{&G::galvoCaliDnx2, &G::setGalvoCaliDnx2}, {&G::galvoCaliDpx2, &G::setGalvoCaliDpx2},
         {&G::galvoCaliDny2, &G::setGalvoCaliDny2}, {&G::galvoCaliDpy2, &G::setGalvoCaliDpy2}},
        {{&G::galvoCaliTnx2, &G::setGalvoCaliTnx2}, {&G::galvoCaliTpx2, &G::setGalvoCaliTpx2},
         {&G::galvoCaliTny2, &G::setGalvoCaliTny2}, {&G::galvoCaliTpy2, &G::setGalvoCaliTpy2}},
        {&G::galvoCaliRvx2, &G::setGalvoCaliRvx2},
        {&G::galvoCaliRvy2, &G::setGalvoCaliRvy2},
        {&G::galvoCaliSwtXY2, &G::setGalvoCaliSwtXY2},
        {{&G::linearTransM11_2, &G::setLinearTransM11_2}, {&G::linearTransM12_2, &G::setLinearTransM12_2},
         {&G::linearTransM21_2, &G::setLinearTransM21_2}, {&G::linearTransM22_2, &G::setLinearTransM22_2}},
        {&CGalvoParaManager::setLinearTransM11_2, &CGalvoParaManager::setLinearTransM12_2,
         &CGalvoParaManager::setLinearTransM21_2, &CGalvoParaManager::setLinearTransM22_2},
        {&G::calibFactor2, &G::setCalibFactor2},
        {&G::caliTheroy2, &G::setCaliTheroy2},
        {&G::caliActual2, &G::setCaliActual2},
    };
    return head == 2 ? two : one;
}

} // namespace

// Half of the longer side, as a distance from the centre: 110 by 90 gives 55. saveSetup hands it
// on as the soft limit.
double GalvoSettingParameter::halfField() const
{
    return qMax(maxBlockWidth(), maxBlockHeight()) / 2;
}

// The opposite of updateDirectionFlags: it finds the table row for the head's flags and writes
// that row's matrix to this object and to the manager.
void GalvoSettingParameter::applyDirectionFlags(int head)
{
    const HeadProperties &h = headProperties(head);
    // The flags are read once before the search, so all rows are compared with the same three
    // values.
    const bool rvx = (this->*h.rvx.get)();
    const bool rvy = (this->*h.rvy.get)();
    const bool swap = (this->*h.swap.get)();
    for (const DirectionRow &row : kDirections) {
        // All three flags have to match. The table covers each combination, so one row always gets
        // past this line.
        if (row.rvx != rvx || row.rvy != rvy || row.swap != swap)
            continue;
        // Same order as the matrix array in HeadProperties. Reverse X with swap, for instance,
        // finds the second row and gives 0, 1, -1, 0.
        const double entries[4] = {row.m11, row.m12, row.m21, row.m22};
        CGalvoParaManager *manager = CGalvoParaManager::instance();
        // Both copies are needed: saveSetup syncs from the manager right afterwards, and a matrix
        // written only here would be replaced by the manager's old one.
        for (int i = 0; i < 4; ++i) {
            // Taken into locals first: in a sanitizer build GCC 12 checked the
            // call against a wrong index when it read the table in the call.
            const auto set = h.matrix[i].set;
            const auto store = h.managerMatrix[i];
            (this->*set)(entries[i]);
            (manager->*store)(entries[i]);
        }
        // The matching row is unique, so searching on would find nothing more.
        return;
    }
}

// Saves the setup in a fixed order: direction to matrix, manager to this object, limits, storage,
// then the scanner. A failed store does not stop the later steps, so the scanner can run with
// values that were not saved, and the warning tells the operator.
void GalvoSettingParameter::saveSetup()
{
    // Has to precede the sync, which derives the flags from the manager's matrices. The other way
    // round, the directions just chosen would be lost.
    applyDirectionFlags(1);
    applyDirectionFlags(2);
    syncFromParaManager();
    // Despite its name this stores nothing; it resets coefficients that are out of range. It runs
    // after the sync so that it checks the values that came from the manager.
    saveCaliPara();
    saveCaliPara2();
    // The result is kept for the message at the end, so the operator hears about it after the
    // remaining steps have run.
    const bool stored = Preferences::instance()->saveDeviceParameters();
    // The step is optional and its result is dropped, so a failure in it neither stops the save
    // nor changes the message.
    runStep(calibrationSave);
    // A card that does not answer keeps the scanner's old record.
    if (MotionControlLink::sendCommand(QStringLiteral("ver")))
        ScannerLink::applySettings();
    runStep(calibrationStdCorFile);
    // Taken from the block size after the sync, so the limits fit the values that were just
    // copied.
    ScannerLink::setSoftLimits(halfField());
    if (stored)
        KNotice::information(tr("保存成功"), 1200);
    else
        KNotice::warning(tr("参数保存失败！"));
}

// Corrects a head's factor by the ratio of expected to measured length. On success it clears both
// lengths, so pressing the button twice does not apply the same correction twice.
void GalvoSettingParameter::calculateFactor(int head)
{
    const HeadProperties &h = headProperties(head);
    const double theory = (this->*h.theory.get)();
    const double actual = (this->*h.actual.get)();
    // Written as a negated comparison so that NaN is refused along with values close to zero,
    // which also keeps the division below away from zero. The entered lengths stay in place when
    // it returns here.
    if (!(std::fabs(theory) > 1e-6) || !(std::fabs(actual) > 1e-6))
        return;
    // Rounded up to a whole number: a theory of 100, an actual of 98 and a factor of 500 give
    // about 510.2, which becomes 511. Infinite lengths pass the earlier test, and this is why the
    // result is checked again before use.
    const double factor = ParamAccess::roundedC(std::ceil(theory * (this->*h.factor.get)() / actual), "%.3f");
    // A factor from a measurement the card cannot use is not taken.
    if (!std::isfinite(factor))
        return;
    (this->*h.factor.set)(factor);
    (this->*h.theory.set)(0.0);
    (this->*h.actual.set)(0.0);
}

// A slot without arguments, so that a button can be connected to it; the head number is fixed
// here.
void GalvoSettingParameter::calculateCaliFactor()
{
    calculateFactor(1);
}

void GalvoSettingParameter::calculateCaliFactor2()
{
    calculateFactor(2);
}

void GalvoSettingParameter::limitCoefficients(int head)
{
    const HeadProperties &h = headProperties(head);
    // NaN lies in no range and is reset too.
    const auto limit = [this](const DoubleProperty &p, double low, double high, double neutral) {
        // Read once, so both bounds are tested against the same number even if another thread
        // changes the setting.
        const double v = (this->*p.get)();
        // The bounds themselves are allowed. The negated form is what catches NaN, as each
        // comparison with it is false.
        if (!(v >= low && v <= high))
            (this->*p.set)(neutral);
    };
    // K values are neutral at 1, D and T values at 0. reset writes the same neutral values.
    for (const DoubleProperty &p : h.k)
        limit(p, 0.5, 1.5, 1.0);
    for (const DoubleProperty &p : h.d)
        limit(p, -5.0, 5.0, 0.0);
    // The narrowest range of the three: 0.1 stays, 0.2 goes back to 0.
    for (const DoubleProperty &p : h.t)
        limit(p, -0.1, 0.1, 0.0);
}

void GalvoSettingParameter::saveCaliPara()
{
    limitCoefficients(1);
}

void GalvoSettingParameter::saveCaliPara2()
{
    limitCoefficients(2);
}

// Clears the direction flags and coefficients of the selected head after a confirmation. It saves
// nothing and leaves the matrix alone; applyDirectionFlags brings the matrix into line at the next
// save.
void GalvoSettingParameter::reset()
{
    // Only an explicit Yes goes on, so closing the dialog or answering No leaves the settings as
    // they are.
    if (KInteraction::question(QString(), tr("是否重置振镜校正参数？"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int head = scannerNo();
    // headProperties would treat an unknown number as head 1, so without this test a wrong
    // selection would clear the first head.
    if (head != 1 && head != 2)
        return;
    const HeadProperties &h = headProperties(head);
    (this->*h.rvx.set)(false);
    (this->*h.rvy.set)(false);
    (this->*h.swap.set)(false);
    for (const DoubleProperty &p : h.k)
        (this->*p.set)(1.0);
    for (const DoubleProperty &p : h.d)
        (this->*p.set)(0.0);
    for (const DoubleProperty &p : h.t)
        (this->*p.set)(0.0);
}

// Sets the delays and speeds and leaves sizes, matrices and correction values as they are. The
// manager is not written here, so a sync replaces these numbers with the manager's own.
void GalvoSettingParameter::setDefaultPara()
{
    setMinJumpDelay(0);
    setLaserOnDelay(20);
    setJumpLengthLimit(0);
    setLaserOffDelay(150);
    setJumpSpeed(5000);
    setPolygonDelay(20);
    setMarkSpeed(150);
    setJumpDelay(260);
    setMarkDelay(150);
}

void GalvoSettingParameter::loadCaliFile1()
{
    loadCaliFile(1);
}

void GalvoSettingParameter::loadCaliFile2()
{
    loadCaliFile(2);
}

// Asks for a correction table, records its name for the head, loads it and saves the device
// parameters. A cancelled dialog or an unreadable file ends the action before anything has
// changed.
void GalvoSettingParameter::loadCaliFile(int head)
{
    const QString name =
        KInteraction::openFileName(tr("导入振镜校正文件"), programFolder(), QStringLiteral("Varnok load (*.txt)"));
    // The dialog returns an empty name when the operator cancels.
    if (name.isEmpty())
        return;
    {
        // Opened only to see whether it can be read; the content is not looked at. The inner block
        // closes the file again before ScannerLink loads the table.
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return;
    }
    // The manager takes the name too: the next save copies every key from it,
    // and would otherwise put the previous table back.
    CGalvoParaManager *manager = CGalvoParaManager::instance();
    if (head == 2) {
        setOwnFile2(name);
        manager->setOwnFile2(name);
    } else {
        setOwnFile(name);
        manager->setOwnFile(name);
    }
    // Gets only the head number and no file name, so the names have to be set before this call.
    ScannerLink::loadCorTable(head);
    // noquote keeps the log from putting quotation marks around the text and escaping characters
    // in the path.
    qInfo().noquote() << tr("导入振镜校正文件：") + name;
    // A failed save is only reported. The new table name stays set, so it is in use now but may be
    // gone after a restart.
    if (!Preferences::instance()->saveDeviceParameters())
        KNotice::warning(tr("参数保存失败！"));
}

// Marks the figure with the direction switches left out, so it can be compared with the one from
// confirmationCaliDirection, which includes them.
void GalvoSettingParameter::testCaliDirection()
{
    markDirectionFigure(false);
}

void GalvoSettingParameter::confirmationCaliDirection()
{
    markDirectionFigure(true);
}

void GalvoSettingParameter::markDirectionFigure(bool withSwitches)
{
    // The figure's wait runs the event loop: a second press must not open
    // the buffer again under the figure still running.
    if (m_directionTestRunning)
        return;
    // Set before the marker starts, as the second press arrives while the marker is still on the
    // stack below it.
    m_directionTestRunning = true;
    struct Running
    {
        // A reference to the member and not a copy, so the destructor clears the real flag.
        bool &flag;
        // Clearing in a destructor covers each way out, including an exception from the marker.
        // Otherwise the flag would stay set and block later tests.
        ~Running() { flag = false; }
    } running{m_directionTestRunning};

    // Loaded once and tested, so a missing marker only sets and clears the flag.
    if (const DirectionFigure mark = directionFigure.load())
        mark(withSwitches);
}
