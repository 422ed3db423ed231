/*
 * Carries out the editor's commands: files, settings, selection, clean-ups, transforms, cut
 * attributes, ordering and edge finding. The typical edit takes the selected handles, builds new
 * entities from them and pushes a KModifyEntityCommand with the old and new lists on the current
 * document's undo stack, not on the stack this object itself is. Some edits change entities in
 * place or clear that stack, and then call noteDrawingChanged. Properties are read and written
 * under one mutex. Selection walks note the entity edit count so that a repeated walk can be
 * skipped.
 */
#include "editor/KActionDispatch.h"

#include <QThreadPool>
#include <atomic>
#include <malloc.h>

#include "common/CLocaleFormat.h"
#include "common/JsonFileWrite.h"
#include "common/KInteraction.h"
#include "common/ParallelParts.h"
#include "common/ProgramFolder.h"
#include "documents/DocumentFiles.h"
#include "documents/EntityCodec.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/DrawingCleanup.h"
#include "editor/DrawnEntity.h"
#include "editor/InnerOuterCut.h"
#include "editor/KContourPick.h"
#include "editor/KDrawingView.h"
#include "editor/KEntitySorter.h"
#include "editor/KLeadwireCheck.h"
#include "editor/KCleanupStep.h"
#include "editor/KModifyEntityCommand.h"
#include "editor/KOrderNumbersCommand.h"
#include "editor/KPathPosition.h"
#include "editor/KVertexPick.h"
#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityTree.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityImage.h"
#include "entities/KEntity.h"
#include "entities/KEntityPoint.h"
#include "entities/OutlineEditing.h"
#include "lasers/KLaserDevice.h"
#include "motion/KMotionManager.h"
#include "settings/DamagedFile.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"
#include "settings/KDeviceConfig.h"
#include "settings/KLayerDefaults.h"
#include "settings/KProcessParameter.h"
#include "settings/KUserSetting.h"
#include "settings/SettingAccess.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLineF>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QSettings>
#include <QUndoCommand>

#include <cmath>

namespace {

// Layers 0..16 have switches and colours in the user interface.
constexpr int UiLayerCount = 17;
// selectSame looks at no more than this many selected entities.
constexpr int SameTemplateLimit = 20;
constexpr double SameSizeTolerance = 0.001;

QString selectOperation()
{
    return QStringLiteral("select");
}

QSettings programSettings()
{
    // Returned as a temporary built in the caller's place; QSettings cannot be copied.
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
}

double boxWidth(const KEntity &entity)
{
    return entity.maxX() - entity.minX();
}

double boxHeight(const KEntity &entity)
{
    return entity.maxY() - entity.minY();
}

} // namespace

KActionDispatch::KActionDispatch(QObject *parent)
    : QUndoStack(parent)
    , m_currentOperation(selectOperation())
    , m_layerFrozen(SettingAccess::filled(UiLayerCount, false))
    , m_layerVisible(SettingAccess::filled(UiLayerCount, true))
    , m_layerColor(defaultLayerColors.mid(0, UiLayerCount))
{
    setUndoLimit(10);
    // Nobody reads the display program's output: drop it rather than let it pile up.
    connect(&m_chcProcess, &QProcess::readyReadStandardOutput, this, [this] { m_chcProcess.readAllStandardOutput(); });
    connect(&m_chcProcess, &QProcess::readyReadStandardError, this, [this] { m_chcProcess.readAllStandardError(); });
}

KActionDispatch::~KActionDispatch()
{
    // Ends the display program the dispatcher started rather than leave
    // QProcess to complain about a running child.
    if (m_chcProcess.state() != QProcess::NotRunning) {
        // kill does not wait for the child to end. The wait lets QProcess collect it, and the
        // one-second bound keeps the exit from hanging on it.
        m_chcProcess.kill();
        m_chcProcess.waitForFinished(1000);
    }
}

KActionDispatch *KActionDispatch::instance()
{
    // The static local is set up once, even when two threads ask for it first at the same moment.
    // CppOwnership keeps the QML engine from deleting an object that C++ code still uses.
    static KActionDispatch *dispatch = [] {
        auto *d = new KActionDispatch; // lives until exit, like the QML scene using it
        QQmlEngine::setObjectOwnership(d, QQmlEngine::CppOwnership);
        return d;
    }();
    return dispatch;
}

// --- files ---

