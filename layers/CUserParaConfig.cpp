/*
 * Keeps the user parameters that the dialogs bind to, as an atomic copy of the values held in
 * CUserParaManager. The manager is the source: syncFromParaManager copies its values here, passes
 * some on to the editor settings and the drawing view, and signals every bound view. Saving goes
 * the same way, since saveSetup syncs first and then has Preferences write, so a value set only on
 * this object is overwritten by the next sync. The dataCheck methods read the manager too and use
 * this object's signals to reset dialog fields. Two further methods resize or offset the selected
 * entities through commands, and connectSeams must run once to hook the object up to the log, the
 * manager and the preferences.
 */
#include "layers/CUserParaConfig.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "documents/JobFile.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityContours.h"
#include "geometry/BulgePolyline.h"
#include "geometry/PolylineOffset.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "motion/MccLog.h"
#include "settings/KUserSetting.h"

#include <QDebug>

#include <cmath>
#include <vector>

namespace {

// A value the operator must confirm: beyond the plausibility limit in either
// direction (a large negative offset moves the job as far as a positive one).
bool isLarge(double value)
{
    // The limit is 5 in the value's own unit, and the 1e-6 margin absorbs floating-point noise. So
    // 5.0 and -5.0 pass, while 5.00001 and -7 are large. NaN fails the comparison and counts as
    // not large.
    return std::abs(value) - 5.0 > 1e-6;
}

// The format travels as UTF-8 bytes and the result is decoded from UTF-8, so the Chinese text
// around the placeholder survives the round trip. The format must hold exactly one placeholder for
// a double, because the compiler can't check a translated text against its arguments.
QString filled(const QString &format, double a)
{
    return QString::fromStdString(formatC(format.toUtf8().constData(), a));
}

// The two placeholders are filled in the order given. sizeProblem relies on this and passes the
// current value first and the limit second, so a translation has to keep that order.
QString filled(const QString &format, double a, double b)
{
    return QString::fromStdString(formatC(format.toUtf8().constData(), a, b));
}

// The box text for a block size beyond its limits, or an empty text. A size
// equal to a limit passes.
QString sizeProblem(double value, double max, double min, const QString &tooLarge, const QString &tooSmall)
{
    // With a maximum of 100 and a minimum of 20, a value of 120 gives the "too large" text with
    // 120 and 100, 10 gives the "too small" text with 10 and 20, and 100 or 20 falls through to
    // the empty text.
    if (value > max)
        return filled(tooLarge, value, max);
    if (min > value)
        return filled(tooSmall, value, min);
    return QString();
}

// There is only an Ok button, so the answer carries no information and is dropped. The caller has
// to record the failure itself.
void warnSize(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text,
                                 {{QMessageBox::Ok, CUserParaConfig::tr("确定")}});
}

// One value of a confirmation chain: where the manager keeps it, the signal
// that shows the saved value again, and its question ("%.3f" for the value).
struct CheckedValue
{
    // A pointer to the getter rather than a copied number, so confirmChains reads the manager's
    // value at the moment of the check.
    double (CUserParaManager::*value)() const;
    // The matching signal on the config object. Getter and signal must belong to the same
    // parameter, otherwise declining one value would refresh a different field.
    void (CUserParaConfig::*changed)();
    QString question;
};

// Asks about the first large value of each chain only; a declined value gets
// its signal so the dialog's field returns to the saved value.
bool confirmChains(CUserParaConfig *config, const std::vector<std::vector<CheckedValue>> &chains)
{
    // The values come from the manager, not from the config object that is passed in. That object
    // serves only to emit the refresh signals.
    const CUserParaManager *manager = CUserParaManager::instance();
    // Stays true when nothing is large or every question is answered with yes. One declined value
    // turns it false for good, but the remaining chains are still asked about, so the operator
    // sees all questions in one pass.
    bool accepted = true;
    for (const std::vector<CheckedValue> &chain : chains) {
        for (const CheckedValue &item : chain) {
            const double value = (manager->*item.value)();
            if (!isLarge(value))
                continue;
            // Zero is taken as yes, which is the first button in the list, and every other result
            // counts as declined. Reordering the buttons would therefore turn the meaning of the
            // answer around.
            const int answer = KInteraction::askWithButtons(
                QMessageBox::Warning, QString(), filled(item.question, value),
                {{QMessageBox::Yes, CUserParaConfig::tr("是")}, {QMessageBox::No, CUserParaConfig::tr("否")}});
            if (answer != 0) {
                // The signal makes bound views read the property again, although nothing has been
                // assigned. The manager's value is not changed here, so the caller must act on the
                // false result.
                emit(config->*item.changed)();
                accepted = false;
            }
            // Leaves the chain after its first large value, whether it was accepted or declined.
            // Later values of the same chain are then not examined, even if they are large as
            // well.
            break;
        }
    }
    return accepted;
}

// The stretch factor of one direction: an extent of (almost) zero, or a
// shrink to zero or below, leaves the direction as it is.
double stretchFactor(double extent, double length)
{
    // Dividing by a width or height of zero would give an infinite or undefined factor. A
    // horizontal line, for example, has no height and so keeps a vertical factor of 1.
    if (extent <= 1e-6)
        return 1.0;
    // The length is the total change of the extent: 100 with a length of 10 gives 1.1, and 100
    // with -25 gives 0.75. With -100 the factor is 0, which would flatten the shape, and with -150
    // it is -0.5, which would mirror it, so both become 1.0.
    const double factor = (extent + length) / extent;
    return factor <= 1e-6 ? 1.0 : factor;
}

// Optional hook that reduceExpandOffset runs on the new contours of an entity. Null, the initial
// value, means that no joining step takes place. It is atomic so that it can be set from one
// thread while another reads it.
std::atomic<CUserParaConfig::CutContourJoin> cutContourJoin{nullptr};

} // namespace

// Follows the recent file list of the user settings, so that recentFileCount can be bound like the
// other properties. The count is not one of the values that syncFromParaManager copies.
CUserParaConfig::CUserParaConfig(QObject *parent)
    : QObject(parent)
{
    connect(KUserSetting::instance(), &KUserSetting::recentFileChanged, this, &CUserParaConfig::onRecentFileChanged);
}

// Created on the first call, and the language guarantees that this happens once even if several
// threads arrive together. As a QObject it belongs to the thread that makes this first call.
CUserParaConfig *CUserParaConfig::instance()
{
    static CUserParaConfig config;
    return &config;
}

// Replaces the earlier hook, and a null pointer switches the joining off. reduceExpandOffset loads
// the pointer anew for each entity, so a change takes effect from the next entity on.
void CUserParaConfig::setCutContourJoin(CutContourJoin join)
{
    cutContourJoin.store(join);
}

// Counts the list afresh on each signal instead of adding or subtracting one, so the number can't
// drift from the list. If the size is unchanged, the setter sends no signal.
void CUserParaConfig::onRecentFileChanged()
{
    setRecentFileCount(KUserSetting::instance()->recentFile().size());
}

