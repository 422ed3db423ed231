/*
 * Keeps the coil settings as atomics that signal their changes, and prepares drawings, section
 * marks and the task list by them. Settings come from CapParaManager through
 * syncFromParaManager(), and toJson() rounds them before handing them out. Opening, turning and
 * restoring a drawing run alike: read the file into the first document, take over its name,
 * prepare it, then mark it unmodified. oneKeyExport() adds section marks, after which
 * finishExport() splits the drawing, tags marks, assigns section layers and saves. connectSeams()
 * has to run before a loaded parameter group reaches this object by itself.
 */
#include "automation/CapPara.h"

#include "automation/KCoilTaskTable.h"
#include "automation/KMarkTagBackup.h"
#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/ProgramFolder.h"
#include "common/WholeFileWrite.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityTree.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/CutPreView.h"
#include "jobedit/FilePreView.h"
#include "jobedit/KFlyingCut.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "process/KMarkAction.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"
#include "vision/CMarkLocatorAction.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtMath>

#include <cmath>

CapPara::CapPara(QObject *parent)
    : QObject(parent)
{
}

CapPara *CapPara::instance()
{
    // Built at the first call. C++ makes this initialisation thread-safe, so the GUI and a worker
    // thread may both ask first.
    static CapPara para;
    return &para;
}

// The copy goes one way, from the manager to this object, so a value set only here is lost.
// coilArea, rollArea, continueMove, pullOutStep, enableBtnCtrl and isSave are not copied and keep
// what they hold.
void CapPara::syncFromParaManager()
{
    // <generated sync>
    CapParaManager *manager = CapParaManager::instance();
    setCoilWidth(manager->coilWidth());
    setCoilDistance(manager->coilDistance());
    setCylinderOffDelay(manager->cylinderOffDelay());
    setCylinderOnDelay(manager->cylinderOnDelay());
    setBackMargin(manager->backMargin());
    setFrontMargin(manager->frontMargin());
    setRotate(manager->rotate());
    setPullOutMatrial(manager->pullOutMatrial());
    setKnifeDownDelay(manager->knifeDownDelay());
    setKnifeUpDelay(manager->knifeUpDelay());
    setBlowAirDelay(manager->blowAirDelay());
    setKnifeLast(manager->knifeLast());
    setCoilToCoil(manager->coilToCoil());
    setUseOffset(manager->useOffset());
    setDetectKnife(manager->detectKnife());
    setUseLayerPara(manager->useLayerPara());
    setUseSplitCompositionLaserCheck(manager->useSplitCompositionLaserCheck());
    setMarkSpeed(manager->markSpeed());
    setTurnCnt(manager->turnCnt());
    setRepeatCnt(manager->repeatCnt());
    setReduceExpand(manager->reduceExpand());
    setReduceExpandX(manager->reduceExpandX());
    setReduceExpandY(manager->reduceExpandY());
    setReduceExpandX2(manager->reduceExpandX2());
    setReduceExpandY2(manager->reduceExpandY2());
    setSmallDrillRepeatCountPlus(manager->smallDrillRepeatCountPlus());
    setSmallDrillSize(manager->smallDrillSize());
    setUseFinishCountPause(manager->useFinishCountPause());
    setFinishCountPause(manager->finishCountPause());
    setFinishFilePause(manager->finishFilePause());
    setCapCutOnePause(manager->capCutOnePause());
    setWorkMode(manager->workMode());
    setKnifeLastMatrialMode(manager->knifeLastMatrialMode());
    setUseOrdinateCut(manager->useOrdinateCut());
    setMultSectionCut(manager->multSectionCut());
    setFillTypeLength(manager->fillTypeLength());
    setMarkCountType(manager->markCountType());
    setSectionLen(manager->sectionLen());
    setMarkWidthOffset(manager->markWidthOffset());
    setMarkWidthOffset2(manager->markWidthOffset2());
    setMarkCircleDistance(manager->markCircleDistance());
    setMarkThreeOffset(manager->markThreeOffset());
    setMarkUseFill(manager->markUseFill());
    setFillDistance(manager->fillDistance());
    setCreateRepeatCount(manager->createRepeatCount());
    setFirstZeroX(manager->firstZeroX());
    setFirstZeroY(manager->firstZeroY());
    setSecondZeroX(manager->secondZeroX());
    setSecondZeroY(manager->secondZeroY());
    setDistance(manager->distance());
    setDistance2(manager->distance2());
    setProcessCount(manager->processCount());
    setProcessCountResidue(manager->processCountResidue());
    // </generated>
    // Every bound view refreshes, changed or not.
    // <generated refresh>
    emit coilWidthChanged();
    // These signals go out once all copied settings are in place, whereas the setters above signal
    // in the middle of the copy, when later settings still hold old values. A setting that changed
    // therefore signals twice, and slots must bear the repetition.
    emit coilDistanceChanged();
    emit cylinderOffDelayChanged();
    emit cylinderOnDelayChanged();
    emit backMarginChanged();
    emit frontMarginChanged();
    emit rotateChanged();
    emit pullOutMatrialChanged();
    emit knifeDownDelayChanged();
    emit knifeUpDelayChanged();
    emit blowAirDelayChanged();
    emit knifeLastChanged();
    emit coilToCoilChanged();
    emit useOffsetChanged();
    emit detectKnifeChanged();
    emit useLayerParaChanged();
    emit useSplitCompositionLaserCheckChanged();
    emit markSpeedChanged();
    emit turnCntChanged();
    emit repeatCntChanged();
    emit reduceExpandChanged();
    emit reduceExpandXChanged();
    emit reduceExpandYChanged();
    emit reduceExpandX2Changed();
    emit reduceExpandY2Changed();
    emit smallDrillRepeatCountPlusChanged();
    emit smallDrillSizeChanged();
    emit useFinishCountPauseChanged();
    emit finishCountPauseChanged();
    emit finishFilePauseChanged();
    emit capCutOnePauseChanged();
    emit workModeChanged();
    emit knifeLastMatrialModeChanged();
    emit useOrdinateCutChanged();
    emit multSectionCutChanged();
    emit fillTypeLengthChanged();
    emit markCountTypeChanged();
    emit sectionLenChanged();
    emit markWidthOffsetChanged();
    emit markWidthOffset2Changed();
    emit markCircleDistanceChanged();
    emit markThreeOffsetChanged();
    emit markUseFillChanged();
    emit fillDistanceChanged();
    emit createRepeatCountChanged();
    emit firstZeroXChanged();
    emit firstZeroYChanged();
    emit secondZeroXChanged();
    emit secondZeroYChanged();
    emit distanceChanged();
    emit distance2Changed();
    emit processCountChanged();
    emit processCountResidueChanged();
    // </generated>
}

