// The file slots of the marking back-end: open, save and new job.

#include "process/KMarkAction.h"

#include "documents/DocumentFiles.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/KReadMonitor.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/CutPreView.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KFlyingCut.h"
#include "jobedit/KJobMarks.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CUserParaManager.h"
#include "process/KMarkActionOpenSteps.h"
#include "settings/KUserSetting.h"
#include "common/KInteraction.h"
#include "entities/KEntityTree.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

namespace {

// After an open, the wait before the window's refresh: a frame's time.
constexpr int RefreshDelayMs = 16;

// The folder the file dialogs start in: that of the last file opened or saved.
QString startFolder()
{
    const QString last = KMarkAction::lastHistoryEntry();
    if (last.isEmpty())
        return QString();
    const QFileInfo info(last);
    return info.isDir() ? last : info.absolutePath();
}

QMap<QString, int> layerNameTable(const QString &fileName)
{
    QMap<QString, int> table;
    if (CUserParaConfig::instance()->layerRelation() != 1)
        return table;
    KDocument *document = KDocumentManager::instance()->currentDocument();
    if (KMarkAction::isJobFileName(fileName))
        return document ? document->fixedLayerNames() : table;
    for (int layer = 0; layer <= 12; ++layer)
        table.insert(QStringLiteral("Layer%1").arg(layer), layer);
    return table;
}

void copyCleanUpSwitches(const QString &fileName)
{
    KUserSetting *user = KUserSetting::instance();
    if (hasFileSuffix(fileName, ".vks")) {
        user->setAutoDropOverlap(false);
        user->setAutoJoin(false);
        user->setAutoDropTiny(false);
        user->setAutoSplineToPolyline(false);
        user->setOptimIgnoreLayer(false);
        user->setJoinTol(0);
        return;
    }
    const CUserParaConfig *config = CUserParaConfig::instance();
    user->setAutoDropOverlap(config->eraseRepeatLine());
    user->setAutoJoin(config->joinDrill());
    user->setJoinTol(config->dataJoinOffset());
    user->setAutoSplineToPolyline(config->splineToPolyline());
    user->setOptimIgnoreLayer(config->optimIgnoreLayer());
    user->setSplineToPolylineTol(config->splineToPolylineTol());
    user->setAutoDropTiny(false);
}

// Splines to polylines, overlaps dropped, joins: the drawing clean-ups an
// opened drawing gets (tiny entities are only dropped by autoOptim).
void runCleanUps(bool withDropTiny)
{
    KUserSetting *user = KUserSetting::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (user->autoSplineToPolyline()) {
        dispatch->selectAll();
        dispatch->splineToPolyline();
    }
    if (user->autoDropOverlap()) {
        dispatch->selectAll();
        dispatch->dropOverlap();
    }
    if (user->autoJoin()) {
        dispatch->selectAll();
        dispatch->mergePolyline();
    }
    if (withDropTiny && user->autoDropTiny()) {
        dispatch->selectAll();
        dispatch->dropTiny();
    }
}

// A job with blocks is kept as ".vks", one without as ".vkc" or ".dxf".
QString withJobExtension(const QString &fileName, bool withBlocks)
{
    const auto replaced = [&](const char *suffix) {
        return fileName.left(fileName.size() - 4) + QLatin1String(suffix);
    };
    if (withBlocks && (hasFileSuffix(fileName, ".vkc") || hasFileSuffix(fileName, ".dxf")))
        return replaced(".vks");
    if (!withBlocks && hasFileSuffix(fileName, ".vks"))
        return replaced(".vkc");
    return fileName;
}

} // namespace

void KMarkAction::clearUseSwitches()
{
    CUserParaManager *manager = CUserParaManager::instance();
    manager->setUseOffset(false);
    manager->setUseOffset2(false);
    manager->setUseOffset3(false);
    manager->setUseOffset4(false);
    manager->setUseReduceExpand(false);
    manager->setUseReduceExpand2(false);
    manager->setUseRotate(false);
    manager->setUseRotate2(false);
    manager->setUseRotate3(false);
    manager->setUseRotate4(false);
    CUserParaConfig *config = CUserParaConfig::instance();
    config->setIsSave(false);
    config->saveSetup();
}

bool KMarkAction::openFile(QString fileName)
{
    const bool ok = openFileSteps(fileName);
    emit updateDrills();
    return ok;
}