// Copies in one direction, from the manager to this object, and discards values that were set only
// here. It runs on the manager's groupLoaded signal and at the start of saveSetup. The order
// matters: the members must be filled before the editor settings, the canvas and the refresh
// signals use them. isSave and recentFileCount are left alone. A new parameter needs a line both
// in the copy and in the refresh.
void CUserParaConfig::syncFromParaManager()
{
    // <generated sync>
    CUserParaManager *manager = CUserParaManager::instance();
    // Each setter already signals when its value differs, so a changed parameter is signalled
    // twice in one sync: here and in the refresh at the end. Slots connected to these signals must
    // tolerate the repetition.
    setDataZero(manager->dataZero());
    setStartFinisReturnHome(manager->startFinisReturnHome());
    setAutoSplitBlock(manager->autoSplitBlock());
    setMachinedHoleNumb(manager->machinedHoleNumb());
    setMachinedLen(manager->machinedLen());
    setDataProcessing(manager->dataProcessing());
    setCheckProcessFinishHome(manager->checkProcessFinishHome());
    setEraseRepeatLine(manager->eraseRepeatLine());
    setJoinDrill(manager->joinDrill());
    setDataCompare(manager->dataCompare());
    setOptimizeVerts(manager->optimizeVerts());
    setSplineToPolyline(manager->splineToPolyline());
    setOptimIgnoreLayer(manager->optimIgnoreLayer());
    setPointEqualTol(manager->pointEqualTol());
    setSplineToPolylineTol(manager->splineToPolylineTol());
    setDataJoinOffset(manager->dataJoinOffset());
    setInPlaceTol(manager->inPlaceTol());
    setUseDebugLog(manager->useDebugLog());
    setBlockWidth(manager->blockWidth());
    setBlockHeight(manager->blockHeight());
    setBlockOverlap(manager->blockOverlap());
    setCutOrder(manager->cutOrder());
    setLayerSortType(manager->layerSortType());
    setTopMargin(manager->topMargin());
    setBottomMargin(manager->bottomMargin());
    setLeftMargin(manager->leftMargin());
    setRightMargin(manager->rightMargin());
    setAdjustData(manager->adjustData());
    setLeftAndRightOffset(manager->leftAndRightOffset());
    setTopAndBottomOffset(manager->topAndBottomOffset());
    setFocusOffset(manager->focusOffset());
    setLayerRelation(manager->layerRelation());
    setUseAutoProcess(manager->useAutoProcess());
    setLanguage(manager->language());
    setVisibleStartPoint(manager->visibleStartPoint());
    setVisibleArrow(manager->visibleArrow());
    setVisiblePropertyList(manager->visiblePropertyList());
    setCutCount(manager->cutCount());
    setOffsetX(manager->offsetX());
    setOffsetY(manager->offsetY());
    setOffsetX2(manager->offsetX2());
    setOffsetY2(manager->offsetY2());
    setUseOffset(manager->useOffset());
    setUseOffset2(manager->useOffset2());
    setReduceExpandX(manager->reduceExpandX());
    setReduceExpandY(manager->reduceExpandY());
    setUseReduceExpand(manager->useReduceExpand());
    setOffsetX3(manager->offsetX3());
    setOffsetY3(manager->offsetY3());
    setOffsetX4(manager->offsetX4());
    setOffsetY4(manager->offsetY4());
    setUseOffset3(manager->useOffset3());
    setUseOffset4(manager->useOffset4());
    setReduceExpandX2(manager->reduceExpandX2());
    setReduceExpandY2(manager->reduceExpandY2());
    setUseReduceExpand2(manager->useReduceExpand2());
    setRotateAngle(manager->rotateAngle());
    setRotateAngle2(manager->rotateAngle2());
    setRotateAngle3(manager->rotateAngle3());
    setRotateAngle4(manager->rotateAngle4());
    setUseRotate(manager->useRotate());
    setUseRotate2(manager->useRotate2());
    setUseRotate3(manager->useRotate3());
    setUseRotate4(manager->useRotate4());
    // </generated>

    // The open-time optimisation options live in the editor's settings too.
    KUserSetting *user = KUserSetting::instance();
    // These calls read this object's getters, which hold the manager's values by now. The names
    // differ between the two sides: eraseRepeatLine drives the dropping of overlaps, joinDrill the
    // joining and dataJoinOffset its tolerance.
    user->setAutoDropOverlap(eraseRepeatLine());
    user->setAutoJoin(joinDrill());
    user->setJoinTol(dataJoinOffset());
    user->setAutoSplineToPolyline(splineToPolyline());
    user->setOptimIgnoreLayer(optimIgnoreLayer());
    user->setSplineToPolylineTol(splineToPolylineTol());
    // No parameter stands behind this option: it is switched off on every sync, so a value set
    // elsewhere in the user settings does not outlast the next load or save.
    user->setAutoDropTiny(false);

    // The markers are pushed to the view explicitly, and the repaint is requested after both flags
    // are set. Since this touches the view, the sync belongs in the GUI thread.
    KDrawingView *canvas = KDrawingView::instance();
    canvas->setStartPointVisible(visibleStartPoint());
    canvas->setArrowVisible(visibleArrow());
    canvas->update();

    // Every bound view refreshes, changed or not.
    // <generated refresh>
    emit dataZeroChanged();
    // A setter stays silent when the stored value is unchanged, but a dialog field may still show
    // text that was typed and not kept. Signalling without a comparison brings such a field back
    // to the stored value.
    emit startFinisReturnHomeChanged();
    emit autoSplitBlockChanged();
    emit machinedHoleNumbChanged();
    emit machinedLenChanged();
    emit dataProcessingChanged();
    emit checkProcessFinishHomeChanged();
    emit eraseRepeatLineChanged();
    emit joinDrillChanged();
    emit dataCompareChanged();
    emit optimizeVertsChanged();
    emit splineToPolylineChanged();
    emit optimIgnoreLayerChanged();
    // Log objects attached through connectSeams listen to this signal, so their slot runs on every
    // sync, even if the mode is the same as before.
    emit useDebugLogChanged();
    emit dataJoinOffsetChanged();
    emit pointEqualTolChanged();
    emit splineToPolylineTolChanged();
    emit blockWidthChanged();
    emit blockHeightChanged();
    emit blockOverlapChanged();
    emit topMarginChanged();
    emit bottomMarginChanged();
    emit leftMarginChanged();
    emit rightMarginChanged();
    emit focusOffsetChanged();
    emit layerRelationChanged();
    emit cutOrderChanged();
    emit useAutoProcessChanged();
    emit layerSortTypeChanged();
    emit topAndBottomOffsetChanged();
    emit leftAndRightOffsetChanged();
    emit adjustDataChanged();
    emit languageChanged();
    emit inPlaceTolChanged();
    emit visibleStartPointChanged();
    emit visibleArrowChanged();
    emit visiblePropertyListChanged();
    emit cutCountChanged();
    emit offsetXChanged();
    emit offsetYChanged();
    emit offsetX2Changed();
    emit offsetY2Changed();
    emit useOffsetChanged();
    emit useOffset2Changed();
    emit reduceExpandXChanged();
    emit reduceExpandYChanged();
    emit useReduceExpandChanged();
    emit offsetX3Changed();
    emit offsetY3Changed();
    emit offsetX4Changed();
    emit offsetY4Changed();
    emit useOffset3Changed();
    emit useOffset4Changed();
    emit reduceExpandX2Changed();
    emit reduceExpandY2Changed();
    emit useReduceExpand2Changed();
    emit rotateAngleChanged();
    emit rotateAngle2Changed();
    emit rotateAngle3Changed();
    emit rotateAngle4Changed();
    emit useRotateChanged();
    emit useRotate2Changed();
    emit useRotate3Changed();
    emit useRotate4Changed();
    // </generated>
}