// Not const, because the rounding is done on the live settings: asking for the JSON can change
// values and send change signals. The process count and its residue are left out, as are the areas
// and the other members the sync does not copy.
QJsonObject CapPara::toJson()
{
    // Has to come before the first insert, so that the object and the JSON agree to the last
    // digit.
    roundSettings();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("coilWidth"), coilWidth());
    object.insert(QStringLiteral("coilDistance"), coilDistance());
    object.insert(QStringLiteral("cylinderOffDelay"), cylinderOffDelay());
    object.insert(QStringLiteral("cylinderOnDelay"), cylinderOnDelay());
    object.insert(QStringLiteral("backMargin"), backMargin());
    object.insert(QStringLiteral("frontMargin"), frontMargin());
    object.insert(QStringLiteral("rotate"), rotate());
    object.insert(QStringLiteral("pullOutMatrial"), pullOutMatrial());
    object.insert(QStringLiteral("knifeDownDelay"), knifeDownDelay());
    object.insert(QStringLiteral("knifeUpDelay"), knifeUpDelay());
    object.insert(QStringLiteral("blowAirDelay"), blowAirDelay());
    object.insert(QStringLiteral("knifeLast"), knifeLast());
    object.insert(QStringLiteral("coilToCoil"), coilToCoil());
    object.insert(QStringLiteral("useOffset"), useOffset());
    object.insert(QStringLiteral("detectKnife"), detectKnife());
    object.insert(QStringLiteral("useLayerPara"), useLayerPara());
    object.insert(QStringLiteral("useSplitCompositionLaserCheck"), useSplitCompositionLaserCheck());
    object.insert(QStringLiteral("markSpeed"), markSpeed());
    object.insert(QStringLiteral("turnCnt"), turnCnt());
    object.insert(QStringLiteral("repeatCnt"), repeatCnt());
    object.insert(QStringLiteral("reduceExpand"), reduceExpand());
    object.insert(QStringLiteral("reduceExpandX"), reduceExpandX());
    object.insert(QStringLiteral("reduceExpandY"), reduceExpandY());
    object.insert(QStringLiteral("reduceExpandX2"), reduceExpandX2());
    object.insert(QStringLiteral("reduceExpandY2"), reduceExpandY2());
    object.insert(QStringLiteral("smallDrillRepeatCountPlus"), smallDrillRepeatCountPlus());
    object.insert(QStringLiteral("smallDrillSize"), smallDrillSize());
    object.insert(QStringLiteral("useFinishCountPause"), useFinishCountPause());
    object.insert(QStringLiteral("finishCountPause"), finishCountPause());
    object.insert(QStringLiteral("finishFilePause"), finishFilePause());
    object.insert(QStringLiteral("capCutOnePause"), capCutOnePause());
    object.insert(QStringLiteral("workMode"), workMode());
    object.insert(QStringLiteral("knifeLastMatrialMode"), knifeLastMatrialMode());
    object.insert(QStringLiteral("useOrdinateCut"), useOrdinateCut());
    object.insert(QStringLiteral("multSectionCut"), multSectionCut());
    object.insert(QStringLiteral("fillTypeLength"), fillTypeLength());
    object.insert(QStringLiteral("markCountType"), markCountType());
    object.insert(QStringLiteral("sectionLen"), sectionLen());
    object.insert(QStringLiteral("markWidthOffset"), markWidthOffset());
    object.insert(QStringLiteral("markWidthOffset2"), markWidthOffset2());
    object.insert(QStringLiteral("markCircleDistance"), markCircleDistance());
    object.insert(QStringLiteral("markThreeOffset"), markThreeOffset());
    object.insert(QStringLiteral("markUseFill"), markUseFill());
    object.insert(QStringLiteral("fillDistance"), fillDistance());
    object.insert(QStringLiteral("createRepeatCount"), createRepeatCount());
    object.insert(QStringLiteral("firstZeroX"), firstZeroX());
    object.insert(QStringLiteral("firstZeroY"), firstZeroY());
    object.insert(QStringLiteral("secondZeroX"), secondZeroX());
    object.insert(QStringLiteral("secondZeroY"), secondZeroY());
    object.insert(QStringLiteral("distance"), distance());
    object.insert(QStringLiteral("distance2"), distance2());
    // </generated>
    return object;
}

// Brings the fractional settings to three decimals, for example 12.34567 to 12.346. Each goes
// through its setter, so only a value that the rounding really alters is signalled. A new
// fractional setting needs its own line here, or toJson() hands it out unrounded.
void CapPara::roundSettings()
{
    // <generated roundValues>
    setCoilDistance(ParamAccess::roundedC(coilDistance(), "%.3f"));
    setCoilWidth(ParamAccess::roundedC(coilWidth(), "%.3f"));
    setCylinderOffDelay(ParamAccess::roundedC(cylinderOffDelay(), "%.3f"));
    setCylinderOnDelay(ParamAccess::roundedC(cylinderOnDelay(), "%.3f"));
    setBackMargin(ParamAccess::roundedC(backMargin(), "%.3f"));
    setFrontMargin(ParamAccess::roundedC(frontMargin(), "%.3f"));
    setBlowAirDelay(ParamAccess::roundedC(blowAirDelay(), "%.3f"));
    setMarkSpeed(ParamAccess::roundedC(markSpeed(), "%.3f"));
    setReduceExpandX(ParamAccess::roundedC(reduceExpandX(), "%.3f"));
    setReduceExpandY(ParamAccess::roundedC(reduceExpandY(), "%.3f"));
    setReduceExpandX2(ParamAccess::roundedC(reduceExpandX2(), "%.3f"));
    setReduceExpandY2(ParamAccess::roundedC(reduceExpandY2(), "%.3f"));
    setSmallDrillSize(ParamAccess::roundedC(smallDrillSize(), "%.3f"));
    setSectionLen(ParamAccess::roundedC(sectionLen(), "%.3f"));
    setMarkWidthOffset(ParamAccess::roundedC(markWidthOffset(), "%.3f"));
    setMarkWidthOffset2(ParamAccess::roundedC(markWidthOffset2(), "%.3f"));
    setMarkCircleDistance(ParamAccess::roundedC(markCircleDistance(), "%.3f"));
    setMarkThreeOffset(ParamAccess::roundedC(markThreeOffset(), "%.3f"));
    setFillDistance(ParamAccess::roundedC(fillDistance(), "%.3f"));
    setCreateRepeatCount(ParamAccess::roundedC(createRepeatCount(), "%.3f"));
    setFirstZeroX(ParamAccess::roundedC(firstZeroX(), "%.3f"));
    setFirstZeroY(ParamAccess::roundedC(firstZeroY(), "%.3f"));
    setSecondZeroX(ParamAccess::roundedC(secondZeroX(), "%.3f"));
    setSecondZeroY(ParamAccess::roundedC(secondZeroY(), "%.3f"));
    setDistance(ParamAccess::roundedC(distance(), "%.3f"));
    setDistance2(ParamAccess::roundedC(distance2(), "%.3f"));
    setKnifeDownDelay(ParamAccess::roundedC(knifeDownDelay(), "%.3f"));
    setKnifeUpDelay(ParamAccess::roundedC(knifeUpDelay(), "%.3f"));
    // </generated>
}