namespace {

QString selectFilter()
{
    return withImportFilters(QStringLiteral("All files (*.vkc *.dxf);;VarnokCut files (*.vkc);;DXF files (*.dxf)"));
}

QString curseFilter()
{
    return QStringLiteral("VarnokCut CursePoints (*.jcp);");
}

// Where the save dialogs start: the current name without its suffix.
QString saveStart(QString name)
{
    // Cuts four characters whatever they are, so it relies on a suffix of a dot and three letters:
    // "part.vkc" becomes "part". A name of four characters or fewer becomes empty.
    name.chop(4);
    return name;
}

// Job files keep the drawing exactly as it was made: no clean-up, no centring.
bool isKeptAsItIs(const QString &path)
{
    return path.endsWith(QLatin1String(".vks"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String(".vkm"), Qt::CaseInsensitive);
}

} // namespace

// Returns true once the new drawing is in place. A missing file, a cancelled question or a failed
// save leaves the old drawing and its undo steps alone; a failed read comes later, when the steps
// are already gone. Each way out sets the operation back to select.
bool KActionDispatch::openFile(QString filename, bool autoFitCenter)
{
    KUserSetting *settings = KUserSetting::instance();
    if (!QFileInfo::exists(filename)) {
        settings->forgetRecentFile(filename);
        KInteraction::information(QString(), tr("文件不存在 "));
        setCurrentOperation(selectOperation());
        return false;
    }
    if (drawingModified() && !savedOrDropped()) {
        setCurrentOperation(selectOperation());
        return false;
    }
    // After "No" the changes go only once another drawing took their place.
    const bool unsaved = drawingModified();
    // Recorded after the question about the old drawing is settled, so a cancelled open leaves the
    // recent list as it was. The undo steps go before the read, because they hold entities of the
    // drawing that is about to be replaced.
    settings->recordRecentFile(filename);
    if (QUndoStack *stack = documentStack())
        stack->clear();
    if (!KDocumentManager::instance()->openFile(filename)) {
        // The drawing stays, changed as it was, without its undo steps.
        if (unsaved)
            noteDrawingChanged();
        setCurrentOperation(selectOperation());
        return false;
    }
    setCurrentfileName(filename);
    if (!isKeptAsItIs(filename))
        runAutoCleanups(autoFitCenter);
    // What the clean-ups made (unselected) and the untouched drawing of a
    // plain open both end up selected; the centred copies keep their
    // selection and so end up unselected.
    selectInverted();
    KDrawingView::instance()->fitAll();
    setCurrentOperation(selectOperation());
    // The clean-ups and the centring belong to the open.
    setDrawingUnmodified();
    return true;
}

bool KActionDispatch::openFile(bool autoFitCenter)
{
    const QString path = KInteraction::openFileName(tr("打开文件"), currentfileName(), selectFilter());
    return !path.isEmpty() && openFile(path, autoFitCenter);
}

// An empty name is a cancelled dialog and counts as not saved. The name becomes the current one
// whether or not the write succeeds, but only a successful write marks the drawing unmodified, so
// after a failure the next open still asks about it.
bool KActionDispatch::saveFile(QString filename)
{
    if (filename.isEmpty())
        return false;
    const bool saved = KDocumentManager::instance()->saveFile(filename);
    setCurrentfileName(filename);
    if (saved)
        setDrawingUnmodified();
    else
        warnSaveFailed(filename);
    return saved;
}

bool KActionDispatch::saveFile()
{
    const QString path =
        KInteraction::saveFileName(tr("保存文件"), saveStart(currentfileName()),
                                   QStringLiteral("VarnokCut files (*.vkc);;DXF files (*.dxf);;All files (*.vkc *.dxf)"));
    return saveFile(path);
}

// A name with one of the program's own suffixes, or an empty one, is returned as it is. For an
// imported drawing such as "part.dxf" a job file name is asked for, so that a plain save does not
// write over the source. A cancelled dialog gives an empty name, which saveFile turns down.
QString KActionDispatch::plainSaveName(bool withBlocks)
{
    const QString name = currentfileName();
    return isForeignDrawing(name) ? askJobFileName(name, withBlocks) : name;
}

// QFileInfo::suffix gives the text after the last dot without the dot, and it is compared with
// that spelling of the job suffixes, ignoring case. A name without a suffix is foreign unless the
// list holds an empty entry.
bool KActionDispatch::isForeignDrawing(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QString suffix = QFileInfo(name).suffix();
    for (const QString &job : KDocumentManager::instance()->jobSuffixes())
        if (suffix.compare(job, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QString KActionDispatch::askJobFileName(const QString &source, bool withBlocks)
{
    const QString suffix = withBlocks ? QStringLiteral(".vks") : QStringLiteral(".vkc");
    const QFileInfo info(source);
    // completeBaseName drops just the last suffix: "/d/a.b.dxf" is proposed as "/d/a.b.vkc".
    const QString start = info.path() + QLatin1Char('/') + info.completeBaseName() + suffix;
    QString path = KInteraction::saveFileName(
        tr("保存文件"), start, withBlocks ? QStringLiteral("Varnok files (*.vks)") : QStringLiteral("VarnokCut files (*.vkc)"));
    // A foreign suffix typed in the dialog is kept and the job suffix added, so "x.dxf" becomes
    // "x.dxf.vkc".
    if (!path.isEmpty() && isForeignDrawing(path))
        path += suffix;
    return path;
}

// True means the current drawing may go: the answer was No, or it was Yes and the save succeeded.
// Cancel, a cancelled file dialog and a failed write all give false, and callers must then leave
// the drawing alone.
bool KActionDispatch::savedOrDropped()
{
    KInteraction::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.text = tr("要保存当前文档吗 ");
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    const QMessageBox::StandardButton answer = KInteraction::message(request);
    if (answer == QMessageBox::Yes) {
        // The drawing goes only once it is safely on disk; an unnamed one
        // (the initial state) asks for its name.
        return currentfileName().isEmpty() ? saveFile() : saveFile(plainSaveName());
    }
    return answer == QMessageBox::No;
}

// The question comes up even for an unchanged drawing, since drawingModified is not asked here.
// Entities and undo steps go together, because an old step would bring back entities of the
// dropped drawing. The name set at the end is just a proposal for the next save; no file is
// created.
void KActionDispatch::newFile()
{
    if (!savedOrDropped())
        return;
    KDocumentManager::instance()->clearEntities();
    KDrawingView *view = KDrawingView::instance();
    view->fitCutRange();
    emit view->notifyUpdate();
    if (QUndoStack *stack = documentStack())
        stack->clear();
    setDrawingUnmodified();
    setCurrentfileName(QDir::currentPath() + QStringLiteral("/default.vkc"));
}

// An empty drawing never counts as modified, whatever its document says, so openFile replaces it
// without a question.
bool KActionDispatch::drawingModified() const
{
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    return document && document->topLevelCount() > 0 && document->isModified();
}

// For changes that leave no command on the undo stack: flags or order numbers written in place,
// and moves that emptied the stack. A new edit of that kind has to call this too, or the document
// is not told that it changed.
void KActionDispatch::noteDrawingChanged()
{
    if (KDocument *document = KDocumentManager::instance()->currentDocument())
        document->noteChangedBesideUndo();
}

void KActionDispatch::setDrawingUnmodified()
{
    if (KDocument *document = KDocumentManager::instance()->currentDocument())
        document->setUnmodified();
}

void KActionDispatch::takeReadFile(const QString &path)
{
    clear();
    setCurrentfileName(path);
}

void KActionDispatch::importImage()
{
    const QString path = KInteraction::openFileName(tr("打开文件"), currentfileName(),
                                                    QStringLiteral("All files (*.jpg *.png *.bmp *.webp);;"));
    if (path.isEmpty())
        return;
    KEntityImage::Record record;
    record.fileName = path;
    // The old list is empty, so the command purely adds and undoing it takes the image out again.
    push(new KModifyEntityCommand({}, {KEntityHandle(new KEntityImage(record))}, tr("编辑")));
}

bool KActionDispatch::loadSetup()
{
    const QString path = setupFileName();
    QJsonObject setup;
    if (!readJsonSettings(path, &setup, nullptr)) {
        // The recent files stand in a file of their own, which the exit
        // writes from the list: read it even without the set-up file.
        KUserSetting::instance()->readRecentFiles();
        return false;
    }
    // A section missing from the file leaves its settings object untouched, so a file with fewer
    // sections still loads. The names must match those saveSetup writes. A section that is not an
    // object reads as an empty one.
    const auto section = [&setup](const char *key, auto read) {
        const QString name = QLatin1String(key);
        if (setup.contains(name))
            read(setup.value(name).toObject());
    };
    section("userSetting", [](const QJsonObject &o) { KUserSetting::instance()->fromJson(o); });
    section("deviceConfig", [](const QJsonObject &o) { KDeviceConfig::instance()->fromJson(o); });
    section("processParameter", [](const QJsonObject &o) { KProcessParameter::instance()->fromJson(o); });
    section("laserDevice", [](const QJsonObject &o) { KLaserDevice::instance()->fromJson(o); });
    return true;
}

bool KActionDispatch::saveSetup()
{
    // Written beside and renamed over the old file: a full disk or a crash
    // must not leave a cut file that would lose every setting.
    QJsonObject setup;
    setup.insert(QStringLiteral("userSetting"), KUserSetting::instance()->toJson());
    setup.insert(QStringLiteral("deviceConfig"), KDeviceConfig::instance()->toJson());
    setup.insert(QStringLiteral("processParameter"), KProcessParameter::instance()->toJson());
    setup.insert(QStringLiteral("laserDevice"), KLaserDevice::instance()->toJson());
    const QString path = setupFileName();
    if (writeJsonFile(path, QJsonDocument(setup)))
        return true;
    // setupFileName is a bare name, relative to the working directory; the message shows the full
    // path so that the operator can find the place.
    warnSaveFailed(QFileInfo(path).absoluteFilePath());
    return false;
}

void KActionDispatch::loadAllLayerCurse()
{
    QJsonArray curves;
    if (readJsonSettings(curseFileName(), nullptr, &curves))
        KCurseManager::instance()->decode(curves);
}

// Callers pass either object or array, and which one is null says what the file must hold: without
// an object, an array is expected. On false neither output has been written, so the caller's
// defaults stand. A missing file and a damaged one both return false, but the damaged one is set
// aside first.
bool KActionDispatch::readJsonSettings(const QString &path, QJsonObject *object, QJsonArray *array)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Missing: a first start. There but not readable: kept aside, since
        // the exit writes a new one.
        if (DamagedFile::present(path))
            DamagedFile::setAside(path, file.errorString());
        return false;
    }
    QJsonDocument document;
    const QString reason = DamagedFile::jsonProblem(file.readAll(), !object, &document);
    file.close();
    if (!reason.isEmpty()) {
        DamagedFile::setAside(path, reason);
        return false;
    }
    if (object)
        *object = document.object();
    if (array)
        *array = document.array();
    return true;
}

void KActionDispatch::saveAllLayerCurse()
{
    QJsonArray curves;
    KCurseManager::instance()->encode(curves);
    // With no curves nothing is written, so a curve file already on disk stays as it was rather
    // than being replaced by an empty list.
    if (curves.isEmpty())
        return;
    const QString path = curseFileName();
    if (!writeJsonFile(path, QJsonDocument(curves)))
        warnSaveFailed(path);
}

void KActionDispatch::loadOneLayerCurse(int layerIndex)
{
    if (!KCurseManager::isLayer(layerIndex))
        return;
    const QString path = KInteraction::openFileName(tr("打开文件"), currentfileName(), curseFilter());
    if (path.isEmpty())
        return;
    QFile file(path);
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        // A file that cannot be opened, does not parse or holds no object ends in the same
        // warning, because in each case document is not an object. The layer's curves are replaced
        // only after that test.
        document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            document = QJsonDocument();
    }
    // An array (the all-layers file picked by mistake) would wipe the layer's curves.
    if (!document.isObject()) {
        KInteraction::warning(QString(), tr("格式错误,解析失败 "));
        return;
    }
    KCurseManager::instance()->decodeOne(layerIndex, document.object());
    KCurseDataModel::instance()->download();
    KCurseView::instance()->update();
}

void KActionDispatch::saveOneLayerCurse(int layerIndex)
{
    if (!KCurseManager::isLayer(layerIndex))
        return;
    // upload runs before encodeOne reads the manager, the mirror image of loadOneLayerCurse, where
    // download follows decodeOne. It has happened even when the file dialog is then cancelled.
    KCurseDataModel::instance()->upload();
    const QString path = KInteraction::saveFileName(tr("保存文件"), saveStart(currentfileName()), curseFilter());
    if (path.isEmpty())
        return;
    QJsonObject curves;
    KCurseManager::instance()->encodeOne(layerIndex, curves);
    if (!writeJsonFile(path, QJsonDocument(curves)))
        warnSaveFailed(path);
}

void KActionDispatch::warnSaveFailed(const QString &path)
{
    emit KDrawingView::instance()->notifyWarning(tr("保存文件%1失败").arg(path), 0);
}

QString KActionDispatch::setupFileName()
{
    return QCoreApplication::applicationName() + QStringLiteral(".json");
}

QString KActionDispatch::curseFileName()
{
    return programFolder() + QStringLiteral("/data/cursePoints.jcps");
}

QString KActionDispatch::heightControllerProgramKey()
{
    return QStringLiteral("editor/heightControllerProgram");
}

QString KActionDispatch::heightControllerProgramDefault()
{
    return programFolder() + QStringLiteral("/CHCDisplay/CHCDisplay");
}

QString KActionDispatch::heightControllerProgram()
{
    // Looked up afresh on each call. openCHCProcess sets the program again before it starts it, so
    // a changed setting takes effect at the next start of the display.
    const QString stored = programSettings().value(heightControllerProgramKey()).toString();
    return stored.isEmpty() ? heightControllerProgramDefault() : stored;
}

// --- properties ---

template <typename T>
T KActionDispatch::read(const T &member) const
{
    // The copy for the return value is made before the lock is released, so a reader on another
    // thread cannot meet a string or list that is half written.
    QMutexLocker lock(&m_mutex);
    return member;
}

// Comparing and assigning share one lock, so no other writer can slip in between. The signal goes
// out after the inner block has released it, which lets connected slots read the property at once.
// An equal value returns early without a signal, which also ends loops of bindings that set each
// other.
template <typename T>
void KActionDispatch::write(T &member, const T &value, void (KActionDispatch::*changed)())
{
    {
        QMutexLocker lock(&m_mutex);
        if (member == value)
            return;
        member = value;
    }
    emit(this->*changed)();
}

// Each use needs a member m_name and a signal nameChanged. The setter's name is passed separately
// because some do not follow the pattern: setLayerFrozenList sets the whole list, while
// setLayerFrozen(int, bool) is a slot of its own.
#define VARNOK_DISPATCH_PROPERTY(Type, ArgType, name, setter)                      \
    Type KActionDispatch::name() const { return read(m_##name); }                \
    void KActionDispatch::setter(ArgType value) { write(m_##name, value, &KActionDispatch::name##Changed); }

VARNOK_DISPATCH_PROPERTY(QString, const QString &, currentfileName, setCurrentfileName)
VARNOK_DISPATCH_PROPERTY(QPointF, const QPointF &, worldMousePosition, setWorldMousePosition)
VARNOK_DISPATCH_PROPERTY(QString, const QString &, currentOperation, setCurrentOperation)
VARNOK_DISPATCH_PROPERTY(QString, const QString &, appVer, setAppVer)
VARNOK_DISPATCH_PROPERTY(QList<bool>, const QList<bool> &, layerFrozen, setLayerFrozenList)
VARNOK_DISPATCH_PROPERTY(QList<bool>, const QList<bool> &, layerVisible, setLayerVisibleList)
VARNOK_DISPATCH_PROPERTY(QList<QColor>, const QList<QColor> &, layerColor, setLayerColor)
VARNOK_DISPATCH_PROPERTY(QPointF, const QPointF &, drawFindEdgeAxisX_pt1, setDrawFindEdgeAxisX_pt1)
VARNOK_DISPATCH_PROPERTY(QPointF, const QPointF &, drawFindEdgeAxisX_pt2, setDrawFindEdgeAxisX_pt2)
VARNOK_DISPATCH_PROPERTY(QPointF, const QPointF &, drawFindEdgeAxisY_pt1, setDrawFindEdgeAxisY_pt1)
VARNOK_DISPATCH_PROPERTY(QPointF, const QPointF &, drawFindEdgeAxisY_pt2, setDrawFindEdgeAxisY_pt2)
VARNOK_DISPATCH_PROPERTY(QPointF, const QPointF &, drawFindEdgeOrginPt, setDrawFindEdgeOrginPt)
VARNOK_DISPATCH_PROPERTY(double, double, drawFindEdgeSpaceAngle, setDrawFindEdgeSpaceAngle)
VARNOK_DISPATCH_PROPERTY(QList<double>, const QList<double> &, drawCurseXPoints, setDrawCurseXPoints)
VARNOK_DISPATCH_PROPERTY(QList<double>, const QList<double> &, drawCurseYPoints, setDrawCurseYPoints)
VARNOK_DISPATCH_PROPERTY(QList<double>, const QList<double> &, drawPowerPoints, setDrawPowerPoints)
VARNOK_DISPATCH_PROPERTY(QList<double>, const QList<double> &, drawPowerVelocityPoints, setDrawPowerVelocityPoints)
VARNOK_DISPATCH_PROPERTY(bool, bool, isProcessDialogShow, setIsProcessDialogShow)
VARNOK_DISPATCH_PROPERTY(double, double, progressDialogRatio, setProgressDialogRatio)
VARNOK_DISPATCH_PROPERTY(QString, const QString &, progressDialogTitle, setProgressDialogTitle)

#undef VARNOK_DISPATCH_PROPERTY

// --- the current document's undo stack ---

QUndoStack *KActionDispatch::documentStack() const
{
    // Null when no document is current. The editing commands test for that first and return
    // without effect, so they may be called at any time.
    KDocument *document = KDocumentManager::instance()->currentDocument();
    return document ? document->undoStack() : nullptr;
}

// Takes over the command in every case: the stack owns it after a push, and without a stack it is
// deleted here. Callers must not use or free it afterwards. QUndoStack::push runs the command's
// redo at once, and that is what performs the edit.
void KActionDispatch::push(QUndoCommand *cmd)
{
    if (!cmd)
        return;
    if (QUndoStack *stack = documentStack())
        stack->push(cmd);
    else
        delete cmd;
}

void KActionDispatch::undo()
{
    if (QUndoStack *stack = documentStack())
        stack->undo();
}

void KActionDispatch::redo()
{
    if (QUndoStack *stack = documentStack())
        stack->redo();
}

// takeEntities hands the commands' entity lists to held, after which those commands are of no use
// for undo; the stack must therefore be cleared right behind it. The shared pointer keeps the
// lists alive until the pool task has run, and malloc_trim then returns freed memory to the
// system. With nothing to free no task is started.
void KActionDispatch::clear()
{
    QUndoStack *stack = documentStack();
    if (!stack)
        return;
    // The entities only the commands hold go with them: a stack over a large
    // drawing frees them on a pool thread, as a replaced drawing is freed.
    auto held = std::make_shared<std::vector<QList<KEntityHandle>>>();
    for (int i = 0; i < stack->count(); ++i)
        KModifyEntityCommand::takeEntities(stack->command(i), *held);
    stack->clear();
    if (held->empty())
        return;
    QThreadPool::globalInstance()->start([held]() {
        held->clear();
        malloc_trim(0);
    });
}

void KActionDispatch::setIndex(int idx)
{
    if (QUndoStack *stack = documentStack())
        stack->setIndex(idx);
}

void KActionDispatch::setClean()
{
    if (QUndoStack *stack = documentStack())
        stack->setClean();
}

void KActionDispatch::resetClean()
{
    if (QUndoStack *stack = documentStack())
        stack->resetClean();
}

void KActionDispatch::setActive(bool active)
{
    if (QUndoStack *stack = documentStack())
        stack->setActive(active);
}

// --- small slots ---

void KActionDispatch::reset()
{
    // What a reset does depends on the running operation. A polyline gets just the signal, the
    // select operation clears selection and cut marks, and any other operation is cancelled and
    // falls back to select.
    const QString operation = currentOperation();
    // QML finishes or cancels the polyline itself.
    if (operation == QLatin1String("drawPolyline")) {
        emit notifyReset();
        return;
    }
    KDrawingView *view = KDrawingView::instance();
    // translateSelected reads these offsets from the view, so an abandoned drag must not leave its
    // distance behind for the next one.
    if (operation == QLatin1String("drag")) {
        view->setDragX(0);
        view->setDragY(0);
    }
    if (operation == selectOperation()) {
        const KDocument *document = KDocumentManager::instance()->currentDocument();
        if (!document)
            return;
        // Cut marks are not counted: only the selection count changes.
        const quint64 before = KEntity::editCount();
        // Nothing changed since the last clear (every flag change counts as
        // an edit): a second reset of a large drawing walks it no more.
        static const KDocument *clearedDocument = nullptr;
        // The document and the edit count have to match together: another document could happen to
        // be asked about at the same count.
        static quint64 clearedEdits = 0;
        if (clearedDocument != document || clearedEdits != before)
            clearSelectedAndDone(document->entityTree());
        clearedDocument = document;
        // Read after the walk, because clearing flags raises the count. The value from before the
        // walk would make the next reset walk the whole drawing again.
        clearedEdits = KEntity::editCount();
        view->takeSelectionWalk(document, before, 0);
        if (!document->entityTree().empty()) {
            emit view->notifyUpdate();
            emit notifyReset();
        }
        return;
    }
    setCurrentOperation(selectOperation());
    emit view->notifyDrawInfo(tr("取消"));
    emit notifyReset();
}

void KActionDispatch::clearSelectedAndDone(const KEntityTree &tree)
{
    // A drawing just read carries neither bit: the entities are read side by
    // side to find that out, and only a drawing with a bit set is walked
    // again to clear it.
    std::vector<const KEntityHandle *> values;
    // Pointers to the index's own handles, so no reference counts are touched. They hold only
    // while the tree stays as it is, and nothing in this method inserts or removes.
    values.reserve(tree.size());
    forEachTreeValue(tree, [&values](const KTreeValue &value) { values.push_back(&value.second); });
    // The flag serves as an early stop: once one part finds a set bit, the others leave their
    // loops. Relaxed order is enough, since no other data is passed through it and the result is
    // read after runInParts has returned.
    std::atomic<bool> set{false};
    runInParts(int(values.size()), 4096, 8, [&](int from, int to) {
        for (int i = from; i < to && !set.load(std::memory_order_relaxed); ++i) {
            const KEntityHandle &entity = *values[std::size_t(i)];
            // Mirrors what the clearing overload resets: Selected on the top-level entity, CutDone
            // on the entity itself or, for a container, on its leaves. If one of the two learns of
            // another bit, the other must too, or a drawing with just that bit set would be passed
            // over.
            bool found = entity->testFlag(KEntity::Selected)
                || (!entity->isContainer() && entity->testFlag(KEntity::CutDone));
            if (!found && entity->isContainer()) {
                forEachLeaf(entity, [&found](const KEntityHandle &leaf) {
                    found = found || leaf->testFlag(KEntity::CutDone);
                });
            }
            if (found)
                set.store(true, std::memory_order_relaxed);
        }
    });
    if (set.load())
        forEachTreeValue(tree, [](const KTreeValue &value) { clearSelectedAndDone(value.second); });
}

void KActionDispatch::clearSelectedAndDone(const KEntityHandle &entity)
{
    entity->setFlag(KEntity::Selected, false);
    if (!entity->isContainer()) {
        entity->setFlag(KEntity::CutDone, false);
        return;
    }
    forEachLeaf(entity, [](const KEntityHandle &leaf) { leaf->setFlag(KEntity::CutDone, false); });
}

void KActionDispatch::setLayerFrozen(int index, bool frozen)
{
    // The index is checked against the shared flag list, not the layerFrozen property, which is a
    // separate list. Without any entity the switch is refused. noteEdit is needed because no
    // entity changes here, so anything that compares edit counts would otherwise miss it.
    if (index < 0 || index >= layerFrozenFlags.size() || KDocumentManager::instance()->topLevelCount() == 0)
        return;
    layerFrozenFlags[index] = frozen;
    KEntity::noteEdit(); // what counts as selected changed
    emit KDrawingView::instance()->notifyUpdate();
}

void KActionDispatch::setLayerVisible(int index, bool visible)
{
    if (index < 0 || index >= layerVisibleFlags.size() || KDocumentManager::instance()->topLevelCount() == 0)
        return;
    layerVisibleFlags[index] = visible;
    KEntity::noteEdit();
    emit KDrawingView::instance()->notifyUpdate();
}

QRectF KActionDispatch::getSelectedBox()
{
    // The box is kept until the stamp changes, so repeated calls on an unchanged drawing cost one
    // comparison. isEntitySelectable is the test for being selected here, as in the count of
    // selectBy. Without a document the result is an empty box at the origin.
    const KDocumentStamp stamp = KDocumentStamp::now();
    if (stamp != m_selectedBoxStamp) {
        const KDocument *document = KDocumentManager::instance()->currentDocument();
        m_selectedBox = document ? treeBoundingRect(document->entityTree(), isEntitySelectable) : QRectF(0, 0, 0, 0);
        m_selectedBoxStamp = stamp;
    }
    return m_selectedBox;
}

QPointF KActionDispatch::getSnapPoint(QPointF p)
{
    return KDocumentManager::instance()->getSnapPoint(p);
}

QPointF KActionDispatch::getSnapPointSelected(QPointF p)
{
    return KDocumentManager::instance()->getSnapPointSelected(p);
}

QPointF KActionDispatch::getNearestPoint(QPointF p)
{
    return KDocumentManager::instance()->getNearestPoint(p);
}

QPointF KActionDispatch::getNearestPointSelected(QPointF p)
{
    return KDocumentManager::instance()->getNearestPointSelected(p);
}

// Counts leaves, so a group of five lines adds five, and leaves on layers above 16 are left out.
// The value for layer 1 is not always a count: it is set to 1 for an empty drawing and whenever
// layer 0 holds as many leaves as there are top-level entities. Three lines on layer 0 give 3 for
// layer 0 and 1 for layer 1.
QList<int> KActionDispatch::countByLayerIndex()
{
    KDocumentManager *manager = KDocumentManager::instance();
    QList<int> counts = SettingAccess::filled(UiLayerCount, 0);
    const QList<KEntityHandle> entities = manager->allEntities();
    if (entities.isEmpty())
        counts[1] = 1;
    for (const KEntityHandle &leaf : flattenEntities(entities)) {
        const int layer = leaf->layer();
        if (layer < UiLayerCount)
            ++counts[layer];
    }
    if (manager->topLevelCount() == counts.at(0))
        counts[1] = 1;
    return counts;
}

bool KActionDispatch::ensureToClose()
{
    KInteraction::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.text = tr("要关闭程序吗 ");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    return KInteraction::message(request) == QMessageBox::Yes;
}

void KActionDispatch::openCHCProcess()
{
    if (m_chcProcess.state() != QProcess::NotRunning)
        return;
    // A program and no arguments, never a shell: the setting names the program only.
    m_chcProcess.setProgram(heightControllerProgram());
    m_chcProcess.setArguments({});
    m_chcProcess.open(QIODevice::ReadWrite);
}

void KActionDispatch::setSoftLimit(bool isLimit)
{
    KMotionManager *motion = KMotionManager::instance();
    if (!isLimit) {
        for (const char *line : {"I113=0", "I114=0", "I213=0", "I214=0"})
            motion->getResponse(QString::fromLatin1(line));
        return;
    }
    // The limits are sent in counts, the range times the counts per unit. With c = -100, left 10
    // and right 3000, the first pair becomes -300000 and -1000, so the smaller value still comes
    // first. An entry missing from the list reads as 0, and both limits of that axis are then sent
    // as 0.
    const KDeviceConfig *config = KDeviceConfig::instance();
    const QList<double> counts = config->countPerUnit();
    const double c = counts.value(1);
    const double f = counts.value(2);
    const double left = config->cutRangeLeft();
    const double right = config->cutRangeRight();
    const double top = config->cutRangeTop();
    const double bottom = config->cutRangeBottom();
    // A negative count per unit turns the axis round: the edges swap.
    const double limits[4] = {(c < 0 ? right : left) * c, (c < 0 ? left : right) * c,
                              (f < 0 ? top : bottom) * f, (f < 0 ? bottom : top) * f};
    const char *names[4] = {"I113", "I114", "I213", "I214"};
    for (int i = 0; i < 4; ++i)
        motion->getResponse(QString::fromStdString(formatC("%s=%lf", names[i], limits[i])));
}

void KActionDispatch::printData()
{
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities())
        qInfo().noquote() << QString::fromUtf8(QJsonDocument(entityToJson(entity)).toJson(QJsonDocument::Compact));
}

// The handle takes ownership, so a sender must neither delete the entity nor send it twice.
// Because of the static_cast, the pointer must have been a KEntity pointer when it was turned into
// void. The entity goes straight into the document, without an undo step.
void KActionDispatch::slotAddEntity(void *pEntity)
{
    if (!pEntity)
        return;
    KDocumentManager::instance()->addEntity(KEntityHandle(static_cast<KEntity *>(pEntity)));
    emit KDrawingView::instance()->notifyUpdate();
}

void KActionDispatch::shareEdge()
{
}

int KActionDispatch::exceptionTest()
{
    return 0;
}

// --- selection queries ---

template <typename Rule>
void KActionDispatch::selectBy(Rule rule)
{
    // The index's own handles: a rule only sets bits, and copying 100 000
    // shared handles cost more than the bits.
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    if (!document || document->entityTree().empty())
        return;
    // Read ahead of the walk, since the rules raise the count as they set bits. The view receives
    // it together with the number selected, and that number comes from the same walk: each entity
    // is counted right after its rule has run.
    const quint64 before = KEntity::editCount();
    int selected = 0;
    for (const KTreeValue &value : document->entityTree()) {
        rule(*value.second);
        selected += isEntitySelectable(*value.second) ? 1 : 0;
    }
    KDrawingView *view = KDrawingView::instance();
    view->takeSelectionWalk(document, before, selected);
    emit view->notifyUpdate();
}

void KActionDispatch::select(QPointF p1, QPointF p2)
{
    KDocumentManager::instance()->select(p1, p2);
}

void KActionDispatch::selectAll()
{
    selectBy([](KEntity &e) { e.setFlag(KEntity::Selected, true); });
}

void KActionDispatch::selectInverted()
{
    // Inverts the answer of isEntitySelectable rather than the plain bit. An entity whose bit is
    // set but which does not count as selected therefore has its bit set again, not cleared.
    selectBy([](KEntity &e) { e.setFlag(KEntity::Selected, !isEntitySelectable(e)); });
}

void KActionDispatch::selectClosed()
{
    // Adds to the selection: what does not match keeps its state, as it does for the opened,
    // layer, type and size rules. selectCutted and selectNoCutted write the bit both ways and so
    // replace the selection.
    selectBy([](KEntity &e) {
        if (e.isClosed())
            e.setFlag(KEntity::Selected, true);
    });
}

void KActionDispatch::selectOpened()
{
    selectBy([](KEntity &e) {
        if (!e.isClosed())
            e.setFlag(KEntity::Selected, true);
    });
}

void KActionDispatch::selectLayer(int index)
{
    selectBy([index](KEntity &e) {
        if (e.layer() == index)
            e.setFlag(KEntity::Selected, true);
    });
}

void KActionDispatch::selectType(int type)
{
    selectBy([type](KEntity &e) {
        if (e.type() == type)
            e.setFlag(KEntity::Selected, true);
    });
}

void KActionDispatch::selectCutted()
{
    selectBy([](KEntity &e) { e.setFlag(KEntity::Selected, e.testFlag(KEntity::CutDone)); });
}

void KActionDispatch::selectNoCutted()
{
    selectBy([](KEntity &e) { e.setFlag(KEntity::Selected, !e.testFlag(KEntity::CutDone)); });
}

void KActionDispatch::selectSmallerThan(double value)
{
    qInfo().noquote() << tr("选择小于%1").arg(value, 0, 'f', 6);
    selectBy([value](KEntity &e) {
        if (boxWidth(e) < value && boxHeight(e) < value)
            e.setFlag(KEntity::Selected, true);
    });
}

// Selects what has the type and box size of something already selected. Shape is not compared, so
// two different polylines in boxes of equal size match, while a copy turned by 90 degrees matches
// only when its box is square. The match adds to the selection.
void KActionDispatch::selectSame()
{
    KDocumentManager *manager = KDocumentManager::instance();
    const QList<KEntityHandle> selected = manager->selectedEntities();
    if (selected.isEmpty())
        return;
    const QList<KEntityHandle> entities = manager->allEntities();
    if (entities.isEmpty())
        return;
    struct Template
    {
        int type;
        double width;
        double height;
    };
    // Sizes are copied out first, at most twenty of them, so the work stays at twenty comparisons
    // per entity however much is selected.
    QList<Template> templates;
    for (int i = 0; i < selected.size() && i < SameTemplateLimit; ++i) {
        const KEntity &t = *selected.at(i);
        templates.append({t.type(), boxWidth(t), boxHeight(t)});
    }
    for (const KEntityHandle &entity : entities) {
        const int type = entity->type();
        const double width = boxWidth(*entity);
        const double height = boxHeight(*entity);
        for (const Template &t : templates) {
            if (t.type == type && std::abs(t.width - width) < SameSizeTolerance
                && std::abs(t.height - height) < SameSizeTolerance) {
                entity->setFlag(KEntity::Selected, true);
                break;
            }
        }
    }
    emit KDrawingView::instance()->notifyUpdate();
}

// --- start-up and shutdown ---

void KActionDispatch::init()
{
    loadAllLayerCurse();
    if (m_chcProcess.state() == QProcess::NotRunning)
        m_chcProcess.setProgram(heightControllerProgram());
    // After a first start or a damaged file the current values are written out, so a set-up file
    // exists from then on.
    if (!loadSetup())
        saveSetup();
    // Queued, so the entity is added from this object's event loop even when the signal comes from
    // another thread. Unique, because a second connection after another init would wrap the same
    // raw pointer in two handles, and each would delete it.
    connect(this, &KActionDispatch::notifyAddEntity, this, &KActionDispatch::slotAddEntity,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

// The result speaks for the set-up file alone; a curve file that could not be written shows its
// warning but does not turn it false.
bool KActionDispatch::saveOnExit()
{
    saveAllLayerCurse();
    return saveSetup();
}

// --- split and clean-up commands ---

void KActionDispatch::splitIntersect()
{
    if (!documentStack())
        return;
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    int cuts = 0;
    // A selection without crossings is replaced too: cuts is then 0, yet its polylines still come
    // out as their segments, and the command is pushed either way.
    QList<KEntityHandle> pieces = splitIntersections(selection, KUserSetting::instance()->joinTol(), &cuts);
    qInfo().noquote() << tr("折断交叉图形 ") + QString::number(cuts);
    push(new KModifyEntityCommand(selection, std::move(pieces), QStringLiteral("splitIntersect")));
}

void KActionDispatch::splitPolyline()
{
    if (!documentStack())
        return;
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    push(new KModifyEntityCommand(selection, splitPolylines(selection), QStringLiteral("splitPolyline")));
}

void KActionDispatch::breakupSelected()
{
    if (!documentStack())
        return;
    // Other selected entities stay out of the command and keep their handles. flattenEntities goes
    // down to the leaves, so a group inside a group comes apart in the same step. Without a
    // selected group an empty command is pushed.
    QList<KEntityHandle> groups;
    for (const KEntityHandle &e : KDocumentManager::instance()->selectedEntities()) {
        if (e->type() == KEntity::Group)
            groups.append(e);
    }
    push(new KModifyEntityCommand(groups, flattenEntities(groups), QStringLiteral("breakupSelected")));
}

void KActionDispatch::splineToPolyline()
{
    if (!documentStack())
        return;
    KCleanupStep step = KCleanupStep::splinesToPolylines(KDocumentManager::instance()->selectedEntities(),
                                                         KUserSetting::instance()->splineToPolylineTol());
    push(new KModifyEntityCommand(std::move(step.taken), std::move(step.made), QStringLiteral("splineToPolyline")));
}

void KActionDispatch::dropOverlap()
{
    if (!documentStack())
        return;
    const KUserSetting *user = KUserSetting::instance();
    // The step returns what it took and what it made, and exactly those two lists go into the
    // command. The lists are moved out, so step.count is the one part still read, and it is read
    // before.
    KCleanupStep step = KCleanupStep::overlapsDropped(KDocumentManager::instance()->selectedEntities(),
                                                      user->overlapTol(), user->optimIgnoreLayer());
    if (step.count > 0)
        qInfo().noquote() << tr("删除重复图形 ") + QString::number(step.count);
    push(new KModifyEntityCommand(std::move(step.taken), std::move(step.made), QStringLiteral("dropOverlap")));
}

void KActionDispatch::mergePolyline()
{
    if (!documentStack())
        return;
    const KUserSetting *user = KUserSetting::instance();
    KCleanupStep step = KCleanupStep::polylinesJoined(KDocumentManager::instance()->selectedEntities(),
                                                      user->joinTol(), user->optimIgnoreLayer());
    push(new KModifyEntityCommand(std::move(step.taken), std::move(step.made), QStringLiteral("mergePolyline")));
}

void KActionDispatch::dropTiny()
{
    if (!documentStack())
        return;
    KCleanupStep step =
        KCleanupStep::tinyDropped(KDocumentManager::instance()->selectedEntities(), KUserSetting::instance()->tinyTol());
    qInfo().noquote() << tr("删除微小图形 ") + QString::number(step.count);
    push(new KModifyEntityCommand(std::move(step.taken), std::move(step.made), QStringLiteral("dropTiny")));
}

void KActionDispatch::optPlinesVertsCount(double pointEqualTol, double colinearTol)
{
    if (!documentStack())
        return;
    // Works on the whole drawing in processing order, not on the selection.
    const QList<KEntityHandle> entities = KDocumentManager::instance()->sortedEntities();
    QList<KEntityHandle> thinned;
    thinned.reserve(entities.size());
    for (const KEntityHandle &e : entities) {
        // A null result means there is nothing to replace, and the original handle goes into the
        // new list instead. Both lists thus keep equal length and order, one entry for each
        // entity.
        const KEntityHandle simpler =
            e->type() == KEntity::Polyline ? simplifyPolyline(e, pointEqualTol, colinearTol) : KEntityHandle();
        thinned.append(simpler ? simpler : e);
    }
    push(new KModifyEntityCommand(entities, std::move(thinned), QStringLiteral("optPlinesVertsCount")));
}

void KActionDispatch::autoOptim(bool autoFitCenter)
{
    // The joined polylines start unselected: the operator sees the whole result selected.
    if (runAutoCleanups(autoFitCenter))
        selectAll();
}

// Each step works on the selection, and new pieces start unselected, so everything is selected
// again before each one. The order matters: splines become polylines first so that the later
// passes can work on their segments, repeats go before joining so that they are not chained in,
// and tiny pieces go last so that short parts of an outline are joined before they could be
// dropped. Returns whether anything ran, centring included.
bool KActionDispatch::runAutoCleanups(bool autoFitCenter)
{
    const KUserSetting *settings = KUserSetting::instance();
    const std::pair<bool, void (KActionDispatch::*)()> steps[] = {
        {settings->autoSplineToPolyline(), &KActionDispatch::splineToPolyline},
        {settings->autoDropOverlap(), &KActionDispatch::dropOverlap},
        {settings->autoJoin(), &KActionDispatch::mergePolyline},
        {settings->autoDropTiny(), &KActionDispatch::dropTiny},
    };
    bool ran = false;
    for (const auto &step : steps) {
        if (!step.first)
            continue;
        selectAll();
        (this->*step.second)();
        ran = true;
    }
    if (autoFitCenter) {
        selectAll();
        const QRectF box = getSelectedBox();
        const KDeviceConfig *config = KDeviceConfig::instance();
        // Moves the centre of the box onto the centre of the cutting range. With a range from 0 to
        // 3000 and a box starting at 100 and 400 wide, dx is 1500 - 300 = 1200. translateAll
        // empties the undo stack, so after centring the clean-ups before it cannot be undone.
        const double dx = (config->cutRangeLeft() + config->cutRangeRight()) / 2 - (box.x() + box.width() / 2);
        const double dy = (config->cutRangeTop() + config->cutRangeBottom()) / 2 - (box.y() + box.height() / 2);
        translateAll(QPointF(dx, dy));
        ran = true;
    }
    return ran;
}

// --- sorted copies ---

QList<KEntityHandle> KActionDispatch::sortedNearest(const QList<KEntityHandle> &entities)
{
    // This and the functions after it just hand back a sorted list. The sort slots further down go
    // through sortSelection, which also renumbers the entities and makes the change undoable.
    return KEntitySorter::sorted(entities, KEntitySorter::Nearest);
}

QList<KEntityHandle> KActionDispatch::sortedLeftToRight(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::LeftToRight);
}

QList<KEntityHandle> KActionDispatch::sortedRightToLeft(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::RightToLeft);
}

QList<KEntityHandle> KActionDispatch::sortedTopToBottom(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::TopToBottom);
}

QList<KEntityHandle> KActionDispatch::sortedBottomToTop(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::BottomToTop);
}

QList<KEntityHandle> KActionDispatch::sortedInToOut(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::InToOut);
}

QList<KEntityHandle> KActionDispatch::sortedOutToIn(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::OutToIn);
}