// Not const, because the members themselves are rounded first: what is written and what the views
// show stay the same number. Rounding can therefore emit change signals in the middle of a save.
// The keys are the stored form of the parameters, so renaming one cuts the link to data saved
// under the old key.
QJsonObject CUserParaConfig::toJson()
{
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("dataZero"), dataZero());
    object.insert(QStringLiteral("startFinisReturnHome"), startFinisReturnHome());
    object.insert(QStringLiteral("autoSplitBlock"), autoSplitBlock());
    object.insert(QStringLiteral("machinedHoleNumb"), machinedHoleNumb());
    object.insert(QStringLiteral("machinedLen"), machinedLen());
    object.insert(QStringLiteral("dataProcessing"), dataProcessing());
    object.insert(QStringLiteral("checkProcessFinishHome"), checkProcessFinishHome());
    object.insert(QStringLiteral("eraseRepeatLine"), eraseRepeatLine());
    object.insert(QStringLiteral("joinDrill"), joinDrill());
    object.insert(QStringLiteral("dataCompare"), dataCompare());
    object.insert(QStringLiteral("optimizeVerts"), optimizeVerts());
    object.insert(QStringLiteral("splineToPolyline"), splineToPolyline());
    object.insert(QStringLiteral("optimIgnoreLayer"), optimIgnoreLayer());
    object.insert(QStringLiteral("dataJoinOffset"), dataJoinOffset());
    object.insert(QStringLiteral("pointEqualTol"), pointEqualTol());
    object.insert(QStringLiteral("splineToPolylineTol"), splineToPolylineTol());
    object.insert(QStringLiteral("focusOffset"), focusOffset());
    object.insert(QStringLiteral("blockWidth"), blockWidth());
    object.insert(QStringLiteral("blockHeight"), blockHeight());
    object.insert(QStringLiteral("blockOverlap"), blockOverlap());
    object.insert(QStringLiteral("topMargin"), topMargin());
    object.insert(QStringLiteral("bottomMargin"), bottomMargin());
    object.insert(QStringLiteral("leftMargin"), leftMargin());
    object.insert(QStringLiteral("rightMargin"), rightMargin());
    object.insert(QStringLiteral("useDebugLog"), useDebugLog());
    object.insert(QStringLiteral("layerRelation"), layerRelation());
    object.insert(QStringLiteral("cutOrder"), cutOrder());
    object.insert(QStringLiteral("useAutoProcess"), useAutoProcess());
    object.insert(QStringLiteral("adjustData"), adjustData());
    object.insert(QStringLiteral("layerSortType"), layerSortType());
    object.insert(QStringLiteral("language"), language());
    object.insert(QStringLiteral("inPlaceTol"), inPlaceTol());
    object.insert(QStringLiteral("visibleStartPoint"), visibleStartPoint());
    object.insert(QStringLiteral("visibleArrow"), visibleArrow());
    object.insert(QStringLiteral("visiblePropertyList"), visiblePropertyList());
    object.insert(QStringLiteral("cutCount"), cutCount());
    // </generated>
    insertOffsets(object);
    // The offsets have gone into the same flat object as the other keys. In a job file the same
    // keys sit in an object of their own, built by offsetsToJson.
    return object;
}

// Builds the part that travels with a job: offsets, scale compensation, rotation angles and their
// switches. It rounds all rounded parameters, not just these, so unrelated change signals may be
// sent as well.
QJsonObject CUserParaConfig::offsetsToJson()
{
    roundValues();
    QJsonObject object;
    insertOffsets(object);
    return object;
}

// Shared by toJson and offsetsToJson, so that the user parameters and the job file use identical
// keys. It does not round, so callers run roundValues first. A new offset parameter added here
// shows up in both outputs.
void CUserParaConfig::insertOffsets(QJsonObject &object) const
{
    // <generated insertOffsets>
    object.insert(QStringLiteral("offsetX"), offsetX());
    object.insert(QStringLiteral("offsetY"), offsetY());
    object.insert(QStringLiteral("offsetX2"), offsetX2());
    object.insert(QStringLiteral("offsetY2"), offsetY2());
    object.insert(QStringLiteral("useOffset"), useOffset());
    object.insert(QStringLiteral("useOffset2"), useOffset2());
    object.insert(QStringLiteral("reduceExpandX"), reduceExpandX());
    object.insert(QStringLiteral("reduceExpandY"), reduceExpandY());
    object.insert(QStringLiteral("useReduceExpand"), useReduceExpand());
    object.insert(QStringLiteral("offsetX3"), offsetX3());
    object.insert(QStringLiteral("offsetY3"), offsetY3());
    object.insert(QStringLiteral("offsetX4"), offsetX4());
    object.insert(QStringLiteral("offsetY4"), offsetY4());
    object.insert(QStringLiteral("useOffset3"), useOffset3());
    object.insert(QStringLiteral("useOffset4"), useOffset4());
    object.insert(QStringLiteral("reduceExpandX2"), reduceExpandX2());
    object.insert(QStringLiteral("reduceExpandY2"), reduceExpandY2());
    object.insert(QStringLiteral("useReduceExpand2"), useReduceExpand2());
    object.insert(QStringLiteral("rotateAngle"), rotateAngle());
    object.insert(QStringLiteral("rotateAngle2"), rotateAngle2());
    object.insert(QStringLiteral("rotateAngle3"), rotateAngle3());
    object.insert(QStringLiteral("rotateAngle4"), rotateAngle4());
    object.insert(QStringLiteral("useRotate"), useRotate());
    object.insert(QStringLiteral("useRotate2"), useRotate2());
    object.insert(QStringLiteral("useRotate3"), useRotate3());
    object.insert(QStringLiteral("useRotate4"), useRotate4());
    // </generated>
}