void CapPara::saveSetup()
{
    // The manager wins over this object. That is why getPos() and undoRotateToggle() write both: a
    // change made only here would be overwritten at this point and never reach the store.
    syncFromParaManager();
    // The writer clears isSave after a logged save: decide on the box first,
    // and announce only what really reached the store.
    const bool announce = isSave();
    if (!Preferences::instance()->saveCapParameters()) {
        // A failure is shown whether or not isSave was set. Only the success notice below depends
        // on it, so a save without the flag succeeds silently.
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    if (announce)
        KNotice::information(tr("保存成功"), 1200);
}

// Takes the machine's present absolute position as the first zero point. When the position cannot
// be read, both this object and the manager keep the old one.
void CapPara::getPos()
{
    double x = 0.0, y = 0.0;
    if (!CMotionControlManager::instance()->getPositionAbs(&x, &y))
        return;
    // Rounded before either object is written, so that both hold the same number and
    // roundSettings() later finds nothing to change.
    x = ParamAccess::roundedC(x, "%.3f");
    y = ParamAccess::roundedC(y, "%.3f");
    // The platform dialog's save copies the manager back: the position
    // taken must be there too, or the save would undo it.
    CapParaManager *manager = CapParaManager::instance();
    manager->setFirstZeroX(x);
    manager->setFirstZeroY(y);
    setFirstZeroX(x);
    setFirstZeroY(y);
}

// Computes rollArea for the drawing on screen from its width, not from the task table; coilArea is
// the table's sum. Except for an empty drawing it ends in reset(), so a call also ends the running
// editor operation.
void CapPara::getArea()
{
    KDocumentManager *documents = KDocumentManager::instance();
    const KDocument *document = documents->currentDocument();
    // Without a drawing the area is 0, and the editor is left alone because the reset at the end
    // is not reached.
    if (!document || documents->topLevelCount() == 0) {
        setRollArea(0.0);
        return;
    }
    KActionDispatch *dispatch = KActionDispatch::instance();
    double width = 0;
    if (dispatch->currentOperation() == QLatin1String("select")) {
        // The reset below ends in the select operation the selection that
        // select all makes: its box (everything not frozen) is taken from
        // the index instead, without setting and clearing every bit of a
        // large drawing (a walk each, and each a refresh of the views that
        // follow the selection).
        width = treeBoundingRect(document->entityTree(), [](const KEntity &e) {
                    return !isLayerFrozen(e.layer());
                }).width();
    } else {
        // In any other operation the box is taken through a real selection, which the reset below
        // then drops.
        dispatch->selectAll();
        width = dispatch->getSelectedBox().width();
    }
    // Dividing by 1000000 turns square millimetres into square metres. A width of 480 with a
    // distance of 20, a coil width of 250 and a count of 100 give 500 * 250 / 1000000 * 100 =
    // 12.5. The count is read from the manager, not from this object.
    const double area = (width + coilDistance()) * coilWidth() / 1000000.0 * CapParaManager::instance()->processCount();
    // An overflow or a damaged setting shows as 0, never as inf or nan in the bound views.
    setRollArea(std::isfinite(area) ? ParamAccess::roundedC(area, "%.3f") : 0.0);
    dispatch->reset();
}

namespace {

// Keys that finishExport() puts into a mark's usrExt: a flag that it is a mark, and its running
// number from 0.
const QString kMarkAdd = QStringLiteral("MarkAdd");
const QString kIndexPos = QStringLiteral("IndexPos");
// The task table's fields.
constexpr int kFileField = 1;
// Stored under the key "Pluse" in the list file. rotateFile() multiplies a row's area by this
// field, not by the full count in field 2.
constexpr int kResidueField = 3;
// Two numbers joined by "*", which rotateFile() swaps.
constexpr int kSizeField = 4;
constexpr int kAreaField = 5;

// Tells a stored job from a plain drawing. loadDrawing() opens a job with the import clean-up off,
// and neither it nor onInitDialog() turns one.
bool isVks(const QString &path)
{
    return path.endsWith(QLatin1String(".vks"));
}

// QSettings cannot be copied, so returning one by value rests on C++17's guaranteed elision. Keep
// the return a single unnamed object; a named local would not compile.
QSettings userSettings()
{
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
}

// Opens path into the first document and logs the reader's message.
bool openIntoFirstDocument(const QString &path)
{
    // Uses document 0, whichever is current. Without one the answer is false and an empty line is
    // logged. Callers take over the file name only after true, so a failed read leaves the old
    // name in force.
    KDocument *document = KDocumentManager::instance()->documentAt(0);
    QString message;
    const bool opened = document && document->openFile(path, &message);
    qInfo().noquote() << message.trimmed();
    return opened;
}

// Works through the selection, so whatever was selected before is lost. Layer 1 matters to the
// export: finishExport() takes layer 0 for marks and moves only entities of layer 1 to section
// layers.
void moveAllToLayerOne()
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->selectAll();
    dispatch->setLayerIndex(1);
}

// The value 0 means yes here: everything goes to layer 1. With any other value the layers of the
// file stay.
bool layersFollowRelation()
{
    return CUserParaConfig::instance()->layerRelation() == 0;
}

// Thins the polylines' vertices when the set-up asks for it.
void thinVertices()
{
    const CUserParaConfig *config = CUserParaConfig::instance();
    if (config->optimizeVerts())
        KActionDispatch::instance()->optPlinesVertsCount(config->pointEqualTol(), config->pointEqualTol());
}

// The coil preparation of a freshly opened plain drawing: layer 1 by the
// layer relation, turned when asked, the whole drawing on the zero point.
void prepareDrawing(bool turn)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (layersFollowRelation())
        moveAllToLayerOne();
    // The turn has to precede setZero(): it goes round the drawing's own centre and would carry
    // the drawing off the zero point if done afterwards.
    if (turn) {
        dispatch->selectAll();
        CapPara::turnSelection();
    }
    // setZero() gets the whole drawing selected, whether or not the steps above ran. The selection
    // is left standing; both callers drop it with a reset.
    dispatch->selectAll();
    CDataModelManger::instance()->setZero(CUserParaConfig::instance()->dataZero(), true);
}

// A yes/no box without title; true for "是".
bool confirmed(QMessageBox::Icon icon, const QString &question)
{
    // The answer is the place of the button in the list, not its button code, so "是" has to stay
    // first. Any answer other than 0 counts as no.
    return KInteraction::askWithButtons(icon, QString(), question,
                                        {{QMessageBox::Yes, CapPara::tr("是")}, {QMessageBox::No, CapPara::tr("否")}})
        == 0;
}

// Only tells the operator; the caller has to return by itself.
void refuse(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text, {{QMessageBox::Ok, CapPara::tr("确定")}});
}

// The value of a number text; 0 for anything that is not a finite number.
double number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString formatted(const char *format, double value)
{
    // A value that is not finite is printed as 0, so the table never shows "inf" or "nan".
    return QString::fromStdString(formatC(format, std::isfinite(value) ? value : 0.0));
}

} // namespace

// Turns whatever is selected by -90 degrees, so callers select everything first. The pivot is the
// box centre with its fractions cut off towards zero: a centre of (100.7, -20.3) turns about (100,
// -20).
void CapPara::turnSelection()
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    const QPointF centre = dispatch->getSelectedBox().center();
    dispatch->rotateSelected(QPointF(std::trunc(centre.x()), std::trunc(centre.y())), -90.0);
}

// Flips the present value instead of restoring a remembered one, so it may be called just once for
// each refused toggle. A second call would bring the refused value back.
void CapPara::undoRotateToggle()
{
    // The dialog wrote the toggle into both objects: the manager follows, or
    // the next save would store the toggle that was just refused.
    setRotate(!rotate());
    emit rotateChanged();
    CapParaManager::instance()->setRotate(rotate());
}

void CapPara::openFile()
{
    const QStringList history = userSettings().value(QStringLiteral("history")).toStringList();
    // The box opens in the folder of the last recorded drawing; without a history the start folder
    // is left empty.
    const QString start = history.isEmpty() || history.first().isEmpty()
        ? QString()
        : QFileInfo(history.first()).absolutePath();
    const QString path =
        KInteraction::openFileName(tr("打开文件"), start, QStringLiteral("All Files(*.dxf *.vkc *.vks)"));
    if (path.isEmpty())
        return;
    // The question to the operator comes second, so nobody is asked to give up a drawing for a
    // file that is not there.
    if (QFileInfo::exists(path) && KMarkAction::instance()->mayReplaceDrawing())
        loadDrawing(path);
    // Runs after a refused or failed load too, and then recomputes the area of the drawing that
    // stayed. Only a cancelled file box leaves the area alone.
    getArea();
}