QList<KEntityHandle> KActionDispatch::sortedSmallToBig(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::SmallToBig);
}

QList<KEntityHandle> KActionDispatch::sortedBigToSmall(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::BigToSmall);
}

// --- transforms ---

namespace {

bool isFinite(double v)
{
    return std::isfinite(v);
}

// One NaN or infinite argument would spread into every entity of a transform, and geometry that is
// not finite fits in no index. The commands therefore test their arguments before they build
// anything.
bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Copies of an array are refused beyond this: the list and the index would
// take more memory than a drawing should.
constexpr qint64 ArrayEntityLimit = 1000000;

} // namespace

// The common path of commands that replace the selection one for one. make is called once per
// selected entity, in order, and returns either a new entity or the same handle when nothing has
// to change. It must not alter the entity it is given, because undo puts that very handle back.
// With nothing selected, PushNothing returns quietly while the other rule still pushes a command
// with two empty lists.
template <typename Make>
void KActionDispatch::transformSelection(const QString &text, EmptyRule empty, Make make)
{
    if (!documentStack())
        return;
    const QList<KEntityHandle> oldList = KDocumentManager::instance()->selectedEntities();
    if (oldList.isEmpty() && empty == PushNothing)
        return;
    QList<KEntityHandle> newList;
    newList.reserve(oldList.size());
    for (const KEntityHandle &entity : oldList)
        newList.append(make(entity));
    push(new KModifyEntityCommand(oldList, newList, text));
}