void CUserParaConfig::roundValues()
{
    // <generated roundValues>
    setDataJoinOffset(ParamAccess::roundedC(dataJoinOffset(), "%.5f"));
    setSplineToPolylineTol(ParamAccess::roundedC(splineToPolylineTol(), "%.5f"));
    setPointEqualTol(ParamAccess::roundedC(pointEqualTol(), "%.5f"));
    // Block sizes, margins, the focus offset and inPlaceTol keep three decimals. The join, spline
    // and point tolerances, the offsets, scale values and angles keep five, as three decimals
    // would turn a tolerance of 0.0004 into zero.
    setBlockWidth(ParamAccess::roundedC(blockWidth(), "%.3f"));
    setBlockHeight(ParamAccess::roundedC(blockHeight(), "%.3f"));
    setBlockOverlap(ParamAccess::roundedC(blockOverlap(), "%.3f"));
    setTopMargin(ParamAccess::roundedC(topMargin(), "%.3f"));
    setBottomMargin(ParamAccess::roundedC(bottomMargin(), "%.3f"));
    setLeftMargin(ParamAccess::roundedC(leftMargin(), "%.3f"));
    setRightMargin(ParamAccess::roundedC(rightMargin(), "%.3f"));
    setFocusOffset(ParamAccess::roundedC(focusOffset(), "%.3f"));
    setInPlaceTol(ParamAccess::roundedC(inPlaceTol(), "%.3f"));
    setOffsetX(ParamAccess::roundedC(offsetX(), "%.5f"));
    setOffsetY(ParamAccess::roundedC(offsetY(), "%.5f"));
    setOffsetX2(ParamAccess::roundedC(offsetX2(), "%.5f"));
    setOffsetY2(ParamAccess::roundedC(offsetY2(), "%.5f"));
    setReduceExpandX(ParamAccess::roundedC(reduceExpandX(), "%.5f"));
    setReduceExpandY(ParamAccess::roundedC(reduceExpandY(), "%.5f"));
    setOffsetX3(ParamAccess::roundedC(offsetX3(), "%.5f"));
    setOffsetY3(ParamAccess::roundedC(offsetY3(), "%.5f"));
    setOffsetX4(ParamAccess::roundedC(offsetX4(), "%.5f"));
    setOffsetY4(ParamAccess::roundedC(offsetY4(), "%.5f"));
    setReduceExpandX2(ParamAccess::roundedC(reduceExpandX2(), "%.5f"));
    setReduceExpandY2(ParamAccess::roundedC(reduceExpandY2(), "%.5f"));
    setRotateAngle(ParamAccess::roundedC(rotateAngle(), "%.5f"));
    setRotateAngle2(ParamAccess::roundedC(rotateAngle2(), "%.5f"));
    setRotateAngle3(ParamAccess::roundedC(rotateAngle3(), "%.5f"));
    setRotateAngle4(ParamAccess::roundedC(rotateAngle4(), "%.5f"));
    // </generated>
    setLanguage(CUserParaManager::instance()->language());
}

// New values must be in CUserParaManager before this call, because the sync at the start replaces
// the members with the manager's values. A failed write is reported to the user here and not
// returned, so callers can't tell it from a success.
void CUserParaConfig::saveSetup()
{
    syncFromParaManager();
    // The writer clears isSave after a logged save: decide on the box first.
    const bool announce = isSave();
    // A failure is shown even for a quiet save with isSave false. The early return keeps the
    // success message from following the warning.
    if (!Preferences::instance()->saveUserParaConfig()) {
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    // isSave decides whether success is announced. Code that saves in the background, such as
    // loadJobOffsets, clears it beforehand so that no message pops up.
    if (announce)
        KNotice::information(tr("保存成功"), 1200);
}

// Writes this object's current members, without syncing from the manager first. The result is that
// of the job file update, and no message is shown here, so reporting a failure is up to the
// caller.
bool CUserParaConfig::saveJobOffsets(const QString &path)
{
    return setJobFileMember(path, QStringLiteral("overallOffset"), offsetsToJson());
}

// Takes over the offsets that saveJobOffsets stored. The return value says whether the job
// contained offsets, not whether saving them succeeded: saveSetup reports a failed write by
// itself, and true is returned all the same.
bool CUserParaConfig::loadJobOffsets(const QJsonObject &job)
{
    // A missing key gives an undefined value, which is not an object. A job without offsets, or
    // with something else under the key, thus leaves the current offsets untouched.
    const QJsonValue offsets = job.value(QStringLiteral("overallOffset"));
    if (!offsets.isObject())
        return false;
    // The offsets go to the manager and not to this object's setters, since saveSetup copies from
    // the manager and would overwrite them.
    CUserParaManager::instance()->overallOffsetFromJson(offsets.toObject());
    // Must come before saveSetup, which reads the flag to decide on the success message. Opening a
    // job then stores the offsets without announcing it.
    setIsSave(false);
    saveSetup();
    return true;
}

// Passes the chosen sign to the dispatch before the lead command, so the choice is already made
// when leadSelected runs. True selects the negative side, false the positive one.
void CUserParaConfig::setLead(bool isNagative)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (isNagative)
        dispatch->nagativeSelected();
    else
        dispatch->positiveSelected();
    dispatch->leadSelected(true);
}

// Despite its name this is an action, not a query: it asks for confirmation and then stores the
// switch. The question depends on the new state, so enabling and disabling are confirmed with
// different texts.
void CUserParaConfig::isNotAutoLocAsRepeatCut(bool checked)
{
    const QString text = checked ? tr("是否启用切割时不自动定位？") : tr("是否关闭切割时不自动定位？");
    if (!KNotice::askYesNo(QString(), text)) {
        // The panel's box follows the stored switch again.
        Preferences::instance()->loadGlobalParameters();
        // Nothing has been written to the manager at this point, so declining leaves the stored
        // switch as it was.
        return;
    }
    // The manager receives the value before the global parameters are saved. Saving first would
    // leave the new state out of that save.
    CGlobalParaManager::instance()->setNoAutoLocAsRepeatCut(checked);
    CGlobalParameter *global = CGlobalParameter::instance();
    global->setIsSave(false);
    global->saveSetup();
    if (checked)
        qInfo().noquote() << tr("切割时不自动定位");
}

// Compares the manager's block size with the limits of the galvo settings. It corrects nothing: a
// size out of range is reported, the field is refreshed, and false tells the caller not to go on
// with it.
bool CUserParaConfig::dataCheck()
{
    const CUserParaManager *manager = CUserParaManager::instance();
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    bool ok = true;
    // Width and height are judged independently. If both are out of range, two boxes appear one
    // after the other in the same call, instead of the second problem showing up only on the next
    // attempt.
    const QString width = sizeProblem(manager->blockWidth(), galvo->maxBlockWidth(), galvo->minBlockWidth(),
                                      tr("当前分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm),\n请重新输入!"),
                                      tr("当前分块宽度(%.0fmm)小于振镜最小分块宽度(%.0fmm);\n请重新输入!"));
    if (!width.isEmpty()) {
        warnSize(width);
        emit blockWidthChanged(); // the dialog shows the saved width again
        ok = false;
    }
    const QString height = sizeProblem(manager->blockHeight(), galvo->maxBlockHeight(), galvo->minBlockHeight(),
                                       tr("当前分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);\n请重新输入!"),
                                       tr("当前分块高度(%.0fmm)小于振镜最小分块高度(%.0fmm);\n请重新输入!"));
    if (!height.isEmpty()) {
        warnSize(height);
        // The member has not changed, so its setter would stay silent. The signal is sent directly
        // to make the field read the stored height again.
        emit blockHeightChanged();
        ok = false;
    }
    return ok;
}