void CapPara::loadDrawing(const QString &path)
{
    KUserSetting *setup = KUserSetting::instance();
    // Recorded before the file is read, so a file that fails to open is remembered as well and its
    // folder is the next one offered.
    setup->recordRecentFile(path);
    // Replaces the list rather than adding to it: this history never holds more than one path.
    userSettings().setValue(QStringLiteral("history"), QStringList{path});

    // Has to be created before resetData() clears the locator, or a failed open would have nothing
    // to restore for the drawing that stays.
    const KMarkTagBackup tags;
    CMarkLocatorAction::instance()->resetData();

    const bool job = isVks(path);
    const CUserParaConfig *config = CUserParaConfig::instance();
    // The import options are set before the read below. A .vks job gets them all off and a joining
    // tolerance of 0, while a plain drawing follows the user's set-up.
    setup->setAutoDropOverlap(!job && config->eraseRepeatLine());
    setup->setAutoJoin(!job && config->joinDrill());
    setup->setJoinTol(job ? 0.0 : config->dataJoinOffset());
    setup->setAutoSplineToPolyline(!job && config->splineToPolyline());
    setup->setOptimIgnoreLayer(!job && config->optimIgnoreLayer());
    // For a job the old tolerance may stay, since the conversion it belongs to was just switched
    // off.
    if (!job)
        setup->setSplineToPolylineTol(config->splineToPolylineTol());
    setup->setAutoDropTiny(false);

    KActionDispatch *dispatch = KActionDispatch::instance();
    // Past this point the new drawing has replaced the old one. The failure path returns before
    // the file name, the preview and the layer parameters are touched.
    if (!openIntoFirstDocument(path)) {
        tags.restore();
        return;
    }
    dispatch->takeReadFile(path);
    CutPreView::instance()->deletePreView();
    if (!job)
        thinVertices();
    LayerParameter::instance()->loadLayerPara(path);
    CDataModelManger *blocks = CDataModelManger::instance();
    blocks->decodeBlockList(true);
    // True for a drawing that is already split into blocks. It keeps its layers, direction and
    // zero point; only an unsplit one is prepared below.
    blocks->splitJobLoaded = blocks->splitBlockModel();
    if (!blocks->splitJobLoaded) {
        // An unsplit .vks job still gets the layer and zero point steps, but is not turned.
        prepareDrawing(rotate() && !job);
        dispatch->reset();
    }
    // Has to stay last: the preparation edits the drawing, and a freshly opened file would
    // otherwise count as changed.
    dispatch->setDrawingUnmodified();
}

// Applies a changed rotate switch to the open drawing by reading its file again. Edits made since
// it was opened are lost, which is why the operator is asked first. When the operator declines or
// the file cannot be read, the switch goes back.
void CapPara::rotateFile2()
{
    // With no drawing there is nothing to turn. The switch keeps its new value and takes effect at
    // the next open.
    if (KDocumentManager::instance()->allEntities().isEmpty())
        return;
    if (!confirmed(QMessageBox::Warning, tr("点是则旋转并重算尺寸和面积，点否退出"))) {
        undoRotateToggle();
        getArea();
        return;
    }
    KActionDispatch *dispatch = KActionDispatch::instance();
    // The drawing is prepared anew from its file: one that no longer reads
    // leaves the drawing as it is, and so the switch.
    const QString path = dispatch->currentfileName();
    if (!openIntoFirstDocument(path)) {
        undoRotateToggle();
        getArea();
        return;
    }
    dispatch->takeReadFile(path);
    thinVertices();
    LayerParameter::instance()->loadLayerPara(path);
    // The drawing comes fresh from the file, so it starts unturned: the switch off gives the
    // file's own direction, the switch on exactly one turn. Repeated toggling never adds turns up.
    if (!CDataModelManger::instance()->splitBlockModel())
        prepareDrawing(rotate());
    dispatch->reset();
    dispatch->setDrawingUnmodified();
    getArea();
}

// Applies the rotate switch to the task table: the two numbers of every size change places and the
// areas are computed anew. Of the drawings only the current task's is loaded again, at the end.
// With an empty table the switch simply keeps its new value.
void CapPara::rotateFile()
{
    KCoilTaskTable *table = KCoilTaskTable::current();
    const int rows = table->taskCount();
    if (rows <= 0)
        return;
    if (!confirmed(QMessageBox::Question, tr("是否旋转图纸并重算尺寸和面积？"))) {
        undoRotateToggle();
        return;
    }
    // Stays on while the rows are rewritten and the current task is reloaded. The loop has no
    // early return, so the mode is switched off again at the end; keep it that way.
    table->setAddFileMode(true);
    double sum = 0.0;
    for (int r = 0; r < rows; ++r) {
        const QString size = table->taskText(r, kSizeField);
        const int star = size.lastIndexOf(QLatin1Char('*'));
        if (star < 0) { // no size to turn: the row keeps what it has
            // Its old area still counts, so the total covers every row.
            sum += number(table->taskText(r, kAreaField));
            continue;
        }
        const QString a = size.left(star);
        const QString b = size.mid(star + 1);
        table->setTaskText(r, kSizeField, b + QLatin1Char('*') + a);
        // The number behind the star becomes the first one and is the length used here. With size
        // "300*400", a residue of 50, margins of 5 and 5 and a coil width of 500, the row becomes
        // "400*300" and its area 50 * (400 + 10) * 500 / 1000000 = 10.25.
        double area =
            number(table->taskText(r, kResidueField)) * (number(b) + backMargin() + frontMargin()) * coilWidth() / 1000000.0;
        // number() lets only finite values in, but their product can still overflow; one such row
        // would make the whole sum infinite.
        if (!std::isfinite(area))
            area = 0.0;
        table->setTaskText(r, kAreaField, formatted("%.3f", area));
        sum += area;
    }
    // Formatting and reading back rounds the sum to three decimals, the form in which the rows
    // show their areas.
    setCoilArea(number(formatted("%.3f", sum)));
    table->reloadCurrentTask();
    KActionDispatch::instance()->reset();
    table->setAddFileMode(false);
}

// Restores the saved task list and opens the drawing of its last task. If that drawing cannot be
// opened or may not replace the present one, the restored rows stay in the table and no task is
// made current here.
void CapPara::onInitDialog()
{
    // The order matters: loadTaskList() clears the table, so it must not run when
    // beginInitDialog() refuses.
    if (!beginInitDialog() || !loadTaskList())
        return;
    KCoilTaskTable *table = KCoilTaskTable::current();
    table->setAddFileMode(true);
    // An empty list gives row -1. The restore then relies on an empty file text for that row to
    // stop below, before the operator is asked about the drawing.
    const int last = table->taskCount() - 1;
    const QString file = table->taskText(last, kFileField);
    if (file.isEmpty() || !KMarkAction::instance()->mayReplaceDrawing()) {
        table->setAddFileMode(false);
        return;
    }
    CutPreView::instance()->deletePreView();
    const KMarkTagBackup tags;
    CMarkLocatorAction::instance()->resetData();
    // Every way out from here on has to switch the add-file mode off again; a failed open also
    // puts the mark tags back.
    if (!openIntoFirstDocument(file)) {
        tags.restore();
        table->setAddFileMode(false);
        return;
    }
    KActionDispatch *dispatch = KActionDispatch::instance();
    // The restored task is the job on screen: its save and layer set-up
    // must name its file, not the one opened before.
    dispatch->takeReadFile(file);
    if (layersFollowRelation())
        moveAllToLayerOne();
    CDataModelManger::instance()->decodeBlockList(true);
    if (rotate() && !isVks(file)) {
        dispatch->selectAll();
        turnSelection();
        dispatch->reset();
    }
    dispatch->setDrawingUnmodified();
    FilePreView::instance()->fitAll();
    table->sumTaskAreas();
    table->setCurrentTask(last);
    table->setAddFileMode(false);
}