bool KMarkAction::openFileSteps(const QString &chosen)
{
    QString fileName = chosen;
    if (fileName.isEmpty()) {
        fileName = KInteraction::openFileName(
            tr("打开文件"), startFolder(),
            withImportFilters(QStringLiteral(
                "All files (*.vkc *.vks *.dxf *plt *ai *.hpgl *.hpg *.plo);;VarnokCut files (*.vkc);;Varnok files (*.vks);;"
                "DXF files (*.dxf);;PLT files (*.plt *.hpgl *.hpg *.plo);;AI files (*.ai)")));
        if (fileName.isEmpty())
            return false;
    }
    KUserSetting *user = KUserSetting::instance();
    if (!QFileInfo::exists(fileName)) {
        user->forgetRecentFile(fileName);
        KInteraction::MessageRequest box;
        box.icon = QMessageBox::Information;
        box.text = tr("文件不存在！");
        box.buttons = QMessageBox::Ok;
        box.textButtons = {{QMessageBox::Ok, tr("确定")}};
        KInteraction::message(box);
        return false;
    }
    if (!mayReplaceDrawing())
        return false;
    user->recordRecentFile(fileName);
    setHistory(fileName);
    copyCleanUpSwitches(fileName);

    KDocumentManager *documents = KDocumentManager::instance();
    KDocument *document = documents->documentAt(0);
    const QMap<QString, int> table = layerNameTable(fileName);
    if (KDocument *current = documents->currentDocument())
        current->setFixedLayerNames(table);
    if (document)
        document->setFixedLayerNames(table);

    // The read and the steps that change the drawing run on a worker with the
    // progress dialog; until they are done the drawing that is open, its undo
    // stack and its marks stay as they are, and a cancel keeps them.
    KMarkActionOpenSteps steps(KMarkActionOpenSteps::current(fileName));
    KDocument::OpenSteps open;
    open.readTitle = tr("读取");
    open.prepare = [&steps](KDocument &scratch, KReadMonitor &monitor) { return steps.run(scratch, monitor); };
    QString message;
    const bool ok = document && document->openFile(fileName, &message, open);
    if (!message.isEmpty())
        qInfo().noquote() << message.trimmed();
    KDrawingView *view = KDrawingView::instance();
    // The window refreshes once for the steps that take the drawing in.
    view->setUpdatesHeld(true);
    if (ok) {
        takeOpenedDrawing(fileName, steps);
        // What the open did to the drawing belongs to it: the file unchanged.
        KActionDispatch::instance()->setDrawingUnmodified();
    }

    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->reset();
    view->fitAll();
    // The window's refresh gets a turn of the event loop of its own: the
    // take-in and the refresh of a large drawing in one would freeze it. A
    // timer, not a posted call: those run before the loop looks at its input
    // and timers again, and a frame of the new drawing comes first.
    QTimer::singleShot(RefreshDelayMs, view, [view] { view->setUpdatesHeld(false); });
    return ok;
}

void KMarkAction::takeOpenedDrawing(const QString &fileName, const KMarkActionOpenSteps &steps)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    CDataModelManger *model = CDataModelManger::instance();
    KJobMarks::current()->resetData();
    dispatch->clear();
    dispatch->setCurrentfileName(fileName);
    CutPreView::instance()->deletePreView();
    model->setDataReadySucceed(false);
    KFlyingCut::current()->setDataReadySucceed(false);
    const auto pushMade = [dispatch](const KMarkActionOpenSteps::Edit &edit) {
        dispatch->push(KModifyEntityCommand::applied(edit.taken, edit.made, edit.text));
    };
    if (steps.thinned())
        pushMade(steps.thinning());
    LayerParameter::instance()->loadLayerPara(fileName);
    if (CHardwareConfig::instance()->axisCtrlMode() != 1)
        loadDataZero(fileName);
    model->decodeBlockList(true);
    if (steps.blockMode()) {
        model->splitJobLoaded = true;
    } else {
        model->splitJobLoaded = false;
        // Moved on the worker, before the drawing came in.
        model->zeroMovedBefore(steps.settings().dataZero, steps.offset());
        if (steps.settings().autoSplitBlock)
            CSplitBlock::instance()->splitBlock();
    }
    clearUseSwitches();
    loadOverallOffset(fileName);
    KDrawingView::instance()->fitCutRange();
    emit updateList();
    dispatch->reset();

    if (steps.cleaned()) {
        for (const KMarkActionOpenSteps::Edit &edit : steps.cleanUps()) {
            if (edit.text == QLatin1String("dropOverlap") && edit.count > 0)
                qInfo().noquote() << KActionDispatch::tr("删除重复图形 ") + QString::number(edit.count);
            pushMade(edit);
        }
        return;
    }
    // After an automatic split the clean-ups take the split job, here.
    if (!isJobFileName(fileName))
        runCleanUps(false);
    if (const KDocument *document = KDocumentManager::instance()->currentDocument()) {
        for (const KTreeValue &value : document->entityTree()) {
            if (value.second->layer() == 0) {
                QVariantMap keys = value.second->usrExt();
                keys.insert(QStringLiteral("MarkAdd"), 0);
                value.second->setUsrExt(keys);
            }
        }
    }
}