// Checks four offsets per axis and four rotation angles as three chains, so at most three
// questions appear. With offsetX 2, offsetX2 8 and offsetX3 9, only offsetX2 is asked about in the
// X chain. The use switches are not consulted, so a large value is questioned even if its offset
// is switched off.
bool CUserParaConfig::dataCheck2()
{
    using M = CUserParaManager;
    using C = CUserParaConfig;
    // The texts number two positions, while each chain holds four values. The third value shares
    // its text with the first and the fourth with the second, so the box alone does not tell which
    // of the two is meant.
    const QString x1 = tr("当前整体偏移补偿X1(%.3f)设置较大，是否继续使用该值？");
    const QString x2 = tr("当前整体偏移补偿X2(%.3f)设置较大，是否继续使用该值？");
    const QString y1 = tr("当前整体偏移补偿Y1(%.3f)设置较大，是否继续使用该值？");
    const QString y2 = tr("当前整体偏移补偿Y2(%.3f)设置较大，是否继续使用该值？");
    const QString r1 = tr("当前整体旋转角度1(%.3f)设置较大，是否继续使用该值？");
    const QString r2 = tr("当前整体旋转角度2(%.3f)设置较大，是否继续使用该值？");
    return confirmChains(this, {
        {{&M::offsetX, &C::offsetXChanged, x1}, {&M::offsetX2, &C::offsetX2Changed, x2},
         {&M::offsetX3, &C::offsetX3Changed, x1}, {&M::offsetX4, &C::offsetX4Changed, x2}},
        {{&M::offsetY, &C::offsetYChanged, y1}, {&M::offsetY2, &C::offsetY2Changed, y2},
         {&M::offsetY3, &C::offsetY3Changed, y1}, {&M::offsetY4, &C::offsetY4Changed, y2}},
        {{&M::rotateAngle, &C::rotateAngleChanged, r1}, {&M::rotateAngle2, &C::rotateAngle2Changed, r2},
         {&M::rotateAngle3, &C::rotateAngle3Changed, r1}, {&M::rotateAngle4, &C::rotateAngle4Changed, r2}},
    });
}

// Variant for the first two offsets and the scale compensation of each axis, giving four chains
// and at most four questions. Rotation angles and the values numbered 3 and 4 are not looked at.
// The scale values are held to the same limit of 5 as the offsets.
bool CUserParaConfig::dataCheck3()
{
    using M = CUserParaManager;
    using C = CUserParaConfig;
    const QString x = tr("当前整体偏移补偿X(%.3f)设置较大，是否继续使用该值？");
    const QString y = tr("当前整体偏移补偿Y(%.3f)设置较大，是否继续使用该值？");
    const QString rx = tr("当前整体缩放补偿X(%.3f)设置较大，是否继续使用该值？");
    const QString ry = tr("当前整体缩放补偿Y(%.3f)设置较大，是否继续使用该值？");
    return confirmChains(this, {
        {{&M::offsetX, &C::offsetXChanged, x}, {&M::offsetX2, &C::offsetX2Changed, x}},
        {{&M::offsetY, &C::offsetYChanged, y}, {&M::offsetY2, &C::offsetY2Changed, y}},
        {{&M::reduceExpandX, &C::reduceExpandXChanged, rx}, {&M::reduceExpandX2, &C::reduceExpandX2Changed, rx}},
        {{&M::reduceExpandY, &C::reduceExpandYChanged, ry}, {&M::reduceExpandY2, &C::reduceExpandY2Changed, ry}},
    });
}

// Makes each selected entity wider by lengthX and higher by lengthY, measured on its own bounding
// box. The entities are scaled one by one about their own centres, so their positions relative to
// each other stay the same.
void CUserParaConfig::stretch(double lengthX, double lengthY)
{
    // NaN would slip through the comparisons in stretchFactor and end up in the geometry, so
    // values that are not finite are turned away before anything is touched.
    if (!std::isfinite(lengthX) || !std::isfinite(lengthY))
        return;
    const QList<KEntityHandle> selected = KDocumentManager::instance()->selectedEntities();
    if (selected.isEmpty())
        return;
    QList<KEntityHandle> stretched;
    stretched.reserve(selected.size());
    for (const KEntityHandle &entity : selected) {
        // Scaling about the centre splits the change evenly: a box 40 wide with lengthX 10 gets
        // the factor 1.25 and grows by 5 on the left and 5 on the right.
        const QRectF box = entity->boundingRect();
        const KEntityHandle result = entity->scaled(box.center(), stretchFactor(box.width(), lengthX),
                                                    stretchFactor(box.height(), lengthY));
        // An entity that yields no scaled copy stays in the list as it is. This keeps both lists
        // equally long and in the same order, and the entity is not lost when the command replaces
        // the old list with the new one.
        stretched.append(result ? result : entity);
    }
    // One command covers the whole selection, so the change is applied as a single edit. The
    // entities are not modified in place: the command gets the old handles and the new ones.
    KActionDispatch::instance()->push(new KModifyEntityCommand(selected, stretched, tr("编辑")));
}

// Replaces each selected entity by contours running at the given distance from it, inside when
// reducing and outside when expanding. For a length of 2 the signed distance is 2 or -2. A
// negative length swaps the two directions.
void CUserParaConfig::reduceExpandOffset(double length, bool reduce)
{
    if (!std::isfinite(length))
        return;
    // Positive offsets go left of the direction of travel: inward on a
    // counter-clockwise contour.
    const double distance = reduce ? length : -length;
    const QList<KEntityHandle> selected = KDocumentManager::instance()->selectedEntities();
    QList<KEntityHandle> result;
    for (const KEntityHandle &entity : selected) {
        QList<BulgePolyline> contours;
        // Entities are converted one at a time, so that the new contours can be given the layer of
        // their source and the join hook can be told which entity they came from.
        reduceExpandOffsetEntities({entity}, contours);
        if (contours.isEmpty()) {
            // An entity that has no contours can't be offset. It is carried over unchanged,
            // because leaving it out of the result would delete it from the drawing.
            result.append(entity);
            continue;
        }
        QList<KEntityHandle> offsets;
        for (BulgePolyline &contour : contours) {
            // A negative signed area means a clockwise contour, where left of travel is outward.
            // Reversing it makes the sign of the distance mean the same for every closed contour.
            // Open contours keep their direction, so for them the side depends on how they were
            // drawn. Only the extracted contour is turned, not the entity.
            if (contour.closed && contour.vertices.size() > 1 && polylineArea(contour) < 0)
                reversePolyline(contour);
            offsetPolylinesToEntities(offsetPolyline(contour, distance, false), offsets, entity->layer());
        }
        if (const CutContourJoin join = cutContourJoin.load())
            join(*entity, offsets);
        // Comes after the hook, so that a change it makes to the list reaches the command. One
        // entity may contribute several new ones, so unlike in stretch the result need not match
        // the selection in length.
        result.append(offsets);
    }
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->push(new KModifyEntityCommand(selected, result, QString()));
    // Follows the push, so the edit has been handed over before the dispatch is reset.
    dispatch->reset();
}