// Divides the drawing into sections of sectionLen along its longer side, sets marks at every
// boundary and lets finishExport() split and save. It gives up without a message when the length
// yields no boundary or more than ten.
void CapPara::oneKeyExport()
{
    CDataModelManger *blocks = CDataModelManger::instance();
    // The section layers and marks are built from an unsplit drawing, so one that already consists
    // of blocks is turned away.
    if (blocks->splitBlockModel()) {
        refuse(tr("已经是vks文件不能生成数据,请导入dxf或者geber图！"));
        return;
    }
    if (KFlyingCut::current()->usePlatFly() && fillTypeLength() == 2) {
        refuse(tr("飞行模式下不能使用圆填充！"));
        return;
    }
    blocks->setZero(3, true);

    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->selectAll();
    const QRectF box = dispatch->getSelectedBox();
    dispatch->reset();
    const double extent = box.width() > box.height() ? box.width() : box.height();
    // A section length of 0 gives inf or nan here, not a crash; the test below sorts both out
    // before the value is used.
    const double ratio = extent / sectionLen();
    // No length (or none that fits) gives no sections; more than ten
    // boundaries are refused below, so any larger ratio stands for eleven.
    int count = 0;
    // Capped before the conversion, because turning a double beyond the range of int is undefined.
    // An extent of 1200 with sections of 500 gives 2.4 and so 2 boundaries; 6000 gives 12, which
    // becomes 11 and is refused.
    if (sectionLen() > 0 && std::isfinite(ratio))
        count = ratio >= 11 ? 11 : int(ratio);
    setMultSectionCut(count);
    // The count is set back to 0, so that a refused value does not remain as a setting that a
    // later save would store.
    if (multSectionCut() > 10) {
        setMultSectionCut(0);
        return;
    }
    if (multSectionCut() == 0)
        return;

    // With zero point 5 the boundaries run in the negative direction, so both the section length
    // and the offset of the additional marks change sign.
    double L = sectionLen();
    double D = markThreeOffset();
    if (CUserParaConfig::instance()->dataZero() == 5) {
        L = -L;
        D = -D;
    }
    // Boundary numbers start at 1, since i also becomes the layer of the mark fill and layer 0 is
    // kept for the marks themselves.
    QList<KEntityHandle> marks;
    for (int i = 1; i <= multSectionCut(); ++i)
        marks += buildSectionMarks(D, L, i);
    // One command carries the marks of all boundaries. It has to be pushed before finishExport(),
    // which looks for the marks among the document's entities.
    dispatch->push(new KModifyEntityCommand({}, marks, QString()));
    finishExport();
}

// Places the marks of boundary i, at i * L along the cut direction and just outside the two edges
// of the material. With L 500, D 30, coil width 250, both width offsets 5 and i 2, type 2 gives
// (1000, 255), (1000, -5), (1030, -5) and (1030, 255), and type 0 only (1000, 255) and (1030, -5).
QList<KEntityHandle> CapPara::buildSectionMarks(double D, double L, int i) const
{
    const double p = i * L;
    const double W = coilWidth();
    const double a = markWidthOffset();
    const double b = markWidthOffset2();
    QList<QPointF> points;
    if (!useOrdinateCut()) {
        points << QPointF(p, W + a);
        if (markCountType() == 0)
            points << QPointF(p + D, -b);
        else if (markCountType() == 1)
            points << QPointF(p, -b) << QPointF(p + D, W + a);
        else if (markCountType() == 2)
            points << QPointF(p, -b) << QPointF(p + D, -b) << QPointF(p + D, W + a);
    } else {
        // Along the ordinate the roles of x and y are exchanged. Type 0 sets both marks on the
        // boundary itself here, not one of them offset by D; type 1 adds a third mark and type 2 a
        // fourth.
        points << QPointF(-a, p) << QPointF(W + b, p);
        if (markCountType() == 1)
            points << QPointF(-a, p + D);
        else if (markCountType() == 2)
            points << QPointF(-a, p + D) << QPointF(W + b, p + D);
    }
    QList<KEntityHandle> marks;
    for (const QPointF &point : points)
        marks += buildMark(point, i);
    return marks;
}

// Builds one mark as an outer circle, which finishExport() later finds on layer 0, and within it a
// slightly smaller circle or its fill for section i. The caller receives loose entities; they
// enter the document only with the command in oneKeyExport().
QList<KEntityHandle> CapPara::buildMark(const QPointF &point, int i) const
{
    KMarkAction *shapes = KMarkAction::instance();
    const double R = markCircleDistance();
    QList<KEntityHandle> mark;
    const KEntityHandle outer = shapes->createCircle(point.x(), point.y(), R, 0, false, 0);
    if (outer)
        mark << outer;
    // The radius is 0.1 less, so that the inner circle does not coincide with the outer one: 2.0
    // outside gives 1.9 inside.
    const KEntityHandle inner = shapes->createCircle(point.x(), point.y(), R - 0.1, 0, false, i);
    if (!inner)
        return mark;
    // Without a fill the inner circle itself is part of the mark. With a fill it only serves as
    // the outline to copy and is not added.
    if (!markUseFill()) {
        mark << inner;
        return mark;
    }
    KEntityHandle fill;
    // 0 is a crosshatch, 1 has lines in one direction and 2 concentric rings. Any other value
    // leaves the fill empty, and the mark then consists of the outer circle alone.
    switch (fillTypeLength()) {
    case 0:
        fill = buildMarkFill(inner, i, KHatchParam::OneWay, 45, true);
        break;
    case 1:
        fill = buildMarkFill(inner, i, KHatchParam::OneWay, 45, false);
        break;
    case 2:
        fill = buildMarkFill(inner, i, KHatchParam::Concentric, 0, false);
        break;
    default:
        break;
    }
    if (fill)
        mark << fill;
    return mark;
}

// Makes the hatch that fills a mark's inner circle with lines fillDistance apart. The angle is
// given in degrees and converted, since the hatch parameter takes radians: 45 becomes about 0.785.
KEntityHandle CapPara::buildMarkFill(const KEntityHandle &circle, int i, int type, double angle, bool cross) const
{
    // The hatch gets a clone, so the circle passed in stays with the caller.
    auto *hatch = new KEntityHatch({circle->clone()});
    // The handle owns the hatch from here on. The bare pointer is only for setting it up and must
    // not be deleted.
    const KEntityHandle handle(hatch);
    KHatchParam param;
    param.enable = true;
    param.penNo = i;
    param.type = type;
    param.distance = fillDistance();
    param.angle = qDegreesToRadians(angle);
    param.insetCount = 0;
    param.averageSpace = true;
    hatch->setHatchParam(0, param);
    // The second pattern repeats the first with the angle negated: 45 and -45 degrees cross at a
    // right angle.
    if (cross) {
        param.angle = -param.angle;
        hatch->setHatchParam(1, param);
    }
    hatch->enableContour = true;
    hatch->contourFirst = true;
    // On layer 0 the fill would be taken for a mark of its own.
    hatch->setLayer(i);
    hatch->setFlag(KEntity::Selected);
    hatch->setOrder(KDocumentManager::instance()->topLevelCount() + 1);
    return handle;
}