// The box spans the whole selection and is measured before anything moves, so each entity is
// aligned to the same edge. offset gets that box and one entity and returns how far to move it:
// with the box's left edge at 10 and an entity starting at 25, alignToLeft returns -15. Capturing
// by reference is enough, since make runs before transformSelection returns.
template <typename Offset>
void KActionDispatch::alignSelection(const QString &text, Offset offset)
{
    const QRectF box = entitiesBoundingRect(KDocumentManager::instance()->selectedEntities());
    transformSelection(text, PushNothing, [&box, &offset](const KEntityHandle &e) {
        const QPointF d = offset(box, *e);
        return e->translated(d.x(), d.y());
    });
}

void KActionDispatch::eraseSelected()
{
    const QList<KEntityHandle> selected = KDocumentManager::instance()->selectedEntities();
    if (!documentStack() || selected.isEmpty())
        return;
    emit KDrawingView::instance()->notifyDrawInfo(tr("删除"));
    push(new KModifyEntityCommand(selected, {}, tr("删除")));
}

void KActionDispatch::setLayerIndex(int value)
{
    // The mask cuts value down to the layer bits. The copies come out unselected, unlike those of
    // the attribute commands, which do not touch that flag.
    transformSelection(QStringLiteral("setLayerIndex"), PushNothing, [value](const KEntityHandle &e) {
        KEntityHandle copy = e->clone();
        copy->setFlag(KEntity::Selected, false);
        copy->setLayer(value & KEntity::LayerMask);
        return copy;
    });
}