// <generated accessors>
int CUserParaConfig::dataZero() const { return m_dataZero.load(); }
// Pattern for all setters below: exchange stores the new value and returns the old one in a single
// atomic step. If two threads set the same new value at once, just one of them sees a difference
// and signals. Staying silent on equal values also ends the loop in which a view writes back what
// it was just told. The signal comes after the store, so slots read the new value.
void CUserParaConfig::setDataZero(int value)
{
    if (m_dataZero.exchange(value) == value)
        return;
    emit dataZeroChanged();
}

bool CUserParaConfig::startFinisReturnHome() const { return m_startFinisReturnHome.load(); }
void CUserParaConfig::setStartFinisReturnHome(bool value)
{
    if (m_startFinisReturnHome.exchange(value) == value)
        return;
    emit startFinisReturnHomeChanged();
}

bool CUserParaConfig::autoSplitBlock() const { return m_autoSplitBlock.load(); }
void CUserParaConfig::setAutoSplitBlock(bool value)
{
    if (m_autoSplitBlock.exchange(value) == value)
        return;
    emit autoSplitBlockChanged();
}

bool CUserParaConfig::machinedHoleNumb() const { return m_machinedHoleNumb.load(); }
void CUserParaConfig::setMachinedHoleNumb(bool value)
{
    if (m_machinedHoleNumb.exchange(value) == value)
        return;
    emit machinedHoleNumbChanged();
}

bool CUserParaConfig::machinedLen() const { return m_machinedLen.load(); }
void CUserParaConfig::setMachinedLen(bool value)
{
    if (m_machinedLen.exchange(value) == value)
        return;
    emit machinedLenChanged();
}

bool CUserParaConfig::dataProcessing() const { return m_dataProcessing.load(); }
void CUserParaConfig::setDataProcessing(bool value)
{
    if (m_dataProcessing.exchange(value) == value)
        return;
    emit dataProcessingChanged();
}

bool CUserParaConfig::checkProcessFinishHome() const { return m_checkProcessFinishHome.load(); }
void CUserParaConfig::setCheckProcessFinishHome(bool value)
{
    if (m_checkProcessFinishHome.exchange(value) == value)
        return;
    emit checkProcessFinishHomeChanged();
}

bool CUserParaConfig::eraseRepeatLine() const { return m_eraseRepeatLine.load(); }
// Changes this property alone. The matching overlap option in the user settings follows at the
// next sync, and that sync takes the value from the manager.
void CUserParaConfig::setEraseRepeatLine(bool value)
{
    if (m_eraseRepeatLine.exchange(value) == value)
        return;
    emit eraseRepeatLineChanged();
}

bool CUserParaConfig::joinDrill() const { return m_joinDrill.load(); }
void CUserParaConfig::setJoinDrill(bool value)
{
    if (m_joinDrill.exchange(value) == value)
        return;
    emit joinDrillChanged();
}

bool CUserParaConfig::dataCompare() const { return m_dataCompare.load(); }
void CUserParaConfig::setDataCompare(bool value)
{
    if (m_dataCompare.exchange(value) == value)
        return;
    emit dataCompareChanged();
}

bool CUserParaConfig::optimizeVerts() const { return m_optimizeVerts.load(); }
void CUserParaConfig::setOptimizeVerts(bool value)
{
    if (m_optimizeVerts.exchange(value) == value)
        return;
    emit optimizeVertsChanged();
}

bool CUserParaConfig::splineToPolyline() const { return m_splineToPolyline.load(); }
void CUserParaConfig::setSplineToPolyline(bool value)
{
    if (m_splineToPolyline.exchange(value) == value)
        return;
    emit splineToPolylineChanged();
}

bool CUserParaConfig::optimIgnoreLayer() const { return m_optimIgnoreLayer.load(); }
void CUserParaConfig::setOptimIgnoreLayer(bool value)
{
    if (m_optimIgnoreLayer.exchange(value) == value)
        return;
    emit optimIgnoreLayerChanged();
}

double CUserParaConfig::pointEqualTol() const { return m_pointEqualTol.load(); }
// Doubles are compared exactly, without a tolerance, so even a difference in the last digit
// signals, as can happen when roundValues trims a value. NaN differs from itself and would signal
// on every call.
void CUserParaConfig::setPointEqualTol(double value)
{
    if (m_pointEqualTol.exchange(value) == value)
        return;
    emit pointEqualTolChanged();
}

double CUserParaConfig::splineToPolylineTol() const { return m_splineToPolylineTol.load(); }
void CUserParaConfig::setSplineToPolylineTol(double value)
{
    if (m_splineToPolylineTol.exchange(value) == value)
        return;
    emit splineToPolylineTolChanged();
}

double CUserParaConfig::dataJoinOffset() const { return m_dataJoinOffset.load(); }
// Also serves as the editor's join tolerance, which is updated in syncFromParaManager and not
// here.
void CUserParaConfig::setDataJoinOffset(double value)
{
    if (m_dataJoinOffset.exchange(value) == value)
        return;
    emit dataJoinOffsetChanged();
}

double CUserParaConfig::inPlaceTol() const { return m_inPlaceTol.load(); }
void CUserParaConfig::setInPlaceTol(double value)
{
    if (m_inPlaceTol.exchange(value) == value)
        return;
    emit inPlaceTolChanged();
}

int CUserParaConfig::useDebugLog() const { return m_useDebugLog.load(); }
// An int, as the value is a mode and not a plain switch. Logs attached through connectSeams follow
// its signal and therefore react as soon as the value changes.
void CUserParaConfig::setUseDebugLog(int value)
{
    if (m_useDebugLog.exchange(value) == value)
        return;
    emit useDebugLogChanged();
}

bool CUserParaConfig::isSave() const { return m_isSave.load(); }
// Controls the success message of saveSetup and is not a parameter itself: it is neither copied
// from the manager nor written to the JSON. It has to be set before saveSetup is called, which
// reads it once.
void CUserParaConfig::setIsSave(bool value)
{
    if (m_isSave.exchange(value) == value)
        return;
    emit isSaveChanged();
}

double CUserParaConfig::blockWidth() const { return m_blockWidth.load(); }
// The signal has a second sender: dataCheck emits it without a change of value to bring the dialog
// back to the stored width. A slot must not take it as proof of a new width.
void CUserParaConfig::setBlockWidth(double value)
{
    if (m_blockWidth.exchange(value) == value)
        return;
    emit blockWidthChanged();
}

double CUserParaConfig::blockHeight() const { return m_blockHeight.load(); }
void CUserParaConfig::setBlockHeight(double value)
{
    if (m_blockHeight.exchange(value) == value)
        return;
    emit blockHeightChanged();
}

double CUserParaConfig::blockOverlap() const { return m_blockOverlap.load(); }
void CUserParaConfig::setBlockOverlap(double value)
{
    if (m_blockOverlap.exchange(value) == value)
        return;
    emit blockOverlapChanged();
}