// Splits the marked drawing into blocks, numbers the marks, gives each block the layer of its
// section and saves the file.
void CapPara::finishExport()
{
    // When the split fails, nothing is tagged or saved, but the marks pushed by oneKeyExport()
    // remain in the drawing.
    if (!CSplitBlock::instance()->splitBlock())
        return;

    // Reaches just past the marks of the first boundary. With sections of 500 and an offset of 30
    // it is 535, so centres at x 500 and 530 are inside, and those at 1000 are not.
    const double reach = sectionLen() + 5 + markThreeOffset();
    const bool mirrored = CUserParaConfig::instance()->dataZero() == 4;
    int k = 0;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        // Layer 0 is what identifies a mark here, so a drawing entity left on that layer within
        // reach would be numbered as well.
        if (!entity || entity->layer() != 0)
            continue;
        const double c = entity->boundingRect().center().x();
        // Written as a negated comparison, this also passes over a centre that is not a number.
        if (mirrored ? !(c > -reach) : !(c < reach))
            continue;
        // The map is taken out, extended and put back, so other keys of the entity survive.
        QVariantMap keys = entity->usrExt();
        keys.insert(kMarkAdd, 1);
        // Counts only the tagged entities: the numbers run from 0 without gaps, in the document's
        // order.
        keys.insert(kIndexPos, k++);
        entity->setUsrExt(keys);
    }

    const int sections = multSectionCut();
    const double length = sectionLen();
    for (const KBlockGrid &grid : CDataModelManger::instance()->blockGrids) {
        for (const KBlockRecordPtr &block : grid.blocks) {
            if (!block)
                continue;
            const double centre = useOrdinateCut() ? block->centreY : block->centreX;
            const double bw = block->width;
            const double pos = mirrored ? -(centre - bw / 2) : centre + bw / 2;
            for (const KEntityHandle &entity : block->entities) {
                if (!entity)
                    continue;
                // Boundaries number one less than sections, hence the bound of sections + 1.
                // Section 1 needs no pass, because its entities simply stay on layer 1.
                for (int s = 2; sections > 0 && s <= sections + 1; ++s) {
                    // The width is added to both limits, so the block's near edge decides, not its
                    // far one. With sections of 500 and a width of 100, a block from 480 to 580
                    // stays on layer 1 although it crosses the boundary, and one from 520 to 620
                    // goes to layer 2. Entities on other layers are not moved.
                    if ((s - 1) * length + bw <= pos && pos < s * length + bw && entity->layer() == 1) {
                        entity->setLayer(s);
                        break;
                    }
                }
                // Done after the loop and for every entity of the block, moved or not, so that
                // module and layer agree.
                entity->setModule(entity->layer());
            }
        }
    }
    CMarkLocatorAction::instance()->loadMarkPoint();
    // Saved last, so that the file holds the tags, layers and modules set above.
    KActionDispatch::instance()->saveFile();
}

namespace {

const QString kFileKey = QStringLiteral("FileName=");
// The leading comma is part of the key: a match gives the place of the comma, which is exactly
// where the path ends.
const QString kCountKey = QStringLiteral(",CountAll=");

// The text after the last "=" of a piece, or the whole piece without one.
QString valueOf(const QString &piece)
{
    // Without "=" the search gives -1, and the text is taken from 0, that is whole. "CountAll=20"
    // gives "20".
    return piece.mid(piece.lastIndexOf(QLatin1Char('=')) + 1);
}

} // namespace

QString CapPara::taskListPath()
{
    return programFolder() + QStringLiteral("/CapAutoProcessFile.dat");
}

// Writes one line per task in the form parseTaskLine() reads. Field 0, the task's number, is not
// stored, because loadTaskList() numbers the tasks again.
bool CapPara::writeTaskList()
{
    const KCoilTaskTable *table = KCoilTaskTable::current();
    QString text;
    // All five texts go through a single arg() call. Chained calls would also replace a "%2" that
    // happens to stand in a path. The comma before the line end has to stay, since the parser
    // counts the piece behind it.
    for (int r = 0; r < table->taskCount(); ++r)
        text += QStringLiteral("FileName=%1,CountAll=%2,Pluse=%3,WHSize=%4,Area=%5,\r\n")
                    .arg(table->taskText(r, 1), table->taskText(r, 2), table->taskText(r, 3), table->taskText(r, 4),
                         table->taskText(r, 5));
    const QString path = taskListPath();
    if (!writeWholeFile(path, text.toUtf8())) {
        qWarning().noquote() << tr("卷料任务列表保存失败：") + path;
        return false;
    }
    return true;
}

// Takes one line apart into path, count, residue, size and area.
// "FileName=D:/a,b=1.dxf,CountAll=20,Pluse=5,WHSize=300*400,Area=10.250," gives "D:/a,b=1.dxf",
// "20", "5", "300*400" and "10.250".
bool CapPara::parseTaskLine(const QString &line, QStringList *values)
{
    // Both refusals below come before anything is added, so after false the list is empty and
    // never half filled.
    values->clear();
    // Paths may hold "," and "=": the path is all between its key and the
    // last ",CountAll=", the four values after it hold neither.
    const int count = line.lastIndexOf(kCountKey);
    if (line.startsWith(kFileKey) && count >= 0) {
        const QStringList rest = line.mid(count + 1).split(QLatin1Char(','));
        // The fifth piece is what follows the last comma, normally just the line end. A line
        // broken off inside its area has only four and is refused, not loaded with a shortened
        // number.
        if (rest.size() < 5)
            return false;
        *values << line.mid(kFileKey.size(), count - kFileKey.size());
        for (int i = 0; i < 4; ++i)
            *values << valueOf(rest.at(i));
        return true;
    }
    // Lines without both keys are read by position alone, and here a path must not contain a
    // comma. Six pieces are five values and the rest behind the last comma.
    const QStringList pieces = line.split(QLatin1Char(','));
    if (pieces.size() < 6)
        return false;
    for (int i = 0; i < 5; ++i)
        *values << valueOf(pieces.at(i));
    return true;
}

bool CapPara::loadTaskList()
{
    QFile file(taskListPath());
    // A list that cannot be opened leaves the table as it is; the clearing only comes after a
    // successful open.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    KCoilTaskTable *table = KCoilTaskTable::current();
    table->clearTasks();
    QStringList values;
    // n counts lines, not tasks: if the third line cannot be parsed, the tasks are numbered 1, 2,
    // 4.
    for (int n = 1; !file.atEnd(); ++n) {
        QString line = QString::fromUtf8(file.readLine());
        if (n == 1 && line.startsWith(QChar(0xFEFF))) // a byte order mark of another editor
            line.remove(0, 1);
        if (parseTaskLine(line, &values))
            table->appendTask(QString::number(n), values.at(0), values.at(1), values.at(2), values.at(3),
                              values.at(4));
    }
    return true;
}

// Once the list has been read back, an empty table is a real result and is written as an empty
// file.
void CapPara::saveTaskList()
{
    KCoilTaskTable *table = KCoilTaskTable::current();
    // A list that was never read back into the table this run is still
    // only in the file: an empty table must not overwrite it.
    if (initDialogDone() || table->taskCount() > 0)
        writeTaskList();
    // Has to follow the write, which takes its rows from this same table.
    table->clearTasks();
}

// <generated accessors>
double CapPara::coilWidth() const { return m_coilWidth.load(); }
// exchange() stores the value and returns the old one in a single step, so of two threads setting
// the same new value only one signals. The value is in place before the signal leaves, on the
// thread of the caller. The setters below work alike.
void CapPara::setCoilWidth(double value)
{
    if (m_coilWidth.exchange(value) == value)
        return;
    emit coilWidthChanged();
}

double CapPara::coilArea() const { return m_coilArea.load(); }
void CapPara::setCoilArea(double value)
{
    if (m_coilArea.exchange(value) == value)
        return;
    emit coilAreaChanged();
}