bool KMarkAction::saveFile(bool saveAs)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    KDocumentManager *documents = KDocumentManager::instance();
    QString fileName = dispatch->currentfileName();
    if (documents->allEntities().isEmpty())
        return false;
    CDataModelManger *model = CDataModelManger::instance();
    // A drawing of another format is kept as a job file beside it: its source
    // is never written over by a plain save.
    bool asked = false;
    if (!saveAs && KActionDispatch::isForeignDrawing(fileName)) {
        fileName = dispatch->askJobFileName(fileName, model->splitBlockModel());
        if (fileName.isEmpty()) {
            dispatch->reset();
            return false;
        }
        asked = true;
    }
    if (fileName.isEmpty() || saveAs) {
        const QString filter = model->splitBlockModel()
            ? QStringLiteral("Varnok files (*.vks)")
            : QStringLiteral("VarnokCut files (*.vkc);;DXF files (*.dxf);;All files (*.vkc *.dxf)");
        fileName = KInteraction::saveFileName(tr("保存文件"), startFolder(), filter);
        asked = true;
    }
    if (fileName.isEmpty()) {
        dispatch->reset();
        return false;
    }
    setHistory(fileName);
    const QString chosen = fileName;
    fileName = withJobExtension(fileName, model->splitBlockModel());
    // The dialog asked about the name picked; a file already under the name
    // the job is written to instead is not replaced without a question.
    if (asked && fileName != chosen && QFileInfo::exists(fileName)
        && KInteraction::askWithButtons(QMessageBox::Question, QString(),
                                        tr("%1 已存在，要替换它吗？").arg(QDir::toNativeSeparators(fileName)),
                                        {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}})
               != 0) {
        dispatch->reset();
        return false;
    }
    if (!documents->saveFile(fileName))
        return false;
    dispatch->setDrawingUnmodified();

    KUserSetting::instance()->recordRecentFile(fileName);
    // Every member the job needs to reopen as saved must be in the file.
    QStringList unwritten;
    const bool job = isJobFileName(fileName);
    if (!LayerParameter::instance()->saveLayerPara(fileName) && job)
        unwritten << QStringLiteral("layerParameter");
    if (!saveOverallOffset(fileName) && job)
        unwritten << QStringLiteral("overallOffset");
    if (CHardwareConfig::instance()->axisCtrlMode() != 1 && !saveDataZero(fileName) && job)
        unwritten << QStringLiteral("dataZero");
    for (const QString &key : unwritten)
        qWarning().noquote() << tr("作业文件附加数据保存失败：") + key;
    dispatch->setCurrentfileName(fileName);
    dispatch->reset();
    return unwritten.isEmpty();
}

bool KMarkAction::savedOrDropped()
{
    const int answer = KInteraction::askWithButtons(
        QMessageBox::Question, QString(), tr("要保存当前文档吗？"),
        {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}, {QMessageBox::Cancel, tr("取消操作")}});
    // Dropping a job that was not saved would lose it.
    return answer == 0 ? saveFile(false) : answer == 1;
}

bool KMarkAction::mayReplaceDrawing()
{
    return !KActionDispatch::instance()->drawingModified() || savedOrDropped();
}

void KMarkAction::newFile()
{
    if (!savedOrDropped())
        return;
    clearUseSwitches();
    KDocumentManager::instance()->clearEntities();
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->clear();
    dispatch->setDrawingUnmodified();
    dispatch->setCurrentfileName(QString());

    CutPreView::instance()->deletePreView();
    CDataModelManger *model = CDataModelManger::instance();
    model->clearBlockLists();
    model->setDataReadySucceed(false);
    KFlyingCut::current()->setDataReadySucceed(false);
    model->splitJobLoaded = false;
    KJobMarks::current()->resetData();

    KDrawingView *view = KDrawingView::instance();
    KBlockModelView *blocks = KBlockModelView::instance();
    blocks->setCanvasView(view);
    blocks->update();
    view->fitCutRange();
    emit view->notifyUpdate();
    emit updateDrills();
}

void KMarkAction::autoOptim()
{
    runCleanUps(true);
}