int CUserParaConfig::cutOrder() const { return m_cutOrder.load(); }
void CUserParaConfig::setCutOrder(int value)
{
    if (m_cutOrder.exchange(value) == value)
        return;
    emit cutOrderChanged();
}

int CUserParaConfig::layerSortType() const { return m_layerSortType.load(); }
void CUserParaConfig::setLayerSortType(int value)
{
    if (m_layerSortType.exchange(value) == value)
        return;
    emit layerSortTypeChanged();
}

double CUserParaConfig::topMargin() const { return m_topMargin.load(); }
void CUserParaConfig::setTopMargin(double value)
{
    if (m_topMargin.exchange(value) == value)
        return;
    emit topMarginChanged();
}

double CUserParaConfig::bottomMargin() const { return m_bottomMargin.load(); }
void CUserParaConfig::setBottomMargin(double value)
{
    if (m_bottomMargin.exchange(value) == value)
        return;
    emit bottomMarginChanged();
}

double CUserParaConfig::leftMargin() const { return m_leftMargin.load(); }
void CUserParaConfig::setLeftMargin(double value)
{
    if (m_leftMargin.exchange(value) == value)
        return;
    emit leftMarginChanged();
}

double CUserParaConfig::rightMargin() const { return m_rightMargin.load(); }
void CUserParaConfig::setRightMargin(double value)
{
    if (m_rightMargin.exchange(value) == value)
        return;
    emit rightMarginChanged();
}

bool CUserParaConfig::adjustData() const { return m_adjustData.load(); }
void CUserParaConfig::setAdjustData(bool value)
{
    if (m_adjustData.exchange(value) == value)
        return;
    emit adjustDataChanged();
}

double CUserParaConfig::leftAndRightOffset() const { return m_leftAndRightOffset.load(); }
// Copied from the manager and signalled like the other parameters, but not among the values that
// roundValues trims.
void CUserParaConfig::setLeftAndRightOffset(double value)
{
    if (m_leftAndRightOffset.exchange(value) == value)
        return;
    emit leftAndRightOffsetChanged();
}

double CUserParaConfig::topAndBottomOffset() const { return m_topAndBottomOffset.load(); }
void CUserParaConfig::setTopAndBottomOffset(double value)
{
    if (m_topAndBottomOffset.exchange(value) == value)
        return;
    emit topAndBottomOffsetChanged();
}

double CUserParaConfig::focusOffset() const { return m_focusOffset.load(); }
void CUserParaConfig::setFocusOffset(double value)
{
    if (m_focusOffset.exchange(value) == value)
        return;
    emit focusOffsetChanged();
}

int CUserParaConfig::recentFileCount() const { return m_recentFileCount.load(); }
// Fed from onRecentFileChanged, not from the manager, so a sync neither sets nor refreshes it.
void CUserParaConfig::setRecentFileCount(int value)
{
    if (m_recentFileCount.exchange(value) == value)
        return;
    emit recentFileCountChanged();
}

int CUserParaConfig::layerRelation() const { return m_layerRelation.load(); }
void CUserParaConfig::setLayerRelation(int value)
{
    if (m_layerRelation.exchange(value) == value)
        return;
    emit layerRelationChanged();
}

bool CUserParaConfig::useAutoProcess() const { return m_useAutoProcess.load(); }
void CUserParaConfig::setUseAutoProcess(bool value)
{
    if (m_useAutoProcess.exchange(value) == value)
        return;
    emit useAutoProcessChanged();
}

int CUserParaConfig::language() const { return m_language.load(); }
// Preferences reads the language through the callback set in connectSeams. A value set here lasts
// until the next sync or roundValues, both of which fetch the manager's language again.
void CUserParaConfig::setLanguage(int value)
{
    if (m_language.exchange(value) == value)
        return;
    emit languageChanged();
}

bool CUserParaConfig::visibleStartPoint() const { return m_visibleStartPoint.load(); }
// Stores and signals, but does not touch the canvas. The start point markers appear or vanish when
// syncFromParaManager passes the flag on and requests a repaint.
void CUserParaConfig::setVisibleStartPoint(bool value)
{
    if (m_visibleStartPoint.exchange(value) == value)
        return;
    emit visibleStartPointChanged();
}

bool CUserParaConfig::visibleArrow() const { return m_visibleArrow.load(); }
void CUserParaConfig::setVisibleArrow(bool value)
{
    if (m_visibleArrow.exchange(value) == value)
        return;
    emit visibleArrowChanged();
}

bool CUserParaConfig::visiblePropertyList() const { return m_visiblePropertyList.load(); }
void CUserParaConfig::setVisiblePropertyList(bool value)
{
    if (m_visiblePropertyList.exchange(value) == value)
        return;
    emit visiblePropertyListChanged();
}

int CUserParaConfig::cutCount() const { return m_cutCount.load(); }
void CUserParaConfig::setCutCount(int value)
{
    if (m_cutCount.exchange(value) == value)
        return;
    emit cutCountChanged();
}

double CUserParaConfig::offsetX() const { return m_offsetX.load(); }
// The confirmation checks do not read this member but the manager's value. If the operator
// declines a large offset there, this property's signal is sent although the value is the same.
void CUserParaConfig::setOffsetX(double value)
{
    if (m_offsetX.exchange(value) == value)
        return;
    emit offsetXChanged();
}

double CUserParaConfig::offsetY() const { return m_offsetY.load(); }
void CUserParaConfig::setOffsetY(double value)
{
    if (m_offsetY.exchange(value) == value)
        return;
    emit offsetYChanged();
}

double CUserParaConfig::offsetX2() const { return m_offsetX2.load(); }
void CUserParaConfig::setOffsetX2(double value)
{
    if (m_offsetX2.exchange(value) == value)
        return;
    emit offsetX2Changed();
}

double CUserParaConfig::offsetY2() const { return m_offsetY2.load(); }
void CUserParaConfig::setOffsetY2(double value)
{
    if (m_offsetY2.exchange(value) == value)
        return;
    emit offsetY2Changed();
}

bool CUserParaConfig::useOffset() const { return m_useOffset.load(); }
// Independent of the offset values: switching it off does not clear offsetX or offsetY, and both
// are still written to the JSON and examined by the checks.
void CUserParaConfig::setUseOffset(bool value)
{
    if (m_useOffset.exchange(value) == value)
        return;
    emit useOffsetChanged();
}

bool CUserParaConfig::useOffset2() const { return m_useOffset2.load(); }
void CUserParaConfig::setUseOffset2(bool value)
{
    if (m_useOffset2.exchange(value) == value)
        return;
    emit useOffset2Changed();
}

double CUserParaConfig::reduceExpandX() const { return m_reduceExpandX.load(); }
// Unlike the offsets, the first two scale values per axis are confirmed only in dataCheck3.
// dataCheck2 leaves them out.
void CUserParaConfig::setReduceExpandX(double value)
{
    if (m_reduceExpandX.exchange(value) == value)
        return;
    emit reduceExpandXChanged();
}