double CapPara::backMargin() const { return m_backMargin.load(); }
// rotateFile() adds both margins to a row's length. A new margin does not touch areas already in
// the table until that runs.
void CapPara::setBackMargin(double value)
{
    if (m_backMargin.exchange(value) == value)
        return;
    emit backMarginChanged();
}

double CapPara::frontMargin() const { return m_frontMargin.load(); }
void CapPara::setFrontMargin(double value)
{
    if (m_frontMargin.exchange(value) == value)
        return;
    emit frontMarginChanged();
}

double CapPara::cylinderOffDelay() const { return m_cylinderOffDelay.load(); }
void CapPara::setCylinderOffDelay(double value)
{
    if (m_cylinderOffDelay.exchange(value) == value)
        return;
    emit cylinderOffDelayChanged();
}

double CapPara::cylinderOnDelay() const { return m_cylinderOnDelay.load(); }
void CapPara::setCylinderOnDelay(double value)
{
    if (m_cylinderOnDelay.exchange(value) == value)
        return;
    emit cylinderOnDelayChanged();
}

double CapPara::knifeDownDelay() const { return m_knifeDownDelay.load(); }
void CapPara::setKnifeDownDelay(double value)
{
    if (m_knifeDownDelay.exchange(value) == value)
        return;
    emit knifeDownDelayChanged();
}

double CapPara::knifeUpDelay() const { return m_knifeUpDelay.load(); }
void CapPara::setKnifeUpDelay(double value)
{
    if (m_knifeUpDelay.exchange(value) == value)
        return;
    emit knifeUpDelayChanged();
}

double CapPara::blowAirDelay() const { return m_blowAirDelay.load(); }
void CapPara::setBlowAirDelay(double value)
{
    if (m_blowAirDelay.exchange(value) == value)
        return;
    emit blowAirDelayChanged();
}

bool CapPara::rotate() const { return m_rotate.load(); }
// Only stores the switch. Turning the drawing or the task sizes is left to rotateFile2(),
// rotateFile() and the loading methods.
void CapPara::setRotate(bool value)
{
    if (m_rotate.exchange(value) == value)
        return;
    emit rotateChanged();
}

bool CapPara::pullOutMatrial() const { return m_pullOutMatrial.load(); }
// The coil loop reads this after each pull, so a change takes effect in a running production.
void CapPara::setPullOutMatrial(bool value)
{
    if (m_pullOutMatrial.exchange(value) == value)
        return;
    emit pullOutMatrialChanged();
}

bool CapPara::knifeLast() const { return m_knifeLast.load(); }
void CapPara::setKnifeLast(bool value)
{
    if (m_knifeLast.exchange(value) == value)
        return;
    emit knifeLastChanged();
}

bool CapPara::coilToCoil() const { return m_coilToCoil.load(); }
void CapPara::setCoilToCoil(bool value)
{
    if (m_coilToCoil.exchange(value) == value)
        return;
    emit coilToCoilChanged();
}

bool CapPara::useOffset() const { return m_useOffset.load(); }
void CapPara::setUseOffset(bool value)
{
    if (m_useOffset.exchange(value) == value)
        return;
    emit useOffsetChanged();
}

bool CapPara::detectKnife() const { return m_detectKnife.load(); }
void CapPara::setDetectKnife(bool value)
{
    if (m_detectKnife.exchange(value) == value)
        return;
    emit detectKnifeChanged();
}

bool CapPara::useLayerPara() const { return m_useLayerPara.load(); }
void CapPara::setUseLayerPara(bool value)
{
    if (m_useLayerPara.exchange(value) == value)
        return;
    emit useLayerParaChanged();
}

bool CapPara::useSplitCompositionLaserCheck() const { return m_useSplitCompositionLaserCheck.load(); }
void CapPara::setUseSplitCompositionLaserCheck(bool value)
{
    if (m_useSplitCompositionLaserCheck.exchange(value) == value)
        return;
    emit useSplitCompositionLaserCheckChanged();
}

double CapPara::markSpeed() const { return m_markSpeed.load(); }
void CapPara::setMarkSpeed(double value)
{
    if (m_markSpeed.exchange(value) == value)
        return;
    emit markSpeedChanged();
}

int CapPara::turnCnt() const { return m_turnCnt.load(); }
void CapPara::setTurnCnt(int value)
{
    if (m_turnCnt.exchange(value) == value)
        return;
    emit turnCntChanged();
}

int CapPara::repeatCnt() const { return m_repeatCnt.load(); }
void CapPara::setRepeatCnt(int value)
{
    if (m_repeatCnt.exchange(value) == value)
        return;
    emit repeatCntChanged();
}

bool CapPara::reduceExpand() const { return m_reduceExpand.load(); }
void CapPara::setReduceExpand(bool value)
{
    if (m_reduceExpand.exchange(value) == value)
        return;
    emit reduceExpandChanged();
}

double CapPara::reduceExpandX() const { return m_reduceExpandX.load(); }
void CapPara::setReduceExpandX(double value)
{
    if (m_reduceExpandX.exchange(value) == value)
        return;
    emit reduceExpandXChanged();
}

double CapPara::reduceExpandY() const { return m_reduceExpandY.load(); }
void CapPara::setReduceExpandY(double value)
{
    if (m_reduceExpandY.exchange(value) == value)
        return;
    emit reduceExpandYChanged();
}

double CapPara::reduceExpandX2() const { return m_reduceExpandX2.load(); }
void CapPara::setReduceExpandX2(double value)
{
    if (m_reduceExpandX2.exchange(value) == value)
        return;
    emit reduceExpandX2Changed();
}

double CapPara::reduceExpandY2() const { return m_reduceExpandY2.load(); }
void CapPara::setReduceExpandY2(double value)
{
    if (m_reduceExpandY2.exchange(value) == value)
        return;
    emit reduceExpandY2Changed();
}

int CapPara::smallDrillRepeatCountPlus() const { return m_smallDrillRepeatCountPlus.load(); }
void CapPara::setSmallDrillRepeatCountPlus(int value)
{
    if (m_smallDrillRepeatCountPlus.exchange(value) == value)
        return;
    emit smallDrillRepeatCountPlusChanged();
}

double CapPara::smallDrillSize() const { return m_smallDrillSize.load(); }
void CapPara::setSmallDrillSize(double value)
{
    if (m_smallDrillSize.exchange(value) == value)
        return;
    emit smallDrillSizeChanged();
}

bool CapPara::useFinishCountPause() const { return m_useFinishCountPause.load(); }
void CapPara::setUseFinishCountPause(bool value)
{
    if (m_useFinishCountPause.exchange(value) == value)
        return;
    emit useFinishCountPauseChanged();
}

int CapPara::finishCountPause() const { return m_finishCountPause.load(); }
void CapPara::setFinishCountPause(int value)
{
    if (m_finishCountPause.exchange(value) == value)
        return;
    emit finishCountPauseChanged();
}

bool CapPara::finishFilePause() const { return m_finishFilePause.load(); }
void CapPara::setFinishFilePause(bool value)
{
    if (m_finishFilePause.exchange(value) == value)
        return;
    emit finishFilePauseChanged();
}

bool CapPara::capCutOnePause() const { return m_capCutOnePause.load(); }
void CapPara::setCapCutOnePause(bool value)
{
    if (m_capCutOnePause.exchange(value) == value)
        return;
    emit capCutOnePauseChanged();
}

int CapPara::workMode() const { return m_workMode.load(); }
void CapPara::setWorkMode(int value)
{
    if (m_workMode.exchange(value) == value)
        return;
    emit workModeChanged();
}