void KActionDispatch::regularArray(int cols, int rows, double colSpan, double rowSpan, int spanType, int colDir,
                                   int rowDir)
{
    KDocumentManager *manager = KDocumentManager::instance();
    if (!documentStack() || !isFinite(colSpan) || !isFinite(rowSpan))
        return;
    if (cols < 1 || rows < 1) {
        qInfo().noquote() << tr("阵列参数有误");
        return;
    }
    const qint64 selected = manager->selectedEntities().size();
    if (selected == 0)
        return;
    if (selected * cols * rows > ArrayEntityLimit) {
        qInfo().noquote() << tr("阵列参数有误");
        return;
    }
    const QList<KEntityHandle> oldList = manager->sortedSelectedEntities();
    // With spanType 0 the spans are gaps between the copies, so the box size is added: a box 50
    // wide and a gap of 10 give a step of 60. Otherwise they are the steps themselves.
    if (spanType == 0) {
        const QRectF box = entitiesBoundingRect(oldList);
        colSpan += box.width();
        rowSpan += box.height();
    }
    // Columns grow towards larger x unless colDir is 0, rows towards larger y unless rowDir is 1.
    const double sx = colDir != 0 ? colSpan : -colSpan;
    const double sy = rowDir == 1 ? -rowSpan : rowSpan;
    QList<KEntityHandle> newList;
    newList.reserve(int(oldList.size() * cols * rows));
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < cols; ++k) {
            // Odd rows run backwards, so that the list goes from one copy to its neighbour: with
            // three columns row 0 gives 0, 1, 2 and row 1 gives 2, 1, 0. The copy at row 0, column
            // 0 is not moved and takes the place of the original.
            const int j = i % 2 == 0 ? k : cols - 1 - k;
            for (const KEntityHandle &e : oldList)
                newList.append(e->translated(j * sx, i * sy));
        }
    }
    push(new KModifyEntityCommand(oldList, newList, tr("矩形阵列")));
}