double CUserParaConfig::reduceExpandY() const { return m_reduceExpandY.load(); }
void CUserParaConfig::setReduceExpandY(double value)
{
    if (m_reduceExpandY.exchange(value) == value)
        return;
    emit reduceExpandYChanged();
}

bool CUserParaConfig::useReduceExpand() const { return m_useReduceExpand.load(); }
void CUserParaConfig::setUseReduceExpand(bool value)
{
    if (m_useReduceExpand.exchange(value) == value)
        return;
    emit useReduceExpandChanged();
}

double CUserParaConfig::offsetX3() const { return m_offsetX3.load(); }
// Examined in the X chain of dataCheck2, after offsetX and offsetX2, so it is reached only if
// neither of those is large.
void CUserParaConfig::setOffsetX3(double value)
{
    if (m_offsetX3.exchange(value) == value)
        return;
    emit offsetX3Changed();
}

double CUserParaConfig::offsetY3() const { return m_offsetY3.load(); }
void CUserParaConfig::setOffsetY3(double value)
{
    if (m_offsetY3.exchange(value) == value)
        return;
    emit offsetY3Changed();
}

double CUserParaConfig::offsetX4() const { return m_offsetX4.load(); }
void CUserParaConfig::setOffsetX4(double value)
{
    if (m_offsetX4.exchange(value) == value)
        return;
    emit offsetX4Changed();
}

double CUserParaConfig::offsetY4() const { return m_offsetY4.load(); }
void CUserParaConfig::setOffsetY4(double value)
{
    if (m_offsetY4.exchange(value) == value)
        return;
    emit offsetY4Changed();
}

bool CUserParaConfig::useOffset3() const { return m_useOffset3.load(); }
void CUserParaConfig::setUseOffset3(bool value)
{
    if (m_useOffset3.exchange(value) == value)
        return;
    emit useOffset3Changed();
}

bool CUserParaConfig::useOffset4() const { return m_useOffset4.load(); }
void CUserParaConfig::setUseOffset4(bool value)
{
    if (m_useOffset4.exchange(value) == value)
        return;
    emit useOffset4Changed();
}

double CUserParaConfig::reduceExpandX2() const { return m_reduceExpandX2.load(); }
void CUserParaConfig::setReduceExpandX2(double value)
{
    if (m_reduceExpandX2.exchange(value) == value)
        return;
    emit reduceExpandX2Changed();
}

double CUserParaConfig::reduceExpandY2() const { return m_reduceExpandY2.load(); }
void CUserParaConfig::setReduceExpandY2(double value)
{
    if (m_reduceExpandY2.exchange(value) == value)
        return;
    emit reduceExpandY2Changed();
}

bool CUserParaConfig::useReduceExpand2() const { return m_useReduceExpand2.load(); }
void CUserParaConfig::setUseReduceExpand2(bool value)
{
    if (m_useReduceExpand2.exchange(value) == value)
        return;
    emit useReduceExpand2Changed();
}

double CUserParaConfig::rotateAngle() const { return m_rotateAngle.load(); }
// Stored as given, with no wrapping to a full turn. The check in dataCheck2 asks about anything
// beyond 5 in either direction, so 355 is questioned although it lies just 5 short of a full turn
// of 360 degrees.
void CUserParaConfig::setRotateAngle(double value)
{
    if (m_rotateAngle.exchange(value) == value)
        return;
    emit rotateAngleChanged();
}

double CUserParaConfig::rotateAngle2() const { return m_rotateAngle2.load(); }
void CUserParaConfig::setRotateAngle2(double value)
{
    if (m_rotateAngle2.exchange(value) == value)
        return;
    emit rotateAngle2Changed();
}

double CUserParaConfig::rotateAngle3() const { return m_rotateAngle3.load(); }
void CUserParaConfig::setRotateAngle3(double value)
{
    if (m_rotateAngle3.exchange(value) == value)
        return;
    emit rotateAngle3Changed();
}

double CUserParaConfig::rotateAngle4() const { return m_rotateAngle4.load(); }
void CUserParaConfig::setRotateAngle4(double value)
{
    if (m_rotateAngle4.exchange(value) == value)
        return;
    emit rotateAngle4Changed();
}

bool CUserParaConfig::useRotate() const { return m_useRotate.load(); }
void CUserParaConfig::setUseRotate(bool value)
{
    if (m_useRotate.exchange(value) == value)
        return;
    emit useRotateChanged();
}

bool CUserParaConfig::useRotate2() const { return m_useRotate2.load(); }
void CUserParaConfig::setUseRotate2(bool value)
{
    if (m_useRotate2.exchange(value) == value)
        return;
    emit useRotate2Changed();
}

bool CUserParaConfig::useRotate3() const { return m_useRotate3.load(); }
void CUserParaConfig::setUseRotate3(bool value)
{
    if (m_useRotate3.exchange(value) == value)
        return;
    emit useRotate3Changed();
}

bool CUserParaConfig::useRotate4() const { return m_useRotate4.load(); }
void CUserParaConfig::setUseRotate4(bool value)
{
    if (m_useRotate4.exchange(value) == value)
        return;
    emit useRotate4Changed();
}
// </generated>

void CUserParaConfig::connectSeams()
{
    // The lambda runs while the static is initialised, that is, on the first call only. Later
    // calls change nothing, so the signals can't be connected twice and the callbacks are not
    // registered again.
    static const bool connected = [] {
        MccLog::DebugLogSetting setting;
        // The log gets functions instead of a value, so it asks for the mode in force at the time
        // of each call.
        setting.mode = [] { return instance()->useDebugLog(); };
        setting.follow = [](MccLog *log) {
            // The unique connection keeps a log that is attached twice from getting each change
            // twice. As the log is the receiver, Qt drops the connection when the log is
            // destroyed.
            connect(instance(), &CUserParaConfig::useDebugLogChanged, log, &MccLog::onUseDebugLog,
                    Qt::UniqueConnection);
        };
        setting.store = [] {
            CUserParaConfig *config = instance();
            // Clearing the flag makes this a quiet save. Since saveSetup syncs first, a changed
            // mode must already be in the manager, or the old one is copied back and saved.
            config->setIsSave(false);
            config->saveSetup();
        };
        MccLog::setDebugLogSetting(setting);

        CUserParaManager *manager = CUserParaManager::instance();
        // With a direct connection the sync runs inside the manager's emit. Code after that emit
        // can therefore rely on this object, the editor settings and the canvas being up to date.
        // It also means that the sync runs in the emitting thread.
        QObject::connect(
            manager, &CUserParaManager::groupLoaded, manager, [] { instance()->syncFromParaManager(); },
            Qt::DirectConnection);
        Preferences::plugSection(QStringLiteral("userParaConfig"), Preferences::sectionFlaggedBy<CUserParaConfig>());
        // Handing over a callback lets Preferences read the current language whenever it needs it,
        // instead of keeping the one that was set at start-up.
        Preferences::plugLanguage([] { return instance()->language(); });
        return true;
    }();
    // The static exists for its one-time initialiser and its value is not used, so this keeps the
    // compiler from warning about it.
    Q_UNUSED(connected);
}