bool CapPara::knifeLastMatrialMode() const { return m_knifeLastMatrialMode.load(); }
void CapPara::setKnifeLastMatrialMode(bool value)
{
    if (m_knifeLastMatrialMode.exchange(value) == value)
        return;
    emit knifeLastMatrialModeChanged();
}

bool CapPara::useOrdinateCut() const { return m_useOrdinateCut.load(); }
void CapPara::setUseOrdinateCut(bool value)
{
    if (m_useOrdinateCut.exchange(value) == value)
        return;
    emit useOrdinateCutChanged();
}

int CapPara::multSectionCut() const { return m_multSectionCut.load(); }
// oneKeyExport() sets this from the drawing's extent, so a value entered by hand lasts only until
// the next export. It counts boundaries, one less than the sections.
void CapPara::setMultSectionCut(int value)
{
    if (m_multSectionCut.exchange(value) == value)
        return;
    emit multSectionCutChanged();
}

int CapPara::fillTypeLength() const { return m_fillTypeLength.load(); }
void CapPara::setFillTypeLength(int value)
{
    if (m_fillTypeLength.exchange(value) == value)
        return;
    emit fillTypeLengthChanged();
}

int CapPara::markCountType() const { return m_markCountType.load(); }
void CapPara::setMarkCountType(int value)
{
    if (m_markCountType.exchange(value) == value)
        return;
    emit markCountTypeChanged();
}

double CapPara::sectionLen() const { return m_sectionLen.load(); }
// Zero or a negative length means no sections, and the export ends without marks.
void CapPara::setSectionLen(double value)
{
    if (m_sectionLen.exchange(value) == value)
        return;
    emit sectionLenChanged();
}

double CapPara::markWidthOffset() const { return m_markWidthOffset.load(); }
void CapPara::setMarkWidthOffset(double value)
{
    if (m_markWidthOffset.exchange(value) == value)
        return;
    emit markWidthOffsetChanged();
}

double CapPara::markWidthOffset2() const { return m_markWidthOffset2.load(); }
void CapPara::setMarkWidthOffset2(double value)
{
    if (m_markWidthOffset2.exchange(value) == value)
        return;
    emit markWidthOffset2Changed();
}

double CapPara::markCircleDistance() const { return m_markCircleDistance.load(); }
// Used as the radius of a mark's outer circle, not as a distance between marks.
void CapPara::setMarkCircleDistance(double value)
{
    if (m_markCircleDistance.exchange(value) == value)
        return;
    emit markCircleDistanceChanged();
}

double CapPara::markThreeOffset() const { return m_markThreeOffset.load(); }
// Also widens the reach within which finishExport() looks for marks, so both have to be kept in
// step.
void CapPara::setMarkThreeOffset(double value)
{
    if (m_markThreeOffset.exchange(value) == value)
        return;
    emit markThreeOffsetChanged();
}

bool CapPara::markUseFill() const { return m_markUseFill.load(); }
void CapPara::setMarkUseFill(bool value)
{
    if (m_markUseFill.exchange(value) == value)
        return;
    emit markUseFillChanged();
}

double CapPara::fillDistance() const { return m_fillDistance.load(); }
void CapPara::setFillDistance(double value)
{
    if (m_fillDistance.exchange(value) == value)
        return;
    emit fillDistanceChanged();
}

double CapPara::createRepeatCount() const { return m_createRepeatCount.load(); }
void CapPara::setCreateRepeatCount(double value)
{
    if (m_createRepeatCount.exchange(value) == value)
        return;
    emit createRepeatCountChanged();
}

double CapPara::firstZeroX() const { return m_firstZeroX.load(); }
void CapPara::setFirstZeroX(double value)
{
    if (m_firstZeroX.exchange(value) == value)
        return;
    emit firstZeroXChanged();
}

double CapPara::firstZeroY() const { return m_firstZeroY.load(); }
void CapPara::setFirstZeroY(double value)
{
    if (m_firstZeroY.exchange(value) == value)
        return;
    emit firstZeroYChanged();
}

double CapPara::secondZeroX() const { return m_secondZeroX.load(); }
void CapPara::setSecondZeroX(double value)
{
    if (m_secondZeroX.exchange(value) == value)
        return;
    emit secondZeroXChanged();
}

double CapPara::secondZeroY() const { return m_secondZeroY.load(); }
void CapPara::setSecondZeroY(double value)
{
    if (m_secondZeroY.exchange(value) == value)
        return;
    emit secondZeroYChanged();
}

double CapPara::distance() const { return m_distance.load(); }
void CapPara::setDistance(double value)
{
    if (m_distance.exchange(value) == value)
        return;
    emit distanceChanged();
}

double CapPara::distance2() const { return m_distance2.load(); }
void CapPara::setDistance2(double value)
{
    if (m_distance2.exchange(value) == value)
        return;
    emit distance2Changed();
}

double CapPara::coilDistance() const { return m_coilDistance.load(); }
// Counted once per piece in getArea(), as the gap added to the drawing's width.
void CapPara::setCoilDistance(double value)
{
    if (m_coilDistance.exchange(value) == value)
        return;
    emit coilDistanceChanged();
}

double CapPara::rollArea() const { return m_rollArea.load(); }
void CapPara::setRollArea(double value)
{
    if (m_rollArea.exchange(value) == value)
        return;
    emit rollAreaChanged();
}

int CapPara::processCount() const { return m_processCount.load(); }
// The coil loop stops cutting when the pieces done in this run equal this count, even if some
// residue is left.
void CapPara::setProcessCount(int value)
{
    if (m_processCount.exchange(value) == value)
        return;
    emit processCountChanged();
}

int CapPara::processCountResidue() const { return m_processCountResidue.load(); }
// The coil loop calls this on its own thread after every cut, so the signal can come from outside
// the GUI thread. A receiver joined by a direct connection would run there too.
void CapPara::setProcessCountResidue(int value)
{
    if (m_processCountResidue.exchange(value) == value)
        return;
    emit processCountResidueChanged();
}

bool CapPara::continueMove() const { return m_continueMove.load(); }
void CapPara::setContinueMove(bool value)
{
    if (m_continueMove.exchange(value) == value)
        return;
    emit continueMoveChanged();
}

double CapPara::pullOutStep() const { return m_pullOutStep.load(); }
// Neither copied from the manager nor part of the JSON, so it lasts only as long as the program
// runs.
void CapPara::setPullOutStep(double value)
{
    if (m_pullOutStep.exchange(value) == value)
        return;
    emit pullOutStepChanged();
}

bool CapPara::enableBtnCtrl() const { return m_enableBtnCtrl.load(); }
void CapPara::setEnableBtnCtrl(bool value)
{
    if (m_enableBtnCtrl.exchange(value) == value)
        return;
    emit enableBtnCtrlChanged();
}

bool CapPara::isSave() const { return m_isSave.load(); }
// saveSetup() reads this before saving, to decide whether a success is announced.
void CapPara::setIsSave(bool value)
{
    if (m_isSave.exchange(value) == value)
        return;
    emit isSaveChanged();
}
// </generated>

void CapPara::connectSeams()
{
    // The lambda runs only while this static is initialised, so repeated calls cannot connect
    // twice and copy the settings several times per load.
    static const bool connected = [] {
        CapParaManager *manager = CapParaManager::instance();
        // The direct connection does the copy within the manager's emit, so the settings here are
        // up to date when the emit returns.
        QObject::connect(
            manager, &CapParaManager::groupLoaded, manager, [] { instance()->syncFromParaManager(); },
            Qt::DirectConnection);
        Preferences::plugSection(QStringLiteral("CapParameter"), Preferences::sectionFlaggedBy<CapPara>());
        return true;
    }();
    Q_UNUSED(connected);
}