void KActionDispatch::scaleSelected(QPointF ref, double sx, double sy)
{
    if (!documentStack() || KDocumentManager::instance()->selectedEntities().isEmpty())
        return;
    // A factor near zero stands for "not given" and takes the other one, so (2, 0) scales by 2
    // both ways; with both near zero nothing happens. NaN passes these comparisons, so the finite
    // test has to follow them.
    if (std::abs(sx) < 1e-6 && std::abs(sy) < 1e-6)
        return;
    if (std::abs(sx) < 1e-6)
        sx = sy;
    if (std::abs(sy) < 1e-6)
        sy = sx;
    if (!isFinite(ref) || !isFinite(sx) || !isFinite(sy))
        return;
    transformSelection(QStringLiteral("缩放"), PushNothing,
                       [&](const KEntityHandle &e) { return e->scaled(ref, sx, sy); });
}

void KActionDispatch::mirrorSelected(QPointF ref, int type)
{
    if (!isFinite(ref))
        return;
    // Type 0 scales by (-1, 1) and mirrors left to right about the vertical line through ref. Any
    // other type gives (1, -1) and mirrors top to bottom.
    const double sx = type == 0 ? -1 : 1;
    transformSelection(QStringLiteral("镜像"), PushNothing,
                       [&](const KEntityHandle &e) { return e->scaled(ref, sx, -sx); });
}

void KActionDispatch::tanslateSelected(double dx, double dy)
{
    if (!isFinite(dx) || !isFinite(dy))
        return;
    transformSelection(QStringLiteral("平移"), PushNothing,
                       [&](const KEntityHandle &e) { return e->translated(dx, dy); });
}

void KActionDispatch::rotateSelected(QPointF ref, double angle)
{
    if (!isFinite(ref) || !isFinite(angle))
        return;
    transformSelection(QStringLiteral("旋转"), PushNothing,
                       [&](const KEntityHandle &e) { return e->rotated(ref, angle); });
}

void KActionDispatch::shearSelected(QPointF ref, double ax, double ay)
{
    if (!isFinite(ref) || !isFinite(ax) || !isFinite(ay))
        return;
    transformSelection(QStringLiteral("倾斜"), PushNothing,
                       [&](const KEntityHandle &e) { return e->sheared(ref, ax, ay); });
}

void KActionDispatch::reverseSelected()
{
    transformSelection(QStringLiteral("reverse"), PushEmpty, [](const KEntityHandle &e) { return e->reversed(); });
}

void KActionDispatch::cwSelected()
{
    // An entity that already runs clockwise goes into the new list as the same handle, so the
    // command may hold one handle on both sides. ccwSelected does the same the other way round.
    transformSelection(QStringLiteral("cw"), PushEmpty,
                       [](const KEntityHandle &e) { return e->isClockwise() ? e : e->reversed(); });
}

void KActionDispatch::ccwSelected()
{
    transformSelection(QStringLiteral("ccw"), PushEmpty,
                       [](const KEntityHandle &e) { return e->isClockwise() ? e->reversed() : e; });
}

void KActionDispatch::nagativeSelected()
{
    // Sets by hand the bit that identityNegative works out from the nesting of the contours.
    // positiveSelected clears it again.
    transformSelection(QStringLiteral("nagative"), PushEmpty, [](const KEntityHandle &e) {
        KEntityHandle copy = e->clone();
        copy->setFlag(KEntity::Negative, true);
        return copy;
    });
}

void KActionDispatch::positiveSelected()
{
    transformSelection(QStringLiteral("positive"), PushEmpty, [](const KEntityHandle &e) {
        KEntityHandle copy = e->clone();
        copy->setFlag(KEntity::Negative, false);
        return copy;
    });
}

void KActionDispatch::translateAll(QPointF offset)
{
    KDocumentManager *manager = KDocumentManager::instance();
    QUndoStack *stack = documentStack();
    if (!stack || !isFinite(offset))
        return;
    // The steps on the stack hold entities at their old places, and undoing one after the move
    // would mix both positions. The move itself has no undo step either.
    stack->clear();
    QList<KEntityHandle> moved = manager->allEntities();
    for (KEntityHandle &e : moved)
        e = e->translated(offset.x(), offset.y());
    // The moved list is built before this, because the document's own entities are gone
    // afterwards. A stack was found above, so there is a current document to add to.
    manager->clearEntities();
    // Into the emptied index in one packing, not 100 000 insertions.
    manager->currentDocument()->addEntities(moved);
    // Nothing on the emptied stack tells of the move.
    noteDrawingChanged();
    emit KDrawingView::instance()->notifyUpdate();
}

void KActionDispatch::alignToLeft()
{
    alignSelection(QStringLiteral("alignToLeft"),
                   [](const QRectF &box, const KEntity &e) { return QPointF(box.left() - e.minX(), 0); });
}

void KActionDispatch::alignToRight()
{
    alignSelection(QStringLiteral("alignToRight"),
                   [](const QRectF &box, const KEntity &e) { return QPointF(box.right() - e.maxX(), 0); });
}

void KActionDispatch::alignToTop()
{
    // World y grows upwards: the top edge is the box's largest y.
    alignSelection(QStringLiteral("alignToTop"),
                   [](const QRectF &box, const KEntity &e) { return QPointF(0, box.bottom() - e.maxY()); });
}

void KActionDispatch::alignToBottom()
{
    alignSelection(QStringLiteral("alignToBottom"),
                   [](const QRectF &box, const KEntity &e) { return QPointF(0, box.top() - e.minY()); });
}

void KActionDispatch::alignToVertical()
{
    alignSelection(QStringLiteral("alignToVertical"), [](const QRectF &box, const KEntity &e) {
        return QPointF(box.center().x() - (e.minX() + e.maxX()) / 2, 0);
    });
}

void KActionDispatch::alignToHorizontal()
{
    alignSelection(QStringLiteral("alignToHorizontal"), [](const QRectF &box, const KEntity &e) {
        return QPointF(0, box.center().y() - (e.minY() + e.maxY()) / 2);
    });
}

void KActionDispatch::identityNegative()
{
    if (!documentStack())
        return;
    // Open contours and points have no inside, so they stay out of the command and keep their
    // flag. The new list comes back ordered by nesting depth, the outermost contours first, not in
    // the order of the old one.
    QList<KEntityHandle> closed;
    for (const KEntityHandle &e : KDocumentManager::instance()->selectedEntities()) {
        if (e->isClosed() && e->type() != KEntity::Point)
            closed.append(e);
    }
    push(new KModifyEntityCommand(closed, innerOuterClassified(closed), QStringLiteral("identityNegative")));
}

void KActionDispatch::translateSelected()
{
    const KDrawingView *view = KDrawingView::instance();
    const double dx = view->dragX();
    const double dy = view->dragY();
    if (!isFinite(dx) || !isFinite(dy))
        return;
    transformSelection(QStringLiteral("translateSelected"), PushEmpty,
                       [&](const KEntityHandle &e) { return e->translated(dx, dy); });
}

void KActionDispatch::sortNearest()
{
    sortSelection(KEntitySorter::Nearest);
}

void KActionDispatch::sortLeftToRight()
{
    sortSelection(KEntitySorter::LeftToRight);
}

void KActionDispatch::sortRightToLeft()
{
    sortSelection(KEntitySorter::RightToLeft);
}

void KActionDispatch::sortTopToBottom()
{
    sortSelection(KEntitySorter::TopToBottom);
}

void KActionDispatch::sortBottomToTop()
{
    sortSelection(KEntitySorter::BottomToTop);
}

void KActionDispatch::sortInToOut()
{
    sortSelection(KEntitySorter::InToOut);
}

void KActionDispatch::sortOutToIn()
{
    sortSelection(KEntitySorter::OutToIn);
}

void KActionDispatch::sortSmallToBig()
{
    sortSelection(KEntitySorter::SmallToBig);
}

void KActionDispatch::sortBigToSmall()
{
    sortSelection(KEntitySorter::BigToSmall);
}

void KActionDispatch::sortSelection(int order)
{
    KDocumentManager *manager = KDocumentManager::instance();
    if (!manager->currentDocument())
        return;
    const QList<KEntityHandle> selection = manager->sortedSelectedEntities();
    if (selection.isEmpty())
        return;
    // The numbers undo brings back: those of the whole document, which later
    // listings renumber 1..n, and those of the selected groups' members, which
    // the new groups share and the nesting step writes on.
    QList<KEntityHandle> touched = manager->allEntities();
    for (const KEntityHandle &e : selection) {
        if (e->type() == KEntity::Group)
            touched += static_cast<const KEntityGroup *>(e.data())->members();
    }
    KOrderNumbersCommand::Numbers previous = KOrderNumbersCommand::numbersOf(touched);

    // previous must be complete before this line: sorting and the loop below both write order
    // numbers, and numbers read afterwards could not be brought back by undo.
    const QList<KEntityHandle> sorted = KEntitySorter::sorted(selection, KEntitySorter::Order(order));
    // The sorted entities are numbered behind everything else, in their new order. With ten
    // entities in the drawing, three sorted ones get 11, 12 and 13, so the seven others keep their
    // places ahead of them.
    const int first = manager->topLevelCount() + 1;
    for (int i = 0; i < sorted.size(); ++i)
        sorted[i]->setOrder(first + i);

    auto *command = new KModifyEntityCommand(selection, sorted, tr("编辑"));
    // Created with command as its parent, so it belongs to the same undo step and is deleted with
    // it; it needs no push of its own.
    new KOrderNumbersCommand(std::move(previous), KOrderNumbersCommand::numbersOf(touched + sorted), command);
    push(command);
}

// --- cut attributes ---

template <typename Setter>
void KActionDispatch::setAttributeOnSelection(const QString &text, Setter setter)
{
    // The setter runs on the leaves of a clone, so a group is replaced as a whole while each
    // contour in it gets the attribute. The lead, micro joint, compensation, ring cut and over cut
    // commands differ in the setter alone.
    transformSelection(text, PushEmpty, [&setter](const KEntityHandle &e) {
        KEntityHandle copy = e->clone();
        for (const KEntityHandle &leaf : flattenEntity(copy))
            setter(*leaf);
        return copy;
    });
}

void KActionDispatch::leadSelected(bool addOrClear)
{
    setAttributeOnSelection(QStringLiteral("lead"), [addOrClear](KEntity &e) { e.setLeads(addOrClear); });
}

void KActionDispatch::microJointSelected(bool addOrClear)
{
    setAttributeOnSelection(QStringLiteral("microJoint"), [addOrClear](KEntity &e) { e.setMicroJoints(addOrClear); });
}

void KActionDispatch::compensateSelected(bool addOrClear)
{
    setAttributeOnSelection(QStringLiteral("compensate"),
                            [addOrClear](KEntity &e) { e.setCompensation(addOrClear); });
}

void KActionDispatch::ringCutSelected(bool addOrClear)
{
    setAttributeOnSelection(QStringLiteral("ringCut"), [addOrClear](KEntity &e) { e.setRingCut(addOrClear); });
}

void KActionDispatch::overCutSelected(bool isGap, bool isAdd)
{
    setAttributeOnSelection(QStringLiteral("gap"), [isGap, isAdd](KEntity &e) { e.setOverCut(isGap, isAdd); });
}

void KActionDispatch::setMarker(bool value)
{
    transformSelection(QStringLiteral("setMarker"), PushEmpty, [value](const KEntityHandle &e) {
        KEntityHandle copy = e->clone();
        copy->setFlag(KEntity::Marker, value);
        return copy;
    });
}

void KActionDispatch::startPointCloseTo(QPointF p)
{
    if (!documentStack() || !isFinite(p))
        return;
    // Closed polylines are the only kind taken; other selected entities stay out of both lists and
    // are not replaced. The command is pushed even when no closed polyline was found.
    QList<KEntityHandle> oldList, newList;
    for (const KEntityHandle &e : KDocumentManager::instance()->selectedEntities()) {
        if (e->type() == KEntity::Polyline && e->isClosed()) {
            oldList.append(e);
            newList.append(e->startPointCloseTo(p));
        }
    }
    push(new KModifyEntityCommand(oldList, newList, QStringLiteral("startPointCloseTo")));
}

void KActionDispatch::editPickedCorner(const QPointF &point, CornerEdit edit, const QString &text)
{
    if (!documentStack())
        return;
    const KVertexPick pick = KVertexPick::at(point);
    if (!pick.isValid())
        return;
    // edit receives this second handle and works through it, while pick.polyline keeps the entity
    // that undo returns to. When edit reports false, nothing is pushed.
    KEntityHandle edited = pick.polyline;
    if (edit(edited, pick.index))
        push(new KModifyEntityCommand({pick.polyline}, {edited}, text));
}

void KActionDispatch::setReleaseAngle(QPointF point)
{
    editPickedCorner(point, &KEntity::setReleaseAngle, QStringLiteral("setReleaseAngle"));
}

void KActionDispatch::setReverseAngle(QPointF point)
{
    editPickedCorner(point, &KEntity::setReverseAngle, QStringLiteral("setReverseAngle"));
}

// --- in-place cut attributes ---

namespace {

// The pick radius of contours: 5 pixels of the canvas.
double contourPickTolerance()
{
    // Divided by the view's factor, the pixels become drawing units: at a factor of 2 the reach is
    // 2.5 units. Zooming in thus makes the pick finer in the drawing while it stays the same on
    // the screen.
    return 5 / KDrawingView::instance()->factor();
}

} // namespace

// Reads pts[0] and pts[2]. With a lead, pts[0] is where the lead starts and pts[2] the place on
// the contour; without one pts[0] is the place itself. The picked entity is changed in place, so
// there is no undo step. Every false return comes before the first change.
bool KActionDispatch::setStartPoint(QList<QPointF> pts, bool isLead)
{
    if (pts.size() < 3 || !KDocumentManager::instance()->currentDocument())
        return false;
    if (!isLead)
        pts[2] = pts[0];
    // Two equal points give no lead even when isLead is true, since a lead of length zero has no
    // direction.
    const bool withLead = pts[0] != pts[2];
    const QPointF q = withLead ? pts[2] : pts[0];
    if (!isFinite(pts[0]) || !isFinite(q))
        return false;
    const KContourPick pick = KContourPick::at(q, contourPickTolerance());
    if (!pick.isValid() || !pick.entity->isClosed())
        return false;
    const KPathPosition position = pathPositionAt(*pick.outline, pick.nearest);
    if (!position.found)
        return false;
    KEntity &entity = *pick.entity;
    entity.setStartPosition(position.fraction);
    if (withLead) {
        // Length and direction of the lead, seen from the contour point outwards to where the lead
        // starts.
        const double l = std::hypot(pts[0].x() - q.x(), pts[0].y() - q.y());
        const double d = std::atan2(pts[0].y() - q.y(), pts[0].x() - q.x());
        const double t = position.tangent();
        // The angle is measured to the lead's side of the contour, which flips
        // when exactly one of direction and inner cut does.
        const bool flipped = entity.isClockwise() != entity.testFlag(KEntity::Negative);
        // With a tangent of 0 and a lead at d = pi/2, the plain case gives 3 pi/2 and the flipped
        // one pi/2. A clockwise contour without the inner cut bit is flipped; a clockwise one with
        // it is not.
        const double a = flipped ? (t - d) + M_PI : (d - t) + M_PI;
        entity.setLeadIn({{QStringLiteral("l"), l},
                          {QStringLiteral("a"), a},
                          {QStringLiteral("t"), 1},
                          {QStringLiteral("n"), false}});
    }
    noteDrawingChanged();
    emit KDrawingView::instance()->notifyUpdate();
    return true;
}

void KActionDispatch::manualMicojoint(QPointF pt)
{
    if (!KDocumentManager::instance()->currentDocument())
        return;
    // The pick works as in setStartPoint, but open contours are accepted too. The joint is kept as
    // a fraction of the outline, not as a point, and is added in place without an undo step.
    const KContourPick pick = KContourPick::at(pt, contourPickTolerance());
    if (!pick.isValid())
        return;
    const KPathPosition position = pathPositionAt(*pick.outline, pick.nearest);
    if (!position.found)
        return;
    pick.entity->addManualMicroJoint(position.fraction, KUserSetting::instance()->manaulMicroJointLength());
    noteDrawingChanged();
    emit KDrawingView::instance()->notifyUpdate();
}

void KActionDispatch::setCutedBefore(int order)
{
    KDocumentManager *manager = KDocumentManager::instance();
    if (!manager->currentDocument())
        return;
    // Order counts leaves in processing order, so each member of a group counts for itself. An
    // order of 3 marks leaves 0, 1 and 2 and clears the rest; 0 clears every mark, and a number
    // beyond the end marks them all.
    const QList<KEntityHandle> leaves = flattenEntities(manager->sortedEntities());
    for (int i = 0; i < leaves.size(); ++i)
        leaves.at(i)->setFlag(KEntity::CutDone, i < order);
    emit KDrawingView::instance()->notifyUpdate();
}

void KActionDispatch::checkLeadwire()
{
    KLeadwireCheck::run(*this);
}

void KActionDispatch::buildCompensateCutPathTree()
{
    KDocumentManager::instance()->buildCompensateCutPathTree();
}

// --- drawing and grouping ---

void KActionDispatch::drawEntity(QList<QPointF> pts)
{
    const QString operation = currentOperation();
    KDrawingView *view = KDrawingView::instance();
    // The main view keeps collecting until the polyline has a segment.
    if (operation == QLatin1String("drawPolyline") && pts.size() <= 4) {
        emit view->notifyUpdate();
        return;
    }
    KDocumentManager *manager = KDocumentManager::instance();
    // A null entity, from an unknown operation or too few points, pushes nothing, but the
    // operation still ends and returns to select.
    if (const KEntityHandle entity = drawnEntity(operation, pts)) {
        entity->setFlag(KEntity::Selected, true);
        // The new entity goes on the first visible layer from 1 to 16; layer 0 is not considered.
        // If none of them is visible it keeps the layer it was built with. Its order number puts
        // it behind everything already drawn.
        const QList<bool> visible = layerVisible();
        for (int i = 1; i <= 16 && i < visible.size(); ++i) {
            if (visible.at(i)) {
                entity->setLayer(i);
                break;
            }
        }
        entity->setOrder(manager->topLevelCount() + 1);
        push(new KModifyEntityCommand({}, {entity}, operation));
    }
    setCurrentOperation(selectOperation());
    emit view->notifyDrawInfo(tr("完成"));
}

void KActionDispatch::groupSelected()
{
    if (!documentStack())
        return;
    // Taken in processing order, so the members of the group keep it. Groups in the selection are
    // dissolved into their leaves, so the result is one group without groups inside. At least two
    // entities are needed, which also keeps a lone group from being wrapped again.
    const QList<KEntityHandle> selection = KDocumentManager::instance()->sortedSelectedEntities();
    if (selection.size() < 2)
        return;
    const QList<KEntityHandle> leaves = flattenEntities(selection);
    if (leaves.isEmpty())
        return;
    push(new KModifyEntityCommand(selection, {KEntityHandle(new KEntityGroup(leaves))},
                                  QStringLiteral("groupSelected")));
}

void KActionDispatch::convert2PointSelected()
{
    if (!documentStack())
        return;
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    if (selection.isEmpty())
        return;
    QList<KEntityHandle> points;
    points.reserve(selection.size());
    for (const KEntityHandle &e : selection) {
        // The point stands in the middle of the entity's box, which need not lie on the outline: a
        // circle is replaced by its centre. The attributes of the old entity are carried over.
        const KEntityHandle point(new KEntityPoint((e->minX() + e->maxX()) / 2, (e->minY() + e->maxY()) / 2));
        e->copyAttributesTo(point);
        points.append(point);
    }
    push(new KModifyEntityCommand(selection, points, QStringLiteral("convert2Point")));
}

// --- manual order ---

namespace {

// Half the side of the square that gathers candidates from the index; it limits the search and
// decides nothing. Whether a candidate counts is up to OrderPickDistance, in drawing units, so
// this reach does not change with the zoom.
constexpr double OrderPickBox = 100;
constexpr double OrderPickDistance = 0.1;

// The top-level entity whose outline comes nearest to pt within the pick box
// (the first of equal distances), or null when none lies within reach.
KEntityHandle entityForOrderPick(const QPointF &pt)
{
    KDocumentManager *manager = KDocumentManager::instance();
    if (!manager->currentDocument() || !isFinite(pt))
        return {};
    const KTreeBox box = treeBox(pt.x() - OrderPickBox, pt.y() - OrderPickBox, pt.x() + OrderPickBox,
                                 pt.y() + OrderPickBox);
    KEntityHandle best;
    double bestDistance = 0;
    for (const KTreeValue &hit : manager->entitiesInRect(box)) {
        const QPointF n = hit.second->nearestPoint(pt);
        const double d = std::hypot(n.x() - pt.x(), n.y() - pt.y());
        if (!best || d < bestDistance) {
            best = hit.second;
            bestDistance = d;
        }
    }
    if (!best || !(bestDistance < OrderPickDistance))
        return {};
    return best;
}

QString filledText(const QString &format, int a)
{
    // asprintf takes its arguments as the format asks for them, so a translated text must keep the
    // same number of %d as the original: one here, two in the overload below.
    return QString::asprintf(format.toUtf8().constData(), a);
}

QString filledText(const QString &format, int a, int b)
{
    return QString::asprintf(format.toUtf8().constData(), a, b);
}

} // namespace

void KActionDispatch::manualSetEntityOrder(QPointF pt)
{
    const KEntityHandle picked = entityForOrderPick(pt);
    if (!picked)
        return;
    KUserSetting *user = KUserSetting::instance();
    KDrawingView *view = KDrawingView::instance();
    QList<KEntityHandle> entities = KDocumentManager::instance()->sortedEntities();
    const int b = user->manualOrderIndex();
    // The place is looked up in the sorted list, since that is the list renumbered below. A number
    // outside 1 to n, left over from a larger drawing for instance, is set back to 1 and nothing
    // is moved.
    const int from = entities.indexOf(picked);
    if (b < 1 || b > entities.size() || from < 0) {
        emit view->notifyDrawInfo(tr("序号设置异常"));
        user->setManualOrderIndex(1);
        return;
    }
    // Moving the entity in the processing order shifts those between by one.
    entities.move(from, b - 1);
    // With A, B, C, D and the number 2, picking D gives A, D, B, C numbered 1 to 4. The numbers
    // are written in place, so the document must be told of the change.
    for (int i = 0; i < entities.size(); ++i)
        entities.at(i)->setOrder(i + 1);
    noteDrawingChanged();
    if (b + 1 <= entities.size()) {
        picked->setFlag(KEntity::ManualOrderPending, false);
        user->setManualOrderIndex(b + 1);
        emit view->notifyDrawInfo(filledText(tr("设置该图形序号为%d，下一个图形序号为%d"), b, b + 1));
    } else {
        // The last number ends the mode. reset emits a message of its own, so it has to come
        // before the closing one, which would otherwise be replaced at once.
        user->setManualOrderIndex(1);
        reset();
        emit view->notifyDrawInfo(filledText(tr("设置该图形序号为%d，序号全部设置完毕 "), b));
    }
    emit view->notifyUpdate();
}

// Despite the name, true starts manual ordering: number 1 comes next, jump lines and numbers are
// shown and every entity is marked pending. False just removes those marks and leaves operation
// and view as they are. The selection is cleared in both cases.
void KActionDispatch::setAllEntityUnManualSort(bool isManualSorts)
{
    KDrawingView *view = KDrawingView::instance();
    if (isManualSorts) {
        emit view->notifyDrawInfo(tr("手动设置序号：第一个序号为1"));
        KUserSetting::instance()->setManualOrderIndex(1);
        view->setJumplineVisible(true);
        view->setOrderVisible(true);
        setCurrentOperation(QStringLiteral("setEntityOrder"));
    }
    for (const KEntityHandle &e : KDocumentManager::instance()->sortedEntities()) {
        e->setFlag(KEntity::Selected, false);
        e->setFlag(KEntity::ManualOrderPending, isManualSorts);
    }
    emit view->notifyUpdate();
}

// --- docking and relative zero ---

namespace {

// The reference points of a box with y upwards: 1 to 3 along the top edge,
// 4 to 6 through the middle, 7 to 9 along the bottom, each left to right.
QPointF dockingReference(const QRectF &box, int type)
{
    if (type < 1 || type > 9)
        return QPointF(0, 0);
    // Type 6 gives row 1 and column 2, the middle of the right edge: (40, 10) for a box from (0,
    // 0) to (40, 20). Row 0 takes the full height because y grows upwards.
    const int row = (type - 1) / 3;
    const int column = (type - 1) % 3;
    return QPointF(box.x() + box.width() * column / 2, box.y() + box.height() * (2 - row) / 2);
}

} // namespace

void KActionDispatch::setRelativeZero(QPointF p)
{
    KUserSetting *user = KUserSetting::instance();
    // The drawing moves with its zero, by new minus old, so the old zero must be read before it is
    // overwritten. From (10, 0) to (25, 5) everything moves by (15, 5). Like every translateAll
    // this empties the undo stack.
    translateAll(p - user->currentRelativeZero());
    user->setCurrentRelativeZero(p);
    // Index 0 is not stored in the lists. For the others a coordinate is written only when it
    // differs, and the set-up is saved at once, so the zero outlasts the session.
    const int cs = user->csType();
    if (cs > 0 && cs < user->relativeZerosX().size() && cs < user->relativeZerosY().size()) {
        if (user->relativeZerosXGetAt(cs) != p.x())
            user->relativeZerosXSetAt(cs, p.x());
        if (user->relativeZerosYGetAt(cs) != p.y())
            user->relativeZerosYSetAt(cs, p.y());
        saveSetup();
    }
    emit KDrawingView::instance()->notifyUpdate();
}

void KActionDispatch::setRelativeDocked(int type)
{
    KUserSetting *user = KUserSetting::instance();
    const QRectF box = entitiesBoundingRect(KDocumentManager::instance()->allEntities());
    // Two moves: the first puts the box's reference point on the present zero, the second, in
    // setRelativeZero, carries zero and drawing together to the machine's current position. The
    // reference point therefore ends up where the machine stands.
    translateAll(user->currentRelativeZero() - dockingReference(box, type));
    const KMotionManager *motion = KMotionManager::instance();
    setRelativeZero(QPointF(motion->currentX(), motion->currentY()));
    user->setDockedType(type);
}

void KActionDispatch::setAbsoluteDocked(QPointF p)
{
    KUserSetting *user = KUserSetting::instance();
    // p is a point of the drawing, and the move brings it onto the zero, which itself stays where
    // it is.
    translateAll(user->currentRelativeZero() - p);
    user->setDockedType(1);
}

// --- edge finding ---

namespace {

constexpr double ConstructionHalfLength = 2000;

double radians(double degrees)
{
    return degrees * M_PI / 180;
}

// The ends of a line through from along from -> towards, ConstructionHalfLength
// each way; a zero-length direction leaves both on from.
QPair<QPointF, QPointF> constructionLine(const QPointF &from, const QPointF &towards)
{
    QLineF line(from, towards);
    // setLength keeps a zero-length line as it is; unitVector would divide by 0.
    line.setLength(ConstructionHalfLength);
    // The first end mirrored at from, so the line is 4000 long with from in its middle: from (0,
    // 0) towards (1, 0) the ends are (2000, 0) and (-2000, 0).
    return {line.p2(), from - (line.p2() - from)};
}

} // namespace

void KActionDispatch::TwoPointFindEdge()
{
    KUserSetting *user = KUserSetting::instance();
    // QLineF::angle counts counter-clockwise with y pointing down, so in a drawing with y upwards
    // its sign is turned. For points (0, 0) and (10, 10) it returns 315, and -315 degrees is the
    // same direction as 45. The result is not brought back into one turn. Types 2 and 3 measure
    // from the y axis: an edge running straight towards smaller y has angle 90 and gives 0.
    double a = QLineF(user->findEdgeAxisX_pt1(), user->findEdgeAxisX_pt2()).angle();
    const int type = user->manualFindEdgeType();
    a = (type == 2 || type == 3) ? 90 - a : -a;
    user->setPlaceAngle(radians(a));
}

void KActionDispatch::getFindEdgeAxisXForDraw(QPointF x_pt1, QPointF x_pt2)
{
    const QPair<QPointF, QPointF> ends = constructionLine(x_pt1, x_pt2);
    setDrawFindEdgeAxisX_pt1(ends.first);
    setDrawFindEdgeAxisX_pt2(ends.second);
}

void KActionDispatch::getFindEdgeAxisYForDraw(QPointF x_pt1, QPointF x_pt2, QPointF y_pt)
{
    const QLineF edge(x_pt1, x_pt2);
    // The normal starts at the edge's first point, so it is shifted until it passes through y_pt.
    // Where it meets the edge is the origin: for an edge from (0, 0) to (10, 0) and y_pt (4, 3)
    // that is (4, 0).
    QLineF normal = edge.normalVector();
    normal.translate(y_pt - normal.p1());
    QPointF origin(0, 0);
    // A crossing beyond the ends of either line counts as well, since the edge stands for an
    // endless axis. No intersection is left for an edge without direction, and the origin is then
    // (0, 0).
    if (edge.intersects(normal, &origin) == QLineF::NoIntersection)
        origin = QPointF(0, 0);
    setDrawFindEdgeOrginPt(origin);
    const QPair<QPointF, QPointF> ends = constructionLine(y_pt, origin);
    setDrawFindEdgeAxisY_pt1(ends.first);
    setDrawFindEdgeAxisY_pt2(ends.second);
}

void KActionDispatch::getSpaceAngleForDraw(QPointF x_pt1, QPointF o_pt)
{
    // Negated because QLineF::angle assumes y pointing down, as in TwoPointFindEdge.
    setDrawFindEdgeSpaceAngle(-radians(QLineF(o_pt, x_pt1).angle()));
}

void KActionDispatch::getSpaceAngleAndOrgin()
{
    KUserSetting *user = KUserSetting::instance();
    const QPointF y = user->findEdgeAxisY_pt1();
    // Takes the foot of the perpendicular from the Y point on the X edge as the origin of the
    // placement. The foot's angle is in degrees, while the setting, as in TwoPointFindEdge, is
    // stored in radians.
    const KPerpendicularFoot foot = perpendicularFoot(user->findEdgeAxisX_pt1(), user->findEdgeAxisX_pt2(), y, y);
    user->setPlaceOrginPoint(QPointF(foot.x, foot.y));
    user->setPlaceAngle(radians(foot.angle));
}
