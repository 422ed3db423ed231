/*
 * Moves the stage or camera axis over the marks of a drawing, reads how far each lies from its
 * drawn place, and turns those pairs into a transform per module that shifts, turns and stretches
 * job points during cutting. Marks enter through the drawing's tags into the shared list of
 * modules, whose order also fixes the table rows. A run on the locator's own thread visits them in
 * row order, writes the measured positions, solves the modules and may move the card's zero. The
 * mapping methods read the resulting transforms and leave a point as it was until the platform's
 * located flag is up, so that flag has to follow a complete solve.
 */
#include "vision/CMarkLocatorAction.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KWait.h"
#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "common/TMessageBox.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityTree.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KCoilProduction.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/CardNumbers.h"
#include "motion/HIMCCBase.h"
#include "process/KCutter.h"
#include "process/KTwoPlatformProduction.h"
#include "vision/KContourView.h"
#include "vision/KLocatingTable.h"
#include "vision/KVisionView.h"

#include <QDebug>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The solver keeps multi-precision state: every solve of every locator runs
// under this one lock. Recursive, because a warning box of a solve on the GUI
// thread runs a local event loop that may start another solve.
QRecursiveMutex &solveMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// The synchronous locate-cut setting as the mappings read it: a copy kept by
// the setting's change signal, so a job point makes no call into the settings.
class SyncLocatorCutCopy
{
public:
    // Connects before the first read, so a change between the two is not missed. The direct
    // connection refreshes the copy on whichever thread changed the setting. The lambda keeps this
    // object's address, so the object must outlive the connection; the one instance sits in
    // MappingInputs, which is not deleted.
    SyncLocatorCutCopy()
    {
        CGlobalParameter *parameter = CGlobalParameter::instance();
        QObject::connect(
            parameter, &CGlobalParameter::syncLocatorCutChanged, parameter, [this, parameter] { refresh(*parameter); },
            Qt::DirectConnection);
        refresh(*parameter);
    }
    bool value() const { return m_value.load(); }

private:
    // Under the lock, a change made while connecting cannot be overwritten
    // by the value read before it.
    void refresh(const CGlobalParameter &parameter)
    {
        QMutexLocker lock(&m_mutex);
        m_value = parameter.syncLocatorCut();
    }

    QMutex m_mutex;
    // Atomic because a mapping thread reads it through value() without taking the mutex.
    std::atomic<bool> m_value {false};
};

// What a mapping reads for every job point: the cutter, whose platform it
// maps for, and the synchronous locate-cut setting. Built by the first
// mapping; the later ones reach it through one pointer, with no guard and no
// call, which keeps the per-point path free of calls. Never destroyed: the
// cutter's thread may still map while the program's statics go.
struct MappingInputs
{
    const KCutter *cutter = KCutter::instance();
    SyncLocatorCutCopy syncLocatorCut;
};

std::atomic<const MappingInputs *> mappingInputsPointer {nullptr};

// The function-local static builds the inputs once even when two threads arrive together; both
// then store the same pointer. The release store pairs with the acquire loads, so a reader that
// sees the pointer also sees the finished object behind it.
Q_NEVER_INLINE const MappingInputs *setUpMappingInputs()
{
    static const MappingInputs *const inputs = new MappingInputs;
    mappingInputsPointer.store(inputs, std::memory_order_release);
    return inputs;
}

inline const MappingInputs &mappingInputs()
{
    const MappingInputs *inputs = mappingInputsPointer.load(std::memory_order_acquire);
    if (Q_UNLIKELY(!inputs))
        inputs = setUpMappingInputs();
    return *inputs;
}

// Enters applyModuleTransform a second time. The pointer is set by then, so that call passes the
// set-up branch and cannot come back here.
Q_NEVER_INLINE bool setUpAndApplyModuleTransform(const CMarkLocatorAction &locator, double x, double y, double &outX,
                                                 double &outY, int moduleNo)
{
    setUpMappingInputs();
    return locator.applyModuleTransform(x, y, outX, outY, moduleNo);
}

// Folds whatever the cutter reports into 1 or 2: any number other than 1 counts as platform 2.
// Callers rely on this range when they use the result minus one as an array index.
inline int cutterPlatform()
{
    return mappingInputs().cutter->getCurPlatNo() == 1 ? 1 : 2;
}

// Synchronous locate-cut: every module follows the first module's offset and
// rotation, located one block at a time.
Q_NEVER_INLINE bool followFirstModule(const ModuleResult &first, double x, double y, double &outX, double &outY)
{
    // Rotates about the origin first and shifts afterwards; swapping the two would rotate the
    // offset as well. With an angle of 90 degrees and an offset of (10, 0), the point (5, 0) turns
    // to (0, 5) and lands on (10, 5).
    const double a = first.angle * CMarkLocatorAction::kPi / 180.0;
    outX = x * std::cos(a) - y * std::sin(a) + first.offsetX;
    outY = x * std::sin(a) + y * std::cos(a) + first.offsetY;
    return true;
}

// atan of the slope from p to q; coinciding points give 0 rather than NaN.
double slopeAngle(const QPointF &p, const QPointF &q)
{
    const double dx = q.x() - p.x();
    const double dy = q.y() - p.y();
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    // The quotient drops the direction of the segment: from (0, 0) both (1, 1) and (-1, -1) give
    // 45 degrees. A vertical segment divides by zero, which in floating point is infinite and
    // gives plus or minus 90 degrees.
    return std::atan(dy / dx);
}

double distance(const QPointF &p, const QPointF &q)
{
    return std::hypot(q.x() - p.x(), q.y() - p.y());
}

// Relative change of an edge in percent; a degenerate theory edge gives 0.
double edgeChangePercent(double actual, double theory)
{
    // An edge of 100 measured as 102 gives 2, one measured as 99 gives -1.
    return theory == 0.0 ? 0.0 : (actual - theory) * 100.0 / theory;
}

void logInfo(const QString &text)
{
    qInfo().noquote() << text;
}

// Keys in an entity's extension map. A "MarkAdd" that reads as true tags the entity as a mark, and
// "IndexPos" holds its place among the marks, counted from 0.
const QString kMarkAdd = QStringLiteral("MarkAdd");
const QString kIndexPos = QStringLiteral("IndexPos");

// "IndexPos" of a job file, or -1 when it is missing or no whole number in
// the range of int (text, NaN, 1e300 never become an index).
int markIndexPos(const QVariantMap &keys)
{
    const auto it = keys.constFind(kIndexPos);
    if (it == keys.constEnd())
        return -1;
    bool ok = false;
    const double value = it->toDouble(&ok);
    // The range is tested before the cast, because converting a double outside the range of int is
    // undefined. 3.0 becomes 3, while 2.5, -1 and an unreadable text give -1.
    if (!ok || !std::isfinite(value) || value < 0 || value > 2147483647.0 || value != std::floor(value))
        return -1;
    return int(value);
}

bool dualHeadMode()
{
    // In this mode a mark entity is entered twice in its module: the even entries belong to head 1
    // and the odd ones to head 2. Loading, adding, the table and the solve all build on that
    // pairing.
    return KCoilProduction::current()->workMode() == 2;
}

// Points the block overlay at the canvas and repaints it.
void repaintBlockOverlay()
{
    KBlockModelView *view = KBlockModelView::instance();
    view->setCanvasView(KDrawingView::instance());
    view->update();
}

QString pointText(double x, double y)
{
    return QString::fromStdString(formatC("(%.2f,%.2f)", x, y));
}

} // namespace

// The caption is also state: markLocatorStartauto compares it with kIdleCaption to decide between
// start and stop. The initial text must therefore equal that constant, leading spaces included.
CMarkLocatorAction::CMarkLocatorAction(QObject *parent)
    : QThread(parent), m_autoStart(QStringLiteral("   自动定位")), m_expansionX(QStringLiteral("0.000")), m_expansionY(QStringLiteral("0.000"))
{
}

CMarkLocatorAction::~CMarkLocatorAction()
{
    // A QThread destroyed while it runs aborts the program.
    release();
}

namespace {

// Set while the application object goes: the joins then run no events.
std::atomic<bool> applicationEnding {false};

} // namespace

CMarkLocatorAction *CMarkLocatorAction::instance()
{
    static CMarkLocatorAction locator;
    // However the program closes, its threads end while the services they
    // use still live (the statics built after the locator go before it).
    static const bool endsWithTheApplication = [] {
        // The surrounding static is evaluated once. If the first call comes before the application
        // object exists, no routine is registered, and ending the threads is left to the
        // destructor.
        if (QCoreApplication::instance()) {
            // Post routines run from the destructor of the application object. The flag is set
            // before release() so that the joins there take the branch that handles no events.
            qAddPostRoutine([] {
                applicationEnding = true;
                instance()->release();
            });
        }
        return true;
    }();
    Q_UNUSED(endsWithTheApplication)
    return &locator;
}

void CMarkLocatorAction::connectSeams()
{
    KJobMarks::setProvider([]() -> KJobMarks * { return instance(); });
    KMarkLocating::setProvider([]() -> KMarkLocating * { return instance(); });
}

// Gives the theory positions in module order and, inside a module, in mark order, which is the
// order of the table rows. The list is empty while the labels are switched off.
QList<QPointF> CMarkLocatorAction::numberedMarks() const
{
    QList<QPointF> points;
    if (!showMarkLabels)
        return points;
    for (const MarkModule &module : modules) {
        const int count = std::min(module.markCount, MarkModule::kMaxMarks);
        for (int j = 0; j < count; ++j) {
            const MarkPoint &mark = module.marks[std::size_t(j)];
            points << QPointF(mark.theoryX, mark.theoryY);
        }
    }
    return points;
}

// With no modules, any index yields the job-wide module, so csolModule(7) is valid then. Once
// modules exist, an index outside the list yields null. The pointer leads into the list and holds
// only until the list changes.
const MarkModule *CMarkLocatorAction::csolModule(int moduleIndex) const
{
    if (modules.isEmpty())
        return &jobModule;
    if (moduleIndex < 0 || moduleIndex >= modules.size())
        return nullptr;
    return &modules.at(moduleIndex);
}

// Context 0 belongs to platform 1 and context 1 to platform 2; context 2 takes the second head in
// the dual-head mode. An index outside the record gives null.
const MarkTransformContext *CMarkLocatorAction::moduleTransform(int moduleIndex, int context) const
{
    const MarkModule *module = csolModule(moduleIndex);
    if (!module || context < 0 || context >= int(module->transforms.size()))
        return nullptr;
    return &module->transforms[std::size_t(context)];
}

// These are fractions, not percent: a stretch of 0.5 % reads as 0.005. An unknown module or result
// gives (0, 0), the same as no stretch.
QPointF CMarkLocatorAction::moduleExpansionRatios(int moduleIndex, int result) const
{
    const MarkModule *module = csolModule(moduleIndex);
    if (!module || result < 0 || result >= int(module->results.size()))
        return {};
    const ModuleResult &r = module->results[std::size_t(result)];
    return {r.expansionRatioX, r.expansionRatioY};
}

QString CMarkLocatorAction::text(const QString &field) const
{
    // The copy is made before the lock goes, because a running locate may replace the captions
    // from its own thread while another thread reads them.
    QMutexLocker lock(&m_textMutex);
    return field;
}

void CMarkLocatorAction::setText(QString &field, const QString &value, void (CMarkLocatorAction::*changed)())
{
    {
        // The lock ends with this block, before the signal. A slot connected directly that reads
        // the text back would otherwise ask for a mutex its own thread still holds. An equal value
        // returns early and emits nothing.
        QMutexLocker lock(&m_textMutex);
        if (field == value)
            return;
        field = value;
    }
    emit(this->*changed)();
}

QString CMarkLocatorAction::autoStart() const { return text(m_autoStart); }
void CMarkLocatorAction::setAutoStart(const QString &value)
{
    setText(m_autoStart, value, &CMarkLocatorAction::autoStartChanged);
}
QString CMarkLocatorAction::expansionX() const { return text(m_expansionX); }
void CMarkLocatorAction::setExpansionX(const QString &value)
{
    setText(m_expansionX, value, &CMarkLocatorAction::expansionXChanged);
}
QString CMarkLocatorAction::expansionY() const { return text(m_expansionY); }
void CMarkLocatorAction::setExpansionY(const QString &value)
{
    setText(m_expansionY, value, &CMarkLocatorAction::expansionYChanged);
}

void CMarkLocatorAction::setMinModelCount(int value)
{
    // exchange() returns the old value in the same atomic step, so two threads that set the same
    // new value cause one signal between them. The other index and flag setters below work the
    // same way.
    if (m_minModelCount.exchange(value) != value)
        emit minModelCountChanged();
}

void CMarkLocatorAction::setCurrentIndex(int value)
{
    if (m_currentIndex.exchange(value) != value)
        emit currentIndexChanged();
}

void CMarkLocatorAction::setIsAdd(bool value)
{
    if (m_isAdd.exchange(value) != value)
        emit isAddChanged();
}

void CMarkLocatorAction::setSelectIndex(int value)
{
    if (m_selectIndex.exchange(value) != value)
        emit selectIndexChanged();
}

void CMarkLocatorAction::setModuleNo(int value)
{
    if (m_moduleNo.exchange(value) != value)
        emit moduleNoChanged();
}

// Counts entries rather than entities, so a mark of the dual-head mode counts twice. The sum is
// also the number of filled table rows and the limit for row indexes.
int CMarkLocatorAction::getMarkCount() const
{
    int count = 0;
    for (const MarkModule &module : modules)
        count += module.markCount;
    return count;
}

// Rebuilds marks from the tags stored in the drawing. It adds to the modules that exist and clears
// nothing, so marks entered earlier stay in place.
void CMarkLocatorAction::loadMarkPoint()
{
    QList<KEntityHandle> tagged;
    for (const KEntityHandle &entity : KDocumentManager::instance()->sortedEntities()) {
        if (entity->layer() == 0 && entity->usrExt().value(kMarkAdd).toBool())
            tagged.append(entity);
    }
    // Mark k is the first tagged entity with "IndexPos" k; missing, repeated
    // and too large numbers leave their entity out.
    std::vector<KEntityHandle> ordered(std::size_t(tagged.size()));
    // With three tagged entities numbered 0, 2 and 2, the first takes place 0 and the second place
    // 2. The third finds its place taken and is left out, and place 1 stays empty and is skipped
    // below.
    for (const KEntityHandle &entity : tagged) {
        const int pos = markIndexPos(entity->usrExt());
        if (pos >= 0 && pos < tagged.size() && !ordered[std::size_t(pos)])
            ordered[std::size_t(pos)] = entity;
    }

    const int copies = dualHeadMode() ? 2 : 1;
    int dropped = 0;
    for (const KEntityHandle &entity : ordered) {
        if (entity)
            dropped += enterMark(entity, copies);
    }
    finishEntering(dropped);
}

// Returns the module with this number or appends an empty one at the end; finishEntering restores
// the order later. The reference leads into the list, so it must not be used after another module
// is appended.
MarkModule &CMarkLocatorAction::moduleNumbered(int moduleNo)
{
    auto it = std::find_if(modules.begin(), modules.end(),
                           [moduleNo](const MarkModule &m) { return m.moduleNo == moduleNo; });
    if (it != modules.end())
        return *it;
    MarkModule module;
    module.moduleNo = moduleNo;
    module.status = QStringLiteral("[N]");
    modules.append(module);
    return modules.last();
}

// Enters one entity as the next marks of its module and returns how many copies found no room.
// With one free place and two copies, one is entered and 1 is returned.
int CMarkLocatorAction::enterMark(const KEntityHandle &entity, int copies)
{
    MarkModule &module = moduleNumbered(entity->module());
    // The centre of the bounding rectangle is the mark's theory position, whatever the entity's
    // shape.
    const QPointF centre = entity->boundingRect().center();
    int dropped = 0;
    for (int copy = 0; copy < copies; ++copy) {
        // A module record holds kMaxMarks marks; further marks are not taken.
        if (module.markCount >= MarkModule::kMaxMarks) {
            ++dropped;
            continue;
        }
        MarkPoint &mark = module.marks[std::size_t(module.markCount)];
        // The place may still hold values of a mark that was there before, so the record is
        // cleared before the new position goes in.
        mark = MarkPoint();
        mark.theoryX = centre.x();
        mark.theoryY = centre.y();
        module.recognized[std::size_t(module.markCount)] = false;
        ++module.markCount;
        // Entity j stands for mark j. Deleting a mark and moving the drawing both use this
        // pairing, so the two must grow together.
        module.entities.append(entity);
    }
    return dropped;
}

void CMarkLocatorAction::finishEntering(int dropped)
{
    if (dropped > 0)
        qWarning().noquote() << tr("模块Mark点超过%1个，已忽略%2个").arg(MarkModule::kMaxMarks).arg(dropped);
    // The table rows and markAt() walk the modules in list order, so the list has to be sorted
    // before the rows are built below.
    std::stable_sort(modules.begin(), modules.end(),
                     [](const MarkModule &a, const MarkModule &b) { return a.moduleNo < b.moduleNo; });
    if (!modules.isEmpty())
        setIsAdd(true);
    if (!CGlobalParameter::instance()->syncLocatorCut())
        showMarkLabels = true;
    repaintBlockOverlay();
    // The names are stored by row, and a new mark in an early module shifts the rows after it. The
    // list therefore starts again with an empty name per mark, which the table shows as "default";
    // names set earlier are dropped.
    templateNames.clear();
    for (int i = 0, n = getMarkCount(); i < n; ++i)
        templateNames.append(QString());
    refreshTableData();
}

void CMarkLocatorAction::markLocatorAdd(bool bFileLoad)
{
    Q_UNUSED(bFileLoad)
    const QList<KEntityHandle> selected = KActionDispatch::sortedBottomToTop(
        KActionDispatch::sortedLeftToRight(KDocumentManager::instance()->sortedSelectedEntities()));
    const int copies = dualHeadMode() ? 2 : 1;
    int dropped = 0;
    for (const KEntityHandle &entity : selected) {
        if (entity->layer() != 0 || entity->usrExt().value(kMarkAdd).toBool())
            continue;
        // A mark that does not fit its module stays an ordinary entity, so
        // that the tags and the modules agree.
        const MarkModule *module = findModule(modules, entity->module());
        // All copies must fit before anything is written. A module with one free place refuses an
        // entity of the dual-head mode completely instead of taking half of it.
        if ((module ? module->markCount : 0) + copies > MarkModule::kMaxMarks) {
            dropped += copies;
            continue;
        }
        // Loading reads the numbers 0 to n - 1 of the n mark entities; in the
        // dual-head mode each of them holds two entries.
        QVariantMap keys = entity->usrExt();
        keys.insert(kMarkAdd, 1);
        // Counts entities, not entries. With four entries in the dual-head mode two entities are
        // in, so the next one gets number 2. The count grows with each entity entered, so the
        // sorting of the selection decides the numbering.
        keys.insert(kIndexPos, getMarkCount() / copies);
        entity->setUsrExt(keys);
        dropped += enterMark(entity, copies);
    }
    finishEntering(dropped);
}

void CMarkLocatorAction::resetData()
{
    modules.clear();
    lastMarkOffset = QPointF(0, 0);
    // The flags have to fall together with the modules. With an empty list and a flag still up,
    // the mapping methods would send job points through the job-wide module's transform.
    locatedPlatform1 = false;
    locatedPlatform2 = false;
    repeatResult = false;
    repeatRequest = false;
    // The index's own values, and only the keys not yet 0: an opened
    // drawing comes with them set.
    if (const KDocument *document = KDocumentManager::instance()->currentDocument()) {
        forEachTreeValue(document->entityTree(), [](const KTreeValue &value) {
            KEntity &entity = *value.second;
            if (entity.layer() != 0)
                return;
            QVariantMap keys = entity.usrExt();
            const auto it = keys.constFind(kMarkAdd);
            // Only an integer 0 counts as done. A missing key, or a false value of another type,
            // is rewritten, so all layer 0 entities end with the same kind of value.
            if (it != keys.constEnd() && it->userType() == QMetaType::Int && it->toInt() == 0)
                return;
            keys.insert(kMarkAdd, 0);
            entity.setUsrExt(keys);
        });
    }
    setIsAdd(false);
    emit clearTableData();
    emit initTableData();
    emit KDrawingView::instance()->notifyUpdate();
    templateNames.clear();
    emit addMark();
    showMarkLabels = false;
    repaintBlockOverlay();
}

// Takes over a shift of the drawing: theory positions are read again from the moved entities, and
// all that was measured at the old place is dropped, including both located flags.
void CMarkLocatorAction::updateMarkLocatorThoery(double fOffsetX, double fOffsetY)
{
    if (modules.isEmpty())
        return;
    lastMarkOffset = QPointF(0, 0);
    locatedPlatform1 = false;
    locatedPlatform2 = false;
    for (MarkModule &module : modules) {
        // The moved copies stay in the module; the caller moved the document's own.
        for (KEntityHandle &entity : module.entities) {
            if (entity)
                entity = entity->translated(fOffsetX, fOffsetY);
        }
        for (int j = 0; j < module.markCount; ++j) {
            MarkPoint &mark = module.marks[std::size_t(j)];
            // A mark without an entity of its own keeps its old theory position; its measured
            // position is cleared like the others.
            if (j < module.entities.size() && module.entities[j]) {
                const QPointF centre = module.entities[j]->boundingRect().center();
                mark.theoryX = centre.x();
                mark.theoryY = centre.y();
            }
            mark.actualX = 0;
            mark.actualY = 0;
        }
        // Cleared points must not pass the apply's recognised check.
        module.recognized.fill(false);
        module.status = QStringLiteral("[N]");
    }
    refreshTableData();
}

// Rebuilds the whole table from the modules and numbers the rows across them from 0. It ends with
// the current index at 0, so a caller that wants to keep the index must save it first, as
// finishRun does.
void CMarkLocatorAction::refreshTableData()
{
    emit clearTableData();
    const bool templates = CGlobalParameter::instance()->markPointBindMode();
    const bool twoHeads = CHardwareConfig::instance()->axisCtrlMode() == 2 && dualHeadMode();
    int row = 0;
    for (MarkModule &module : modules) {
        for (int j = 0; j < module.markCount; ++j, ++row) {
            const MarkPoint &mark = module.marks[std::size_t(j)];
            // Remembers the row under which the mark was last shown.
            module.markRow[std::size_t(j)] = row;
            // Head 2 locates the odd entries; its rows show the next module number.
            const int shownNo = module.moduleNo + (twoHeads && j % 2 == 1 ? 1 : 0);
            QString formwork = QStringLiteral("default");
            // The name is used only while marks are bound to templates and the row has one;
            // otherwise the row shows "default".
            if (templates && row < templateNames.size() && !templateNames.at(row).isEmpty())
                formwork = templateNames.at(row);
            emit showTableData(QString::number(row + 1), pointText(mark.theoryX, mark.theoryY),
                               pointText(mark.actualX, mark.actualY), QString::number(shownNo) + module.status,
                               formwork);
        }
    }
    // Pads the table with empty rows up to the minimum count. isMarkListData tells these apart
    // from filled rows by their empty cells.
    for (; row < minModelCount(); ++row)
        emit showTableData(QString(), QString(), QString(), QString(), QString());
    setCurrentIndex(0);
}

// In the two-platform production with automatic processing and a camera axis, marks may be located
// on a platform other than the one being cut, so the mark-locating platform counts there.
// Elsewhere it is the cutter's platform. The result is 1 or 2 and serves as index plus one.
int CMarkLocatorAction::currentPlatform()
{
    if (KTwoPlatformProduction::current()->isRunning() && CUserParaConfig::instance()->useAutoProcess()
        && CHardwareConfig::instance()->haveCCDAxis())
        return KCutter::instance()->getCurMarkLocPlatNo() == 1 ? 1 : 2;
    return cutterPlatform();
}

inline bool CMarkLocatorAction::platformLocated(int platform) const
{
    return platform == 1 ? locatedPlatform1.load() : locatedPlatform2.load();
}

// The dual rule asks for the platform being located, the plain rule for the platform being cut.
bool CMarkLocatorAction::isLocated(bool useDualRule) const
{
    return platformLocated(useDualRule ? currentPlatform() : cutterPlatform());
}

// Stops at the first unrecognised mark with a message box, so a caller that gets false need not
// tell the user again. A module without marks passes.
bool CMarkLocatorAction::marksRecognized(const MarkModule &module) const
{
    const int used = std::clamp(module.markCount, 0, MarkModule::kMaxMarks);
    for (int j = 0; j < used; ++j) {
        if (!module.recognized[std::size_t(j)]) {
            TMessageBox::warning(QString(),
                                 tr("模块%1中Mark点未识别完成,不能计算识别结果!").arg(module.moduleNo));
            return false;
        }
    }
    return true;
}

// Feeds the module's theory and measured positions to the solver and returns its status. A module
// of three marks gets a computed fourth for the solve and leaves with its count back at 3.
int CMarkLocatorAction::solveModule(MarkModule &module, MarkTransformContext &context)
{
    std::vector<QPointF> source(MarkModule::kMaxMarks);
    std::vector<QPointF> target(MarkModule::kMaxMarks);
    const bool threeMarks = module.markCount == 3;
    if (threeMarks)
        completeFourthMark(module);
    for (int j = 0; j < MarkModule::kMaxMarks; ++j) {
        source[j] = QPointF(module.marks[j].theoryX, module.marks[j].theoryY);
        target[j] = QPointF(module.marks[j].actualX, module.marks[j].actualY);
    }
    // Read after the completion above, so three marks solve as four pairs. The fourth argument of
    // the solve grows with the count: four pairs give 4 * 0.025 = 0.1.
    const int n = module.markCount;
    int status;
    if (n > MarkModule::kMaxMarks)
        status = 2; // more pairs than a module holds: never read past the record
    else
        status = context.solve(std::max(n, 0), source.data(), target.data(), n * 0.025, 2000);
    // The count also sets the table rows and the row arithmetic, so the computed mark must not
    // stay counted. Its values remain in the fourth place.
    if (threeMarks)
        module.markCount = 3;
    return status;
}

void CMarkLocatorAction::warnSolveFailure(int status)
{
    QString text;
    switch (status) {
    // The texts say, in order: too little data, too much data, three points on one line, deviation
    // beyond the limit. Any other status is reported as an unknown error.
    case 1:
        text = tr("数据太少");
        break;
    case 2:
        text = tr("数据太多");
        break;
    case 3:
        text = tr("三点共线");
        break;
    case 4:
        text = tr("偏差超限");
        break;
    default:
        text = tr("未知错误");
        break;
    }
    TMessageBox::warning(QString(), text);
}

// Solves one module and records offset, angle and expansion. The transform goes into the context
// the caller passes, but the measured result goes into the record of currentPlatform(). Returns
// false when a mark is missing or the solve fails; either way a box has already told the user.
bool CMarkLocatorAction::calcModuleTransform(MarkModule &module, MarkTransformContext &context)
{
    QMutexLocker lock(&solveMutex());
    context.mode = MarkTransformContext::ModePerspective;
    // Leaves before the solve, so the module's status text and the transform stay as they were.
    if (!marksRecognized(module))
        return false;

    const int status = solveModule(module, context);
    if (status == MarkTransformContext::StatusSolved) {
        computeModuleResult(module, context);
        const ModuleResult &result = module.results[currentPlatform() - 1];
        // "[Y]" means solved with an expansion below the permitted value, "[B]" solved but at or
        // above it. Both return true: the expansion is judged later, and only an unsolved module
        // is marked "[N]".
        module.status = CGlobalParameter::instance()->maxPermitScale() > result.maxExpansion
                            ? QStringLiteral("[Y]")
                            : QStringLiteral("[B]");
        return true;
    }
    module.status = QStringLiteral("[N]");
    warnSolveFailure(status);
    return false;
}

// Derives readable figures from a solved transform: the image of the origin as offset, then angle
// and expansion. Modules of three or four marks are measured on their own corners, the others on
// the image of a unit square. markOffset is shared, so it holds the module computed last.
void CMarkLocatorAction::computeModuleResult(MarkModule &module, const MarkTransformContext &context)
{
    ModuleResult &result = module.results[currentPlatform() - 1];

    double ox = 0.0;
    double oy = 0.0;
    context.mapPoint(0.0, 0.0, ox, oy, true);
    markOffset = QPointF(ox, oy);
    result.offsetX = ox;
    result.offsetY = oy;
    logInfo(tr("模块编号：%1").arg(module.moduleNo));

    if (module.markCount != 3 && module.markCount != 4) {
        // With too few marks for corners, the transform itself is measured. The images of (1, 0)
        // and (0, 1), seen from the image of (0, 0), show what happened to the X and Y directions.
        const QPointF square[4] = {QPointF(0, 0), QPointF(0, 1), QPointF(1, 1), QPointF(1, 0)};
        QPointF mapped[4] = {square[0], square[1], square[2], square[3]};
        context.mapPoints(4, square, mapped, true);
        const QPointF &p0 = mapped[0];
        markOffset = p0;
        logInfo(QString::asprintf("MarkOffsetX = %.3f, MarkOffsetY = %.3f", p0.x(), p0.y()));

        // The edge was 1 long before mapping, so a mapped length of 1.002 means an expansion of
        // 0.2 %.
        const double ex = (distance(p0, mapped[3]) - 1.0) * 100.0;
        const double ey = (distance(p0, mapped[1]) - 1.0) * 100.0;
        setExpansionX(QString::asprintf("%.3f", ex));
        setExpansionY(QString::asprintf("%.3f", ey));
        result.originX = p0.x();
        result.originY = p0.y();
        result.maxExpansion = std::max(std::fabs(ex), std::fabs(ey));
        result.expansionRatioX = ex / 100.0;
        result.expansionRatioY = ey / 100.0;
        logInfo(tr("涨缩比:X = %1,Y = %2").arg(QString::asprintf("%.3f", ex), QString::asprintf("%.3f", ey)));

        // The unit square gives radians; the record keeps degrees.
        lastAngle = slopeAngle(p0, mapped[3]) * 180.0 / kPi;
        result.angle = lastAngle;
        logInfo(QString::asprintf("Angle:%.3f", lastAngle));
        return;
    }

    // Kept because the completion below raises a count of 3 to 4; the last line of the method puts
    // it back.
    const int ownCount = module.markCount;
    if (ownCount == 3)
        completeFourthMark(module);
    QPointF theory[4];
    QPointF actual[4];
    QPointF centre;
    for (int i = 0; i < 4; ++i) {
        theory[i] = QPointF(module.marks[i].theoryX, module.marks[i].theoryY);
        actual[i] = QPointF(module.marks[i].actualX, module.marks[i].actualY);
        centre += theory[i] / 4.0;
    }
    // Start values for four marks in rows from the bottom left. orderCorners replaces them or,
    // when it cannot tell the corners apart, sets them again.
    int bottomLeft = 0;
    int topLeft = 2;
    int bottomRight = 1;
    int topRight = 3;
    orderCorners(theory, bottomLeft, topLeft, bottomRight, topRight);
    logInfo(tr("Mark理论中心：%1，%2")
                .arg(QString::asprintf("%.3f", centre.x()), QString::asprintf("%.3f", centre.y())));
    logInfo(QString::asprintf("MarkOffsetX = %.3f, MarkOffsetY = %.3f", markOffset.x(), markOffset.y()));

    // Rotation: the mean turn of the two diagonals. Expansion: the mean
    // relative change of the two horizontal (X) and two vertical (Y) edges.
    auto turn = [&](int from, int to) {
        return slopeAngle(actual[from], actual[to]) - slopeAngle(theory[from], theory[to]);
    };
    auto stretch = [&](int from, int to) {
        return edgeChangePercent(distance(actual[from], actual[to]), distance(theory[from], theory[to]));
    };
    // With theory diagonals at -45 and 45 degrees and measured ones at -44.9 and 45.1, both turns
    // are 0.1 and so is their mean. A pure rotation turns both diagonals alike, and averaging
    // evens out the error of a single mark.
    lastAngle = (turn(bottomRight, topLeft) + turn(bottomLeft, topRight)) * 0.5 * 180.0 / kPi;
    result.angle = lastAngle;
    logInfo(QString::asprintf("Angle:%.3f", lastAngle));

    // If the bottom edge grows by 0.1 % and the top edge by 0.3 %, the X expansion is 0.2 %. The
    // two vertical edges give Y in the same way.
    const double ex = (stretch(bottomLeft, bottomRight) + stretch(topLeft, topRight)) * 0.5;
    const double ey = (stretch(topRight, bottomRight) + stretch(topLeft, bottomLeft)) * 0.5;
    lastExpansionX = ex;
    lastExpansionY = ey;
    // The origin comes from the transform computed at the top, whereas angle and expansion come
    // from the marks. The ratios below are the same percentages divided by 100.
    result.originX = markOffset.x();
    result.originY = markOffset.y();
    result.maxExpansion = std::max(std::fabs(ex), std::fabs(ey));
    result.expansionRatioX = ex / 100.0;
    result.expansionRatioY = ey / 100.0;
    if (&result == &module.results[0])
        result.moduleScaleValue = result.maxExpansion;
    logInfo(tr("涨缩比:X = %1,Y = %2").arg(QString::asprintf("%.3f", ex), QString::asprintf("%.3f", ey)));
    module.markCount = ownCount;
}

// Completes three corners to a parallelogram, for the theory and the measured positions alike, and
// raises the count to 4. Any other count is left alone. Callers that need the real count must
// restore it.
void CMarkLocatorAction::completeFourthMark(MarkModule &module)
{
    if (module.markCount != 3)
        return;
    auto theory = [&](int i) { return QPointF(module.marks[i].theoryX, module.marks[i].theoryY); };
    auto actual = [&](int i) { return QPointF(module.marks[i].actualX, module.marks[i].actualY); };

    // The vertex opposite the longest side is the corner between the other two.
    const double sides[3] = {distance(theory(0), theory(1)), distance(theory(1), theory(2)),
                             distance(theory(2), theory(0))};
    // Side i joins mark i and mark (i + 1) % 3, so the mark left over is (i + 2) % 3. Equal sides
    // keep the first one found.
    int longest = 0;
    for (int i = 1; i < 3; ++i) {
        if (sides[i] > sides[longest])
            longest = i;
    }
    const int p = longest;
    const int q = (longest + 1) % 3;
    const int r = (longest + 2) % 3;

    // For marks (0, 0), (100, 0) and (0, 50) the longest side joins the last two, so the fourth
    // corner is (100, 0) + (0, 50) - (0, 0) = (100, 50). The measured marks use the indexes chosen
    // from the theory, which keeps the pairs matched.
    const QPointF t = theory(p) + theory(q) - theory(r);
    const QPointF a = actual(p) + actual(q) - actual(r);
    module.marks[3].theoryX = t.x();
    module.marks[3].theoryY = t.y();
    module.marks[3].actualX = a.x();
    module.marks[3].actualY = a.y();
    module.markCount = 4;
}

// Sorts four points into corners: the leftmost point m and its partner n form the left pair, the
// remaining two the right pair, and within a pair the lower y is the bottom. The results are
// indexes into the given points.
void CMarkLocatorAction::orderCorners(const QPointF *points, int &bottomLeft, int &topLeft, int &bottomRight,
                                      int &topRight)
{
    constexpr double tol = 1e-6;
    auto x = [&](int i) { return points[i].x(); };
    auto y = [&](int i) { return points[i].y(); };

    // On equal x the later index wins. For (0, 0), (100, 0), (0, 50), (100, 50) this gives m = 2
    // and below n = 0, so the corners come out as bottom left 0, top left 2, bottom right 1 and
    // top right 3.
    int m = 0;
    for (int i = 1; i < 4; ++i) {
        if (x(i) <= x(m))
            m = i;
    }
    const int first = (m + 1) % 4;
    const int second = (m + 2) % 4;
    const int third = (m + 3) % 4;
    // Of the three points left, a is the one with the smaller x of the first two, and b the one
    // with the smaller x of the remaining two. These are the candidates for the partner of m.
    const int a = x(first) < x(second) ? first : second;
    const int other = a == first ? second : first;
    const int b = x(other) < x(third) ? other : third;

    // A candidate in one column with m wins, a before b. Otherwise the one further left wins. If
    // both have the same x, the lower one is taken when neither lies above m, and a in the other
    // cases.
    int n;
    if (std::fabs(x(a) - x(m)) < tol)
        n = a;
    else if (std::fabs(x(b) - x(m)) < tol)
        n = b;
    else if (x(a) - x(b) > tol)
        n = b;
    else if (std::fabs(x(a) - x(b)) >= tol)
        n = a;
    else
        n = (y(a) - y(m) < tol && y(b) - y(m) < tol && y(a) > y(b)) ? b : a;

    bottomLeft = y(m) <= y(n) ? m : n;
    topLeft = y(m) >= y(n) ? m : n;
    int rest[2];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i != m && i != n)
            rest[k++] = i;
    }
    bottomRight = y(rest[0]) <= y(rest[1]) ? rest[0] : rest[1];
    topRight = y(rest[0]) >= y(rest[1]) ? rest[0] : rest[1];

    // Two points of a pair at the same height give the same index for top and bottom. Such a
    // result would measure an edge of no length, so the fixed order takes its place.
    const int found[4] = {bottomLeft, topLeft, bottomRight, topRight};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (found[i] == found[j]) {
                bottomLeft = 0;
                topLeft = 2;
                bottomRight = 1;
                topRight = 3;
                return;
            }
        }
    }
}

inline const MarkModule *CMarkLocatorAction::findModule(const QList<MarkModule> &list, int moduleNo)
{
    // Four at a time: every job point searches, and most of a long list is passed over.
    const int count = list.size();
    // With ten modules this makes two rounds of four and leaves the last two to the loop below.
    // When a number occurs twice, the earlier module is returned.
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        if (list.at(i).moduleNo == moduleNo)
            return &list.at(i);
        if (list.at(i + 1).moduleNo == moduleNo)
            return &list.at(i + 1);
        if (list.at(i + 2).moduleNo == moduleNo)
            return &list.at(i + 2);
        if (list.at(i + 3).moduleNo == moduleNo)
            return &list.at(i + 3);
    }
    for (; i < count; ++i) {
        if (list.at(i).moduleNo == moduleNo)
            return &list.at(i);
    }
    return nullptr;
}

// Gives the located copies of the modules for the array position in production, kept apart per
// platform. Null means that the position is outside the stored range; callers then report the
// point as unmapped.
const QList<MarkModule> *CMarkLocatorAction::currentBlockList(int platform) const
{
    const int position = KTwoPlatformProduction::current()->currentIndex();
    if (position < 0 || position >= kArrayPositions)
        return nullptr;
    return &blockModules[platform == 1 ? 0 : 1][position];
}

// The platform must be 1 or 2: it picks the context directly, with no check, because this runs for
// job points.
inline bool CMarkLocatorAction::mapThrough(const MarkModule &module, int platform, double x, double y, double &outX,
                                    double &outY) const
{
    const MarkTransformContext &context = module.transforms[size_t(platform - 1)];
    return context.mapPoint(x, y, outX, outY, true);
}

bool CMarkLocatorAction::mapJobModule(int platform, double x, double y, double &outX, double &outY) const
{
    Q_UNUSED(platform)
    // Both platforms map through the first context: only that one is marked located.
    return jobModule.transforms[0].mapPoint(x, y, outX, outY, true);
}

bool CMarkLocatorAction::applyModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const
{
    // Every job point comes here: the path ends in a tail call at most (the
    // set-up too runs behind one), so its frame saves hardly any registers.
    const MappingInputs *inputs = mappingInputsPointer.load(std::memory_order_acquire);
    if (Q_UNLIKELY(!inputs))
        return setUpAndApplyModuleTransform(*this, x, y, outX, outY, moduleNo);
    // The outputs start as the input, so a caller that ignores a false return still gets the
    // unmapped point.
    outX = x;
    outY = y;
    const int platform = inputs->cutter->getCurPlatNo() == 1 ? 1 : 2;
    if (!platformLocated(platform))
        return false;
    // Without modules the job-wide transform applies, whatever module number was asked for.
    if (modules.isEmpty())
        return mapJobModule(platform, x, y, outX, outY);
    const bool followFirst = inputs->syncLocatorCut.value();
    const MarkModule *module = findModule(modules, moduleNo);
    // Comes before the branch for the synchronous setting, so an unknown module number gives false
    // there too.
    if (!module)
        return false;
    if (followFirst)
        return followFirstModule(modules.first().results[0], x, y, outX, outY);
    return mapThrough(*module, platform, x, y, outX, outY);
}

// Works like applyModuleTransform but searches the module list stored for the current array
// position. With no modules entered at all, it also falls back to the job-wide transform.
bool CMarkLocatorAction::applyBlockModuleTransform(double x, double y, double &outX, double &outY,
                                                   int moduleNo) const
{
    outX = x;
    outY = y;
    const int platform = cutterPlatform();
    const bool located = platformLocated(platform);
    if (modules.isEmpty() && located)
        return mapJobModule(platform, x, y, outX, outY);
    const QList<MarkModule> *list = currentBlockList(platform);
    if (!list || list->isEmpty() || !located)
        return false;
    const MarkModule *module = findModule(*list, moduleNo);
    return module && mapThrough(*module, platform, x, y, outX, outY);
}

bool CMarkLocatorAction::applyCurrentModuleTransform(double x, double y, double &outX, double &outY) const
{
    outX = x;
    outY = y;
    const int platform = cutterPlatform();
    const bool located = platformLocated(platform);
    if (modules.isEmpty() && located)
        return mapJobModule(platform, x, y, outX, outY);
    // Outside cutting by module, the point is treated as belonging to module number 0.
    if (!cutByModule)
        return applyModuleTransform(x, y, outX, outY, 0);
    // A position in the list, not a module number. It is read into a local once, so the range
    // check and the access below use the same value.
    const int index = cutModuleIndex;
    if (modules.isEmpty() || !located || index < 0 || index >= modules.size())
        return false;
    return mapThrough(modules.at(index), platform, x, y, outX, outY);
}

// The block counterpart of applyCurrentModuleTransform: the same choice between module number 0
// and the index being cut, applied to the list of the current array position.
bool CMarkLocatorAction::applyCurrentBlockModuleTransform(double x, double y, double &outX, double &outY) const
{
    outX = x;
    outY = y;
    const int platform = cutterPlatform();
    const bool located = platformLocated(platform);
    if (modules.isEmpty() && located)
        return mapJobModule(platform, x, y, outX, outY);
    if (!cutByModule)
        return applyBlockModuleTransform(x, y, outX, outY, 0);
    // The index is checked against this list and not against the modules entered, because the two
    // may differ in length.
    const QList<MarkModule> *list = currentBlockList(platform);
    const int index = cutModuleIndex;
    if (!list || !located || index < 0 || index >= list->size())
        return false;
    return mapThrough(list->at(index), platform, x, y, outX, outY);
}

// Maps with an offset and an angle instead of a solved transform, as locating by a single mark
// needs it: the point is shifted, then turned about the measured place of the module's first mark.
// False leaves the point unchanged.
bool CMarkLocatorAction::applyModuleOffset(double x, double y, double &outX, double &outY, int moduleNo,
                                           bool useDualRule) const
{
    outX = x;
    outY = y;
    if (modules.isEmpty() || !isLocated(useDualRule))
        return false;
    const MarkModule *module = findModule(modules, moduleNo);
    if (!module)
        return false;
    const ModuleResult &result = module->results[currentPlatform() - 1];
    const QPointF c(module->marks[0].actualX, module->marks[0].actualY);
    const QPointF p(x + result.offsetX, y + result.offsetY);
    // A point on the centre of rotation stays there, so the turn is skipped.
    if (distance(p, c) < 1e-6) {
        outX = p.x();
        outY = p.y();
        return true;
    }
    // The sign is reversed, so a positive angle turns clockwise. With the centre at (0, 0) and 90
    // degrees, (1, 0) goes to (0, -1).
    const double t = -result.angle * kPi / 180.0;
    const QPointF d = p - c;
    outX = c.x() + d.x() * std::cos(t) - d.y() * std::sin(t);
    outY = c.y() + d.y() * std::cos(t) + d.x() * std::sin(t);
    return true;
}

// Turns a point about the origin by the caller's angle, clockwise when positive. It returns true
// in both cases: on an unlocated platform the point simply stays as it is.
bool CMarkLocatorAction::rotateByLocatedAngle(double x, double y, double &outX, double &outY, double angle) const
{
    outX = x;
    outY = y;
    if (!platformLocated(cutterPlatform()))
        return true;
    const double t = -angle * kPi / 180.0;
    outX = x * std::cos(t) - y * std::sin(t);
    outY = x * std::sin(t) + y * std::cos(t);
    return true;
}

void CMarkLocatorAction::clearLocatedResults()
{
    locatedPlatform1 = false;
    locatedPlatform2 = false;
}

// Single-mark locating needs exactly one mark in a module, and the other mode refuses a module
// with exactly one. The first module that breaks the rule is reported and ends the check.
bool CMarkLocatorAction::markDataCheck()
{
    const bool oneMark = CGlobalParameter::instance()->useOneMarkLocator();
    for (const MarkModule &module : qAsConst(modules)) {
        QString text;
        if (!oneMark && module.markCount == 1)
            text = tr("非单点定位模式下模块%1Mark点个数为1，不能加工").arg(module.moduleNo);
        else if (oneMark && module.markCount != 1)
            text = tr("单点定位模式下模块%1Mark点个数大于1，不能加工").arg(module.moduleNo);
        else
            continue;
        qWarning().noquote() << text;
        TMessageBox::warning(QString(), text);
        return false;
    }
    return true;
}

// Builds a transform for cutting without marks: the corners of a 100 by 100 square serve as
// theory, and the same corners scaled by the job's factors as measurement. The result goes into
// the job-wide module, which is used while no modules are entered.
void CMarkLocatorAction::simulationTranPara(int nUseTye)
{
    static const QPointF corners[4] = {QPointF(-50, -50), QPointF(50, -50), QPointF(-50, 50), QPointF(50, 50)};
    for (int i = 0; i < 4; ++i) {
        jobModule.marks[i].theoryX = corners[i].x();
        jobModule.marks[i].theoryY = corners[i].y();
    }
    const KCoilProduction *cap = KCoilProduction::current();
    if (!cap->reduceExpand()) {
        jobModule.markCount = 0;
        locatedPlatform1 = false;
        return;
    }

    // Both entries start at zero. For a use type other than 0 they stay so, and the solved
    // transform leaves points in place.
    QPointF factors[2];
    if (nUseTye == 0) {
        factors[0] = QPointF(cap->reduceExpandX(), cap->reduceExpandY());
        factors[1] = QPointF(cap->reduceExpandX2(), cap->reduceExpandY2());
        logInfo(tr("不定位切割使用了缩放功能PlatOffsetX=%1,PlatOffsetY=%2")
                    .arg(QString::asprintf("%.4f", factors[0].x()), QString::asprintf("%.4f", factors[0].y())));
    }
    for (int platform = 0; platform < 2; ++platform) {
        for (int i = 0; i < 4; ++i) {
            jobModule.recognized[i] = true;
            // A factor of 0.001 moves the corner at 50 to 50.05, which is an expansion of 0.1 %.
            jobModule.marks[i].actualX = corners[i].x() * (1.0 + factors[platform].x());
            jobModule.marks[i].actualY = corners[i].y() * (1.0 + factors[platform].y());
        }
        jobModule.markCount = 4;
        calcModuleTransform(jobModule, jobModule.transforms[platform]);
    }
    locatedPlatform1 = true;
}

// --- module editing ---------------------------------------------------------

namespace {

// Entities on this layer are left out of the module edits below and keep their module number.
constexpr int kBlockFrameLayer = 13;

// The module number an entity gets for n: eight bits of the flags word.
int storedModuleNo(int n)
{
    // Only the low eight bits remain, so 300 is stored as 44. Comparisons with an entity's own
    // number must go through this function.
    return n & 0xff;
}

KEntityHandle withModule(const KEntityHandle &entity, int moduleNo)
{
    // The change goes onto a copy, because the original serves as the old state of the undo step.
    KEntityHandle copy = entity->clone();
    copy->setModule(moduleNo);
    return copy;
}

} // namespace

// Both lists must have the same length and order. The callers below keep this by adding one entry
// to the new list for each entity of the old one, changed or not.
void CMarkLocatorAction::pushEdit(const QList<KEntityHandle> &oldList, const QList<KEntityHandle> &newList)
{
    KActionDispatch::instance()->push(new KModifyEntityCommand(oldList, newList, tr("编辑")));
}

// Puts the selection into the module with the current number and moves on to the next number.
// Nothing happens for number 0, which marks entities without a module, or for an empty selection.
void CMarkLocatorAction::addLocatorModule()
{
    const int number = moduleNo();
    QList<KEntityHandle> selection;
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities()) {
        if (entity->layer() != kBlockFrameLayer)
            selection.append(entity);
    }
    if (number == 0 || selection.isEmpty())
        return;

    QList<KEntityHandle> copies;
    for (const KEntityHandle &entity : qAsConst(selection)) {
        const int own = entity->module();
        // Free entities and those already in this module need no question. The comparison uses the
        // stored form: number 257 is kept as 1.
        if (own == 0 || own == storedModuleNo(number)) {
            copies.append(withModule(entity, number));
            continue;
        }
        // A yes settles the whole selection: the copies made so far are dropped, all entities are
        // taken and the loop ends. After a no this entity keeps its module, and the next one from
        // another module asks again.
        if (KNotice::askYesNo(QString(), tr("当前选择数据中存在已加入到模块的孔，是否加入到新的模块?"))) {
            copies.clear();
            for (const KEntityHandle &each : qAsConst(selection))
                copies.append(withModule(each, number));
            break;
        }
        copies.append(entity->clone());
    }
    setModuleNo(number + 1);
    pushEdit(selection, copies);
    KActionDispatch::instance()->reset();
}

// Dissolves the module with the current number by setting its entities back to 0. The located data
// of all modules goes with it, since the lists refer to entities that the edit has replaced.
void CMarkLocatorAction::deleteLocateMode()
{
    const int number = storedModuleNo(moduleNo());
    const QList<KEntityHandle> all = KDocumentManager::instance()->allEntities();
    QList<KEntityHandle> result;
    bool replaced = false;
    for (const KEntityHandle &entity : all) {
        if (entity->layer() == kBlockFrameLayer || number == 0 || entity->module() != number) {
            result.append(entity);
            continue;
        }
        result.append(withModule(entity, 0));
        replaced = true;
    }
    // An edit that changes nothing leaves no undo step.
    if (replaced) {
        pushEdit(all, result);
        resetData();
    }
    emit KDrawingView::instance()->notifyUpdate();
}

void CMarkLocatorAction::onekeyAddLocatorModule()
{
    const QList<KEntityHandle> all = KDocumentManager::instance()->allEntities();
    QList<KEntityHandle> result;
    for (const KEntityHandle &entity : all) {
        if (entity->layer() == kBlockFrameLayer) {
            result.append(entity);
            continue;
        }
        // A missing key reads as 0. One is added because module 0 stands for no module, so block
        // position 0 becomes module 1.
        const int position = entity->usrExt().value(QStringLiteral("EntInblockPosIndex"), 0).toInt();
        result.append(withModule(entity, position + 1));
    }
    pushEdit(all, result);
    emit KDrawingView::instance()->notifyUpdate();
}

void CMarkLocatorAction::onekeyDeleteLocateModule()
{
    const QList<KEntityHandle> all = KDocumentManager::instance()->allEntities();
    QList<KEntityHandle> result;
    for (const KEntityHandle &entity : all)
        result.append(entity->layer() == kBlockFrameLayer ? entity : withModule(entity, 0));
    // Numbering starts again at 1, as no entity outside the frame layer keeps a module.
    setModuleNo(1);
    pushEdit(all, result);
    resetData();
    emit KDrawingView::instance()->notifyUpdate();
}

// --- the marks of the table -------------------------------------------------

const MarkPoint *CMarkLocatorAction::markAt(int row, int *moduleIndex, int *markIndex) const
{
    if (row < 0)
        return nullptr;
    // With modules of 4 and 2 marks, row 5 passes the first module as 5 - 4 = 1 and ends at mark 1
    // of the second. A row beyond the last mark gives null and leaves the two indexes untouched.
    for (int i = 0; i < modules.size(); ++i) {
        const MarkModule &module = modules.at(i);
        const int count = std::clamp(module.markCount, 0, MarkModule::kMaxMarks);
        if (row < count) {
            if (moduleIndex)
                *moduleIndex = i;
            if (markIndex)
                *markIndex = row;
            return &module.marks[std::size_t(row)];
        }
        row -= count;
    }
    return nullptr;
}

// A row holds a mark when all five of its cells have text. The padding rows from refreshTableData
// are empty and fail here.
bool CMarkLocatorAction::isMarkListData(int nIndex) const
{
    const KLocatingTable *table = KLocatingTable::current();
    for (int role = 257; role <= 261; ++role) {
        if (table->cell(nIndex, role).isEmpty())
            return false;
    }
    return true;
}

// Removes the selected mark from the drawing's tags, the module, the template names and the table.
// All of them are kept by position, so whatever follows the mark moves up by one in each.
void CMarkLocatorAction::markListDelete()
{
    const int row = selectIndex();
    int moduleIndex = -1;
    int index = -1;
    // The row names its mark by the modules' counts: module numbers are no
    // positions in the list.
    if (row < 0 || row >= getMarkCount() || !isMarkListData(row) || !markAt(row, &moduleIndex, &index)) {
        KNotice::information(tr("没有选中Mark点，不能删除"), 1200);
        return;
    }
    logInfo(tr("删除选中Mark点"));

    MarkModule &module = modules[moduleIndex];
    if (index < module.entities.size()) {
        const KEntityHandle entity = module.entities.at(index);
        if (entity && entity->layer() == 0 && isEntitySelectable(*entity)) {
            entity->setFlag(KEntity::Selected, false);
            QVariantMap keys = entity->usrExt();
            keys.insert(kMarkAdd, 0);
            entity->setUsrExt(keys);
            // The map still holds the mark's old number, since only its tag was cleared. The tag
            // is written back first, so that the renumbering passes over this entity.
            closeIndexGap(markIndexPos(keys));
            emit KDrawingView::instance()->notifyUpdate();
        }
        module.entities.removeAt(index);
    }
    if (index < module.markCount) {
        const int last = module.markCount - 1;
        // Position, recognised flag and row move together; a flag left behind would vouch for
        // another mark's measurement. The place that becomes free at the end is cleared.
        for (int j = index; j < last; ++j) {
            module.marks[std::size_t(j)] = module.marks[std::size_t(j + 1)];
            module.recognized[std::size_t(j)] = module.recognized[std::size_t(j + 1)];
            module.markRow[std::size_t(j)] = module.markRow[std::size_t(j + 1)];
        }
        module.marks[std::size_t(last)] = MarkPoint();
        module.recognized[std::size_t(last)] = false;
        module.markRow[std::size_t(last)] = 0;
        --module.markCount;
    }
    // The rows below move up in the table; their model names move with them.
    if (row < templateNames.size())
        templateNames.removeAt(row);
    showMarkLabels = true;
    repaintBlockOverlay();
    emit deleteMarkData(row);
}

// With marks 0, 1, 2 and 3 and number 1 removed, 2 becomes 1 and 3 becomes 2. Loading accepts only
// numbers below the count of tagged entities, so a gap would lose the last mark.
void CMarkLocatorAction::closeIndexGap(int removed)
{
    if (removed < 0)
        return;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        if (entity->layer() != 0 || !entity->usrExt().value(kMarkAdd).toBool())
            continue;
        QVariantMap keys = entity->usrExt();
        const int pos = markIndexPos(keys);
        if (pos > removed) {
            keys.insert(kIndexPos, pos - 1);
            entity->setUsrExt(keys);
        }
    }
}

// Clears the tags in the drawing but leaves the position numbers and the entered modules as they
// are.
void CMarkLocatorAction::redoMarkEnt()
{
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        if (entity->layer() != 0 || !entity->usrExt().value(kMarkAdd).toBool())
            continue;
        QVariantMap keys = entity->usrExt();
        keys.insert(kMarkAdd, 0);
        entity->setUsrExt(keys);
    }
}

// Shifts the theory positions of the first module only. The entities are not moved, so the shift
// lasts until the positions are read from them again.
void CMarkLocatorAction::markPointsOffset(double fOffsetX, double fOffsetY)
{
    if (modules.isEmpty())
        return;
    MarkModule &first = modules.first();
    const int count = std::clamp(first.markCount, 0, MarkModule::kMaxMarks);
    for (int j = 0; j < count; ++j) {
        first.marks[std::size_t(j)].theoryX += fOffsetX;
        first.marks[std::size_t(j)].theoryY += fOffsetY;
    }
    refreshTableData();
}

// Converts the theory positions to view coordinates. Y is subtracted because it grows downwards
// there: with factor 2 and offset (100, 300), the mark (10, 20) appears at (120, 260).
QVariantList CMarkLocatorAction::getTheray() const
{
    const KDrawingView *view = KDrawingView::instance();
    const double factor = view->factor();
    const QPointF offset = view->offset();
    QVariantList points;
    for (const MarkModule &module : modules) {
        const int count = std::clamp(module.markCount, 0, MarkModule::kMaxMarks);
        for (int j = 0; j < count; ++j) {
            const MarkPoint &mark = module.marks[std::size_t(j)];
            points << QVariant(QPointF(mark.theoryX * factor + offset.x(), offset.y() - mark.theoryY * factor));
        }
    }
    return points;
}

// The list has one place per mark, made when marks are entered, so a name for a row outside it is
// ignored.
void CMarkLocatorAction::addTemplate(int index, const QString &name)
{
    if (index >= 0 && index < templateNames.size())
        templateNames[index] = name;
}

void CMarkLocatorAction::setFormwork(int index, const QString &str)
{
    // Changes the shown cell only; the name used for recognition is set by addTemplate. Role 261
    // is the template column and 259 the measured position.
    emit setTableData(index, str, 261);
}

// Without modules the caller's values stay as they are, so they should be set beforehand.
void CMarkLocatorAction::getFirtMarkPoint(double &x, double &y) const
{
    if (modules.isEmpty())
        return;
    x = modules.first().marks[0].theoryX;
    y = modules.first().marks[0].theoryY;
}

void CMarkLocatorAction::getMarkOffset(double &x, double &y) const
{
    x = markOffset.x();
    y = markOffset.y();
}

// --- dual-head solve --------------------------------------------------------

namespace {

// The entries of one head: the even ones (parity 0) or the odd ones, half
// the module's count.
MarkModule headModule(const MarkModule &module, int parity)
{
    MarkModule head;
    head.moduleNo = module.moduleNo;
    head.status = module.status;
    head.markCount = std::clamp(module.markCount, 0, MarkModule::kMaxMarks) / 2;
    for (int j = 0; j < head.markCount; ++j) {
        // Of four entries, head 1 takes 0 and 2 and head 2 takes 1 and 3. An odd count is halved
        // downwards, so the last entry then belongs to neither head.
        head.marks[std::size_t(j)] = module.marks[std::size_t(2 * j + parity)];
        head.recognized[std::size_t(j)] = module.recognized[std::size_t(2 * j + parity)];
    }
    return head;
}

} // namespace

// Moves the card's zero by the image of the origin and takes the same amount off the measured
// marks. True means that both happened and the modules need a new solve; false means that nothing
// was subtracted from the marks. The extra module is one that may or may not be part of the list.
bool CMarkLocatorAction::applyZeroCorrection(const MarkTransformContext &context, MarkModule *also)
{
    double dx = 0.0;
    double dy = 0.0;
    if (!context.mapPoint(0.0, 0.0, dx, dy, false))
        return false;
    // A shift of at most 0.01 on both axes is not worth a new zero.
    if (std::fabs(dx) <= 0.01 && std::fabs(dy) <= 0.01)
        return false;
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card)
        return false;
    const bool first = currentPlatform() == 1;
    auto readZero = [card, first] {
        double x = 0.0;
        double y = 0.0;
        if (first)
            card->GetZero(&x, &y);
        else
            card->GetZero2(&x, &y);
        return QPointF(x, y);
    };
    // From a zero at (100, 50) and a shift of (0.3, -0.2), the card is told (100.3, 49.8) and is
    // then read back to see whether it took the value.
    const QPointF before = readZero();
    const double wantX = before.x() + dx;
    const double wantY = before.y() + dy;
    if (first)
        card->SetZero(wantX, wantY);
    else
        card->SetZero2(wantX, wantY);
    // The marks move back only by what the card's zero took: a zero that did
    // not take leaves the shift in the transforms.
    const QPointF now = readZero();
    const double nowX = now.x();
    const double nowY = now.y();
    if (std::fabs(nowX - wantX) > 1e-3 || std::fabs(nowY - wantY) > 1e-3) {
        qWarning().noquote() << tr("平台零点未能设置,定位偏移保留在变换中");
        return false;
    }
    if (!CHardwareConfig::instance()->haveCCDAxis()) {
        PlatformSettingParameter *platform = PlatformSettingParameter::instance();
        platform->setUpdateProceArange(true);
        platform->updateProcArange();
    }
    // All modules are shifted, since they share the platform's zero. The transforms still describe
    // the old zero afterwards, until the modules are solved again.
    auto shift = [dx, dy](MarkModule &module) {
        const int count = std::clamp(module.markCount, 0, MarkModule::kMaxMarks);
        for (int j = 0; j < count; ++j) {
            module.marks[std::size_t(j)].actualX -= dx;
            module.marks[std::size_t(j)].actualY -= dy;
        }
    };
    bool alsoShifted = false;
    for (MarkModule &module : modules) {
        shift(module);
        // The extra module may be an element of the list. Comparing addresses keeps it from being
        // shifted twice, once here and once below.
        alsoShifted = alsoShifted || &module == also;
    }
    if (also && !alsoShifted)
        shift(*also);
    return true;
}

void CMarkLocatorAction::applyLocatingResultsHead1()
{
    if (modules.isEmpty())
        return;
    const MarkTransformContext context = modules.first().transforms[0];
    applyZeroCorrection(context, nullptr);
}

// Solves the two heads of a module separately. A first solve of head 1 gives the shift for the
// card's zero; both heads are then solved from the corrected marks, since the first result no
// longer fits them. Returns true only when both heads solve.
bool CMarkLocatorAction::calcDualHeadTransform(MarkModule &module, MarkTransformContext &head1Context,
                                               MarkTransformContext &head2Context, bool firstModule)
{
    QMutexLocker lock(&solveMutex());
    // Unrecognised marks sit at (0, 0): they must not reach the card's zero.
    if (!marksRecognized(module))
        return false;
    const double permitted = CGlobalParameter::instance()->maxPermitScale();
    const std::size_t platform = std::size_t(currentPlatform() - 1);

    MarkModule head1 = headModule(module, 0);
    head1Context.mode = MarkTransformContext::ModePerspective;
    solveModule(head1, head1Context);
    // Only with the first module: the correction shifts the marks of the other modules in the list
    // as well, so they arrive here already corrected.
    if (firstModule)
        applyZeroCorrection(head1Context, &module);

    // Each head solves its own entries and is measured on them; results[0]
    // takes head 1, results[1] head 2, with the angle and origin image last
    // computed.
    auto solveHead = [&](int parity, MarkTransformContext &context, MarkModule &head) {
        head = headModule(module, parity);
        context.mode = MarkTransformContext::ModePerspective;
        const int status = solveModule(head, context);
        const bool solved = status == MarkTransformContext::StatusSolved;
        ModuleResult &result = module.results[std::size_t(parity)];
        if (solved) {
            computeModuleResult(head, context);
            // The measurement writes into the current platform's record of the head's copy. It is
            // moved to the record that here stands for the head, not for the platform.
            result = head.results[platform];
        } else {
            warnSolveFailure(status);
        }
        result.angle = lastAngle;
        result.offsetX = markOffset.x();
        result.offsetY = markOffset.y();
        return solved;
    };
    // Head 1 again, from the corrected marks.
    const bool head1Solved = solveHead(0, head1Context, head1);
    // Solving head 2 overwrites the shared markOffset. Head 1's value is saved, head 2's goes into
    // its own member, and head 1's is put back.
    const QPointF head1Offset = markOffset;
    MarkModule head2;
    const bool head2Solved = solveHead(1, head2Context, head2);
    head2Offset = markOffset;
    markOffset = head1Offset;
    // Located only when both heads are.
    if (head1Solved && head2Solved)
        module.status = permitted > module.results[0].maxExpansion ? QStringLiteral("[Y]") : QStringLiteral("[B]");
    else
        module.status = QStringLiteral("[N]");

    if (head2Solved) {
        // The first record ends with the worse of the two heads, so that a later limit check sees
        // it: 0.10 for head 1 and 0.25 for head 2 leave 0.25.
        const double second = head2.results[platform].maxExpansion;
        if (std::fabs(second) > std::fabs(module.results[0].maxExpansion))
            module.results[0].maxExpansion = second;
    }
    return head1Solved && head2Solved;
}

// --- checks before cutting ---------------------------------------------------

bool CMarkLocatorAction::checkOffsetLimits() const
{
    // True means that a limit is exceeded. Without modules or an unlocated platform there is
    // nothing to judge, and the answer is false. The first value over its limit is logged, with
    // the module's position in the list, and ends the check.
    const int platform = cutterPlatform();
    if (modules.isEmpty() || !platformLocated(platform))
        return false;
    const CGlobalParameter *parameter = CGlobalParameter::instance();
    const bool oneMark = parameter->useOneMarkLocator();
    const double singleLimit = std::fabs(parameter->markLocatorMaxOffset());
    const double limitX = std::fabs(parameter->maxOffsetX());
    const double limitY = std::fabs(parameter->maxOffsetY());
    for (int i = 0; i < modules.size(); ++i) {
        const MarkModule &module = modules.at(i);
        if (oneMark) {
            const ModuleResult &r = module.results[std::size_t(platform - 1)];
            // With a single mark there is no mean to compare with, so the larger of the two
            // offsets is held against its own limit.
            const double v = std::max(std::fabs(r.offsetX), std::fabs(r.offsetY));
            if (v > singleLimit) {
                logInfo(tr("模块%1单点定位偏移量(%2)超过设定偏差值(%3)")
                            .arg(i)
                            .arg(QString::asprintf("%.3f", v), QString::asprintf("%.3f", singleLimit)));
                return true;
            }
            continue;
        }
        const int count = std::clamp(module.markCount, 0, MarkModule::kMaxMarks);
        if (count == 0)
            continue;
        // Deviations from the module's signed mean offset: a uniform shift
        // is the module's offset, not a deviation.
        double meanX = 0.0;
        double meanY = 0.0;
        for (int j = 0; j < count; ++j) {
            const MarkPoint &m = module.marks[std::size_t(j)];
            meanX += m.actualX - m.theoryX;
            meanY += m.actualY - m.theoryY;
        }
        meanX /= count;
        meanY /= count;
        for (int j = 0; j < count; ++j) {
            const MarkPoint &m = module.marks[std::size_t(j)];
            // Two marks shifted by 1.0 and 1.2 in X have a mean of 1.1, so each deviates by 0.1
            // although both moved by a millimetre or more.
            const double devX = std::fabs(m.actualX - m.theoryX - meanX);
            const double devY = std::fabs(m.actualY - m.theoryY - meanY);
            // The small margin lets a deviation equal to the limit pass in spite of rounding.
            if (devX - limitX > 1e-6) {
                logInfo(tr("模块%1X方向定位偏移量(%2)超过设定偏差值(%3)")
                            .arg(i)
                            .arg(QString::asprintf("%.3f", devX), QString::asprintf("%.3f", limitX)));
                return true;
            }
            if (devY - limitY > 1e-6) {
                logInfo(tr("模块%1Y方向定位偏移量(%2)超过设定偏差值(%3)")
                            .arg(i)
                            .arg(QString::asprintf("%.3f", devY), QString::asprintf("%.3f", limitY)));
                return true;
            }
        }
    }
    return false;
}

// True when a module is turned further than allowed. Unlike the offset check it goes through all
// modules, so the log names each one over the limit. It answers false when the check is switched
// off.
bool CMarkLocatorAction::checkAngleLimits() const
{
    const CGlobalParameter *parameter = CGlobalParameter::instance();
    if (modules.isEmpty() || !platformLocated(cutterPlatform()) || !parameter->checkRotate())
        return false;
    const double limit = std::fabs(parameter->rotate());
    const std::size_t platform = std::size_t(currentPlatform() - 1);
    bool exceeded = false;
    for (int i = 0; i < modules.size(); ++i) {
        // The record keeps degrees.
        const double v = std::fabs(modules.at(i).results[platform].angle);
        if (v > limit) {
            logInfo(tr("模块%1旋转角度(%2)超过设定偏差值(%3)")
                        .arg(i)
                        .arg(QString::asprintf("%.3f", v), QString::asprintf("%.3f", limit)));
            exceeded = true;
        }
    }
    return exceeded;
}

// Logs the figures of the modules and asks the user about the first one stretched beyond the
// permitted value. The answer comes back as a QMessageBox button: Ok when nothing was exceeded,
// otherwise Cancel, Retry or Ignore.
int CMarkLocatorAction::checkExpansion() const
{
    const CGlobalParameter *parameter = CGlobalParameter::instance();
    if (parameter->useOneMarkLocator() || modules.isEmpty())
        return QMessageBox::Ok;
    const double permitted = parameter->maxPermitScale();
    const std::size_t platform = std::size_t(currentPlatform() - 1);
    auto f3 = [](double v) { return QString::asprintf("%.3f", v); };
    for (int i = 0; i < modules.size(); ++i) {
        const MarkModule &module = modules.at(i);
        const ModuleResult &r = module.results[platform];
        logInfo(tr("计算涨缩比:%1,设置涨缩比:%2").arg(f3(r.maxExpansion), f3(permitted)));
        logInfo(tr("平移量:X = %1,Y = %2").arg(f3(r.offsetX), f3(r.offsetY)));
        logInfo(tr("旋转角度:X = %1").arg(f3(module.results[0].angle)));
        const int count = std::clamp(module.markCount, 0, MarkModule::kMaxMarks);
        for (int j = 0; j < count; ++j) {
            const MarkPoint &m = module.marks[std::size_t(j)];
            logInfo(tr("模块%1->理论值:[%2](%3,%4)->实际值:(%5,%6)")
                        .arg(i)
                        .arg(j + 1)
                        .arg(f3(m.theoryX), f3(m.theoryY), f3(m.actualX), f3(m.actualY)));
        }
        // Only the corner method measures modules of fewer than three marks.
        const double v = module.markCount < 3 ? module.results[0].moduleScaleValue : r.maxExpansion;
        // A value equal to the permitted one passes.
        if (!(permitted < v))
            continue;
        const QString text = tr("第%1个模块涨缩达%2%,超过允许的最高值(%3%),\n点'取消'则停止加工,点'重试'则重新自动定位,点'忽略'则继续加工")
                                 .arg(module.moduleNo)
                                 .arg(QString::asprintf("%.2f", v), QString::asprintf("%.2f", permitted));
        logInfo(text);
        // The box returns the position of the pressed button, which is translated here. The answer
        // ends the loop, so it stands for the modules after this one too.
        switch (TMessageBox::critical(QString(), text, TMessageBox::CancelRetryIgnore)) {
        case 0:
            return QMessageBox::Cancel;
        case 1:
            return QMessageBox::Retry;
        case 2:
            return QMessageBox::Ignore;
        default:
            break;
        }
    }
    return QMessageBox::Ok;
}

// --- moves to the marks --------------------------------------------------------

namespace {

constexpr int kInPlacePeriodMs = 10000;
constexpr int kInPlacePollMs = 20;
constexpr int kCameraAxisPollMs = 50;
constexpr int kBlockLocatePollMs = 50;
constexpr int kDisturbanceFirmware = 20211209;

// Sends a query to the card and returns its answer. An empty text stands both for a missing card
// and for a failed query.
QString cardText(const QString &command)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    char reply[256] = {0};
    if (!card || !card->GetResponse(reply, int(sizeof reply), command))
        return QString();
    // Ends the text even if the card filled the whole buffer.
    reply[sizeof reply - 1] = 0;
    return QString::fromUtf8(reply);
}

int cardInt(const QString &command)
{
    return replyInt(cardText(command).toLatin1().constData());
}

int motorStatus(int motor)
{
    return cardInt(QStringLiteral("#%1MS").arg(motor));
}

// The card's in-position flag of a motor; a card that does not answer holds
// nothing up.
bool motorInPosition(int motor)
{
    // The variable's number is the motor times 100 plus 5, so motor 4 is asked through M405.
    const QString reply = cardText(QStringLiteral("M%1").arg(motor * 100 + 5));
    return reply.trimmed().isEmpty() || replyInt(reply.toLatin1().constData()) != 0;
}

bool atLimit(int status)
{
    // Bit 0 is the positive limit and bit 1 the negative one; either of them counts.
    return (status & 0x3) != 0;
}

int bit(int status, int n)
{
    return (status >> n) & 1;
}

const QString kBreak = QStringLiteral("\n\r\n\r");

QString markText(const char *source)
{
    // Uses the locator's class name as translation context, so these free functions find their
    // texts next to those of the class's own tr().
    return QCoreApplication::translate("CMarkLocatorAction", source);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString motorState(const QString &label, int status)
{
    // Bits 0 and 1 are the positive and negative limit, bit 4 is in position and bit 5 enabled.
    const auto flag = [status](int n) { return QString::number(bit(status, n)); };
    return markText("%1电机状态：正极限:[%2] 负极限:[%3] 到位:[%4] 使能:[%5]")
               .arg(label, flag(0), flag(1), flag(4), flag(5))
           + kBreak;
}

QString positionLine(const QString &label, double target, double actual)
{
    return markText("%1目标位置：%2 mm,实际位置：%3 mm").arg(label, fixed(target, 3), fixed(actual, 3)) + kBreak;
}

QString deviationLine(const QString &label, double deviation)
{
    return markText("%1实际位置与目标位置偏差：%2 mm").arg(label, fixed(deviation, 3)) + kBreak;
}

QString axisLine(const QString &label, const QString &velocity)
{
    return markText("%1轴%2").arg(label, velocity) + kBreak;
}

QString speedLine(const QString &label, int speed)
{
    return markText("%1轴速度：%2").arg(label, QString::number(speed)) + kBreak;
}

void warnBox(const QString &title, const QString &text)
{
    TMessageBox::warning(title, text);
}

} // namespace

// Any number other than 1 addresses platform 2, the same reading as in platformLocated.
void CMarkLocatorAction::setPlatformLocated(int platform, bool located)
{
    (platform == 1 ? locatedPlatform1 : locatedPlatform2) = located;
}

// Chooses the distance between camera and head for the current platform. The second camera's
// values apply only to platform 2 under axis mode 1 with several cameras.
void CMarkLocatorAction::selectCameraOffsets()
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    if (CHardwareConfig::instance()->axisCtrlMode() == 1 && currentPlatform() == 2 && camera->multiCCDLocation())
        cameraOffset = QPointF(camera->OBSC_X2(), camera->OBSC_Y2());
    else
        cameraOffset = QPointF(camera->OBSC_X(), camera->OBSC_Y());
}

void CMarkLocatorAction::selectCameraForMark(int markNo)
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    const int workMode = KCoilProduction::current()->workMode();
    // Work mode 1 uses the second camera throughout. From mode 2 on the odd rows belong to it,
    // which matches the odd entries of head 2.
    const bool second = workMode == 1 || (workMode >= 2 && markNo % 2 != 0);
    cameraOffset = second ? QPointF(camera->OBSC_X2(), camera->OBSC_Y2()) : QPointF(camera->OBSC_X(), camera->OBSC_Y());
    const int id = second ? camera->rightCCDID() : camera->leftCCDID();
    const double scale = second ? camera->kcr2() : camera->kcr();
    // No recognition here: the stage is still at the previous mark.
    KVisionView *view = KVisionView::instance();
    // Camera, scale and active camera are set only when they differ, so going from mark to mark
    // with one camera leaves the view alone.
    if (view->cameraIndex() != id)
        view->setCameraIndex(id);
    if (view->pixelsPerMM() != scale)
        view->setPixelsPerMM(scale);
    if (camera->usingCCDID() != id)
        camera->setUsingCCDID(id);
    cameraPixelsPerMm = scale;
}

// Brings the camera over a mark given by its theory position. A located platform predicts the
// place through the transform; otherwise the theory position is corrected by the deviation of the
// mark found last. In the synchronous mode nothing moves. The method reports no failure to its
// caller.
void CMarkLocatorAction::moveToMarkPosition(double x, double y, bool wait, const std::atomic<bool> *stop,
                                            const MarkTransformContext *transform, int markNo)
{
    if (CGlobalParameter::instance()->syncLocatorCut())
        return;
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (!manager->card())
        return;
    manager->applyMotorPara(2);
    CHardwareConfig *hardware = CHardwareConfig::instance();
    if (hardware->axisCtrlMode() == 2 || hardware->useDoubleHeadCut())
        selectCameraForMark(markNo);
    else
        selectCameraOffsets();

    const int platform = currentPlatform();
    double tx = 0.0;
    double ty = 0.0;
    double mx = x;
    double my = y;
    if (platformLocated(platform) && transform && !CGlobalParameter::instance()->useOneMarkLocator()
        && transform->mapPoint(x, y, mx, my, true)) {
        // The camera, not the head, has to stand over the mark, so its distance is taken off: a
        // mark at 200 with a camera offset of 50 sends the stage to 150. recognizeCurrentMark adds
        // the same offset back, so both must use one value.
        tx = mx - cameraOffset.x();
        ty = my - cameraOffset.y();
    } else {
        if (platformLocated(platform) && transform && CGlobalParameter::instance()->useOneMarkLocator()) {
            double ox = 0.0;
            double oy = 0.0;
            applyModuleOffset(0.0, 0.0, ox, oy, markNo, hardware->haveCCDAxis());
            lastMarkOffset = QPointF(ox, oy);
        }
        // If the last mark lay 0.4 to the right of its drawn place, this one is approached 0.4
        // further right too, which helps to keep it in the camera's field.
        tx = x - cameraOffset.x() + lastMarkOffset.x();
        ty = y - cameraOffset.y() + lastMarkOffset.y();
    }

    // With a camera axis the camera is moved in X by its own motor, so the target goes there
    // instead of to the common stage move.
    if (hardware->haveCCDAxis()) {
        moveToMarkWithCameraAxis(tx, ty, wait, stop);
        return;
    }
    manager->moveTo(tx, ty);
    // Motor 1 is X for both platforms, while Y is motor 2 on platform 1 and motor 4 on platform 2.
    const int yMotor = platform == 1 ? 2 : 4;
    if (atLimit(motorStatus(1)) || atLimit(motorStatus(yMotor)))
        KWait::sleep(300);
    if (!wait)
        return;
    waitMarkInPlace(tx, ty, stop);
}

// Polls until both axes are within the tolerance. It also ends on a stop, on a limit switch that
// stays active, on a repeated disturbance or when the period is over. The caller is not told
// which; the user gets a box for the failures.
void CMarkLocatorAction::waitMarkInPlace(double tx, double ty, const std::atomic<bool> *stop)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const double tolerance = CUserParaConfig::instance()->inPlaceTol();
    const int platform = currentPlatform();
    const int yMotor = platform == 1 ? 2 : 4;
    const QString yName = platform == 1 ? QStringLiteral("Y1") : QStringLiteral("Y2");
    const bool checkDisturbance = manager->getCardVersion() >= kDisturbanceFirmware;
    const QString commError = tr("同步移到定点位置查询通讯错误");
    auto inPlace = [&](double px, double py) {
        return std::fabs(tx - px) <= tolerance && std::fabs(ty - py) <= tolerance;
    };

    QElapsedTimer period;
    period.start();
    bool disturbed = false;
    for (;;) {
        if (stop && *stop)
            return;
        double px = 0.0;
        double py = 0.0;
        if (!manager->getPosition(&px, &py)) {
            // A failed read is tried again until the period is over, so a short break in
            // communication does not end the wait.
            if (period.elapsed() > KWait::scaled(kInPlacePeriodMs)) {
                warnBox(QString(), commError);
                return;
            }
            continue;
        }
        if (inPlace(px, py))
            return;

        int xStatus = motorStatus(1);
        int yStatus = motorStatus(yMotor);
        // The status is read again after a second, and the box appears only if a limit is still
        // active. The text is built from the second reading, so it names the limits that lasted.
        if (atLimit(xStatus) || atLimit(yStatus)) {
            KWait::sleep(1000);
            xStatus = motorStatus(1);
            yStatus = motorStatus(yMotor);
            QString text = tr("移动定位点时,");
            if (bit(xStatus, 0))
                text += tr("X轴碰到正极限");
            if (bit(xStatus, 1))
                text += tr("X轴碰到负极限");
            if (bit(yStatus, 0))
                text += tr("%1轴碰到正极限").arg(yName);
            if (bit(yStatus, 1))
                text += tr("%1轴碰到负极限").arg(yName);
            if (atLimit(xStatus) || atLimit(yStatus)) {
                warnBox(QString(), text);
                return;
            }
        }

        // On cards that support the query, a failed velocity query is taken as a stop caused by a
        // disturbed limit signal.
        if (checkDisturbance) {
            KCutter *cutter = KCutter::instance();
            int failed = 0;
            if (!cutter->queryMotorVelocity(1))
                failed = 1;
            else if (!cutter->queryMotorVelocity(yMotor))
                failed = yMotor;
            if (failed) {
                const QString axis = failed == 1 ? QStringLiteral("X") : platform == 1 ? QStringLiteral("Y")
                                                                                      : QStringLiteral("Y2");
                // The first disturbance sends the move again. The flag covers both axes, so a
                // second one on either axis ends the wait with a box.
                if (!disturbed) {
                    manager->moveTo(tx, ty);
                    disturbed = true;
                    // X of platform 2 keeps its period running.
                    if (!(failed == 1 && platform == 2))
                        period.restart();
                    qWarning().noquote()
                        << tr("%1轴极限信号受到干扰触发，导致平台%2停止，需要重新移动到目标位置").arg(axis).arg(platform);
                    continue;
                }
                const QString text = tr("%1轴极限受到干扰触发，请处理干扰后重新加工").arg(axis);
                qWarning().noquote() << text;
                warnBox(tr("%1轴极限受到干扰触发").arg(axis), text);
                return;
            }
        }
        if (period.elapsed() > KWait::scaled(kInPlacePeriodMs))
            break;
        KWait::sleep(kInPlacePollMs);
    }

    // The stage may have arrived between the last poll and the end of the period, so one more
    // reading decides before a time-out is reported.
    double px = 0.0;
    double py = 0.0;
    if (!manager->getPosition(&px, &py)) {
        warnBox(QString(), commError);
        return;
    }
    if (inPlace(px, py)) {
        qWarning().noquote() << tr("同步移到定位点超时之后再次查询恢复正常");
        return;
    }
    reportMarkTimeout(tx, ty, px, py, tolerance);
}

// Collects target, position, motor status and speed into the time-out message. With one late axis
// the text covers that axis, with two it covers both.
void CMarkLocatorAction::reportMarkTimeout(double tx, double ty, double px, double py, double tolerance)
{
    const int platform = currentPlatform();
    const bool second = platform == 2;
    const int yMotor = second ? 4 : 2;
    const QPointF zero = CMotionControlManager::instance()->getRelZero();
    // The positions come in relative to the platform's zero. Adding the zero shows them as machine
    // coordinates, and the deviations stay the same.
    const double targetX = tx + zero.x();
    const double targetY = ty + zero.y();
    const double actualX = px + zero.x();
    const double actualY = py + zero.y();
    const bool xLate = std::fabs(tx - px) > std::fabs(tolerance);
    const bool yLate = std::fabs(ty - py) > std::fabs(tolerance);
    const bool both = xLate && yLate;
    const int xStatus = motorStatus(1);
    const int yStatus = motorStatus(yMotor);
    const QString xVelocity = cardText(QStringLiteral("#1V"));
    const QString yVelocity = cardText(QStringLiteral("#%1V").arg(yMotor));
    const int xSpeed = cardInt(QStringLiteral("I124"));
    // The number follows the motor: I124 for motor 1, I224 for motor 2 and I424 for motor 4.
    const int ySpeed = cardInt(QStringLiteral("I%1").arg(yMotor * 100 + 24));
    const QString y2 = second ? QStringLiteral("Y2") : QStringLiteral("Y");

    QString title;
    if (both)
        title = second ? tr("X、Y2轴未能及时到达定位点报警提示\n\r\n\r") : tr("XY轴未能及时到达定位点报警提示\n\r\n\r");
    else if (xLate)
        title = tr("X轴未能及时到达定位点报警提示\n\r\n\r");
    else
        title = second ? tr("Y2 轴未能及时到达定位点报警提示\n\r\n\r") : tr("Y轴未能及时到达定位点报警提示\n\r\n\r");
    title += tr("请检查驱动器是否有报警和刚性是否满足要求");

    QString text;
    if (both) {
        text += motorState(second ? QString() : QStringLiteral("X"), xStatus);
        text += motorState(second ? QStringLiteral("Y2 ") : QString(), yStatus);
        text += axisLine(QStringLiteral("X"), xVelocity);
        text += axisLine(QStringLiteral("Y"), yVelocity);
        text += positionLine(QStringLiteral("X"), targetX, actualX);
        text += positionLine(y2, targetY, actualY);
        text += deviationLine(QStringLiteral("X"), actualX - targetX);
        text += deviationLine(y2, actualY - targetY);
    } else {
        text += motorState(QString(), xLate ? xStatus : yStatus);
        text += xLate ? axisLine(QStringLiteral("X"), xVelocity) : axisLine(QStringLiteral("Y"), yVelocity);
        text += xLate ? positionLine(QString(), targetX, actualX) : positionLine(QString(), targetY, actualY);
        text += deviationLine(QString(), xLate ? actualX - targetX : actualY - targetY);
    }
    text += markText("允许公差：%1 mm").arg(fixed(tolerance, 4)) + kBreak;
    text += markText("同步到位时间：%1 ms").arg(kInPlacePeriodMs) + kBreak;
    if (both) {
        text += speedLine(QStringLiteral("X"), xSpeed);
        text += speedLine(y2, ySpeed);
    } else {
        text += speedLine(QString(), xLate ? xSpeed : ySpeed);
    }
    warnBox(title, text);
}

// Moves the camera in X with motor 8 and the platform in Y with its own motor, then waits for
// both. Used in place of the common stage move when the machine has a camera axis.
void CMarkLocatorAction::moveToMarkWithCameraAxis(double x, double y, bool wait, const std::atomic<bool> *stop)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    if (!card)
        return;
    const int platform = currentPlatform();
    const int yMotor = platform == 1 ? 2 : 4;
    double zx = 0.0;
    double zy = 0.0;
    if (platform == 1)
        card->GetZero(&zx, &zy);
    else
        card->GetZero2(&zx, &zy);
    // These motors are addressed in absolute coordinates, so the platform's zero is added: 150
    // with a zero of 20 goes to 170. Feedback is compared with the same absolute targets.
    const double targetX = x + zx;
    const double targetY = y + zy;
    manager->moveToFree(yMotor, targetY);
    manager->moveToFree(8, targetX);
    if (!wait)
        return;

    const double tolerance = CUserParaConfig::instance()->inPlaceTol();
    QElapsedTimer period;
    period.start();
    double ax = 0.0;
    double ay = 0.0;
    for (;;) {
        manager->getPositionFree(8, &ax);
        manager->getPositionFree(yMotor, &ay);
        // Arrival is tested before the stop flag, so a move that is already complete ends as such.
        if (std::fabs(ax - targetX) <= tolerance && std::fabs(ay - targetY) <= tolerance)
            return;
        if (stop && *stop)
            return;
        if (period.elapsed() > KWait::scaled(kInPlacePeriodMs))
            break;
        KWait::sleep(kCameraAxisPollMs);
    }
    const int cameraStatus = motorStatus(8);
    const int yStatus = motorStatus(yMotor);
    const QString cameraVelocity = cardText(QStringLiteral("#8V"));
    const QString yVelocity = cardText(QStringLiteral("#%1V").arg(yMotor));
    const int cameraUsed = cardInt(QStringLiteral("I800")) != 0;
    const int yUsed = cardInt(QStringLiteral("I%1").arg(yMotor * 100)) != 0;
    const auto motorLine = [](const QString &velocity, int status, int used) {
        const auto flag = [status](int n) { return QString::number(bit(status, n)); };
        return QStringLiteral("[%1]\n  PLIM:[%2] NLIM:[%3] INPOS:[%4] EA:[%5] USE:[%6]\n")
            .arg(velocity, flag(0), flag(1), flag(4), flag(5), QString::number(used));
    };
    QString text = markText("平台%1未到达指定位置：\n").arg(platform);
    // The first line of positions takes the zero off again, so the message shows both the
    // coordinates the caller asked for and the machine's own.
    text += markText("[相对]目标位置:(%1,%2) 实际位置:(%3,%4)\n")
                .arg(fixed(x, 3), fixed(y, 3), fixed(ax - zx, 3), fixed(ay - zy, 3));
    text += markText("[绝对]目标位置:(%1,%2) 实际位置:(%3,%4)\n")
                .arg(fixed(targetX, 3), fixed(targetY, 3), fixed(ax, 3), fixed(ay, 3));
    text += markText("到位偏差:(%1,%2) 允许公差：[%3] 超时时间：[%4] ms\n")
                .arg(fixed(ax - targetX, 3), fixed(ay - targetY, 3), fixed(tolerance, 3),
                     QString::number(kInPlacePeriodMs));
    text += QStringLiteral("X:") + motorLine(cameraVelocity, cameraStatus, cameraUsed);
    text += QStringLiteral("Y2:") + motorLine(yVelocity, yStatus, yUsed);
    warnBox(QString(), text);
}

// Switches the view to type 2 and selects the template bound to the row. Both are changed only
// when they differ, and a row without a place in the list changes nothing.
void CMarkLocatorAction::applyMarkTemplate(int index)
{
    if (index < 0 || index >= templateNames.size())
        return;
    KVisionView *view = KVisionView::instance();
    if (view->typeIndex() != 2)
        view->setTypeIndex(2);
    KContourView *contours = KContourView::instance();
    const QString name = templateNames.at(index);
    if (contours->currentName() != name)
        contours->setCurrentName(name);
    // Painted on its own thread; the block locate runs on the cutter's.
    QMetaObject::invokeMethod(contours, [contours] { contours->update(); }, Qt::AutoConnection);
}

// Locates one block while cutting: it takes the offset and angle seen by the camera straight into
// the first module, with no solve. followFirstModule then applies such a result to the job points.
// False leaves the platform unlocated.
bool CMarkLocatorAction::syncLocateBlock(double x, double y, int blockNo)
{
    const int platform = currentPlatform();
    if (modules.isEmpty()) {
        // Nowhere to keep a result: the blocks are cut unlocated.
        setPlatformLocated(platform, false);
        return false;
    }
    MarkModule &first = modules.first();
    const int count = std::clamp(first.markCount, 0, MarkModule::kMaxMarks);
    for (int j = 0; j < count; ++j) {
        const MarkPoint &mark = first.marks[std::size_t(j)];
        // The caller names the mark by its position, and the table row is needed to find the
        // template. The first module's marks come first in the table, so j is the row as well.
        if (std::fabs(mark.theoryX - x) < 0.01 && std::fabs(mark.theoryY - y) < 0.01) {
            if (CGlobalParameter::instance()->markPointBindMode())
                applyMarkTemplate(j);
            break;
        }
    }

    const int timeout = int(CameraSettingParameter::instance()->maxRecognizeDelay());
    KVisionView *view = KVisionView::instance();
    QPointF offset;
    double angle = 0.0;
    QElapsedTimer waited;
    waited.start();
    // Asks until the camera gives a result or the time is over. On a time-out the flag is taken
    // down, so this block is not cut with the result of an earlier one.
    while (!view->getResult(offset, angle)) {
        if (waited.elapsed() > KWait::scaled(timeout)) {
            setPlatformLocated(platform, false);
            return false;
        }
        KWait::sleep(kBlockLocatePollMs);
    }
    ModuleResult &result = first.results[std::size_t(platform - 1)];
    result.offsetX = offset.x();
    result.offsetY = offset.y();
    result.angle = angle;
    logInfo(tr("第%1个块同步定位切割识别结果: 平移量: X = %2, Y = %3, 旋转角度: %4")
                .arg(blockNo)
                .arg(offset.x(), 0, 'f', 3)
                .arg(offset.y(), 0, 'f', 3)
                .arg(angle, 0, 'f', 3));
    // Raised after the offsets and the angle are stored, because a mapping takes the flag as its
    // permission to read them.
    setPlatformLocated(platform, true);
    return true;
}

// --- applying located results -----------------------------------------------

void CMarkLocatorAction::applyLocatingResults()
{
    // Turns the common shift of the first module into a new zero of the card and solves all
    // modules against it. The two dual-head cases tested below are left out.
    CHardwareConfig *hardware = CHardwareConfig::instance();
    KCoilProduction *coil = KCoilProduction::current();
    if (hardware->axisCtrlMode() == 2
        && ((CUserParaConfig::instance()->useAutoProcess() && coil->multSectionCut() != 0
             && hardware->lengCutType() == 0)
            || (coil->workMode() == 2 && !modules.isEmpty())))
        return;
    if (modules.isEmpty())
        return;
    const int platform = currentPlatform();
    const std::size_t context = platform == 1 ? 0 : 1;
    const MarkTransformContext shift = modules.first().transforms[context];
    // False means that the marks were not changed, so the transforms are still right and the
    // located flag can stay as it is.
    if (!applyZeroCorrection(shift, nullptr))
        return;
    // Solving again would leave the small remainder after the correction in markOffset. The value
    // from before is kept for those who ask for the offset.
    const QPointF keptOffset = markOffset;
    // The platform counts as located only when every module solves again.
    bool all = true;
    // The call stands before the test of the running result, so the remaining modules are solved
    // even after one has failed.
    for (MarkModule &module : modules)
        all = calcModuleTransform(module, module.transforms[context]) && all;
    setPlatformLocated(platform, all);
    markOffset = keptOffset;
    if (!all)
        KCutter::instance()->alarm(AlarmLampAndBuzzer, 500, 4, 500);
}

namespace {

bool askYes(QMessageBox::Icon icon, const QString &text)
{
    const QList<KInteraction::MessageButton> buttons {{QMessageBox::Yes, CMarkLocatorAction::tr("是")},
                                                      {QMessageBox::No, CMarkLocatorAction::tr("否")}};
    // The answer is the position in the list of buttons, so 0 is yes.
    return KInteraction::askWithButtons(icon, QString(), text, buttons) == 0;
}

} // namespace

// Chooses the transforms to fill: context 0 for platform 1, context 1 for platform 2. In the
// dual-head mode on platform 1, contexts 0 and 2 hold head 1 and head 2.
bool CMarkLocatorAction::solveForApply(MarkModule &module, bool firstModule)
{
    if (currentPlatform() == 1) {
        if (dualHeadMode())
            return calcDualHeadTransform(module, module.transforms[0], module.transforms[2], firstModule);
        return calcModuleTransform(module, module.transforms[0]);
    }
    return calcModuleTransform(module, module.transforms[1]);
}

// Solves the modules from the marks already recognised, without moving the stage. Fewer than two
// marks end it at once. The outcome is told by alarm and table, and kept in repeatResult.
void CMarkLocatorAction::markLocatorApply()
{
    if (getMarkCount() < 2)
        return;
    KCutter *cutter = KCutter::instance();
    if (modules.isEmpty()) {
        cutter->alarm(AlarmLampAndBuzzer, 1000, 2, 500);
        refreshTableData();
        return;
    }
    const int platform = currentPlatform();
    const bool checkCount = CGlobalParameter::instance()->checkMarkNumBeforeLoc();
    bool all = true;
    for (int i = 0; i < modules.size(); ++i) {
        MarkModule &module = modules[i];
        // Two or three marks can be solved but describe the deformation less fully, so the user
        // may decline. That ends the whole calculation.
        if (checkCount && (module.markCount == 2 || module.markCount == 3)
            && !askYes(QMessageBox::Warning, tr("Mark点个数少于四个,是否继续计算变形参数?"))) {
            // The modules left unsolved must not be cut as located.
            if (i > 0)
                setPlatformLocated(platform, false);
            return;
        }
        all = solveForApply(module, i == 0) && all;
        // Follows the running result, so one failed module keeps the flag down even if the later
        // ones solve.
        setPlatformLocated(platform, all);
    }

    repeatResult = all;
    if (all) {
        cutter->alarm(AlarmBuzzerOnly, 1000, 1, 500);
        const double permitted = CGlobalParameter::instance()->maxPermitScale();
        const bool tooLarge = std::any_of(modules.cbegin(), modules.cend(), [&](const MarkModule &module) {
            return module.results[std::size_t(platform - 1)].maxExpansion > permitted;
        });
        // Answering no skips only the correction of the zero. The solved transforms stay in use
        // and the platform remains located.
        if (!tooLarge || askYes(QMessageBox::Question, tr("变形参数涨缩量过大，是否仍使用此变形参数？")))
            applyLocatingResults();
    } else {
        cutter->alarm(AlarmLampAndBuzzer, 1000, 2, 500);
    }
    refreshTableData();
}

// ---- Navigation and the reset of the vision dialog ----

void CMarkLocatorAction::navigateToMark(int row)
{
    // A row without a mark changes nothing. Otherwise the row becomes both current and selected,
    // which the next and previous buttons build on.
    int moduleIndex = 0;
    const MarkPoint *mark = markAt(row, &moduleIndex);
    if (!mark)
        return;
    setCurrentIndex(row);
    setSelectIndex(row);
    // Copied, so the move works with the position found here and no longer needs the pointer.
    const double x = mark->theoryX;
    const double y = mark->theoryY;
    if (CGlobalParameter::instance()->markPointBindMode())
        applyMarkTemplate(row);
    KVisionView *view = KVisionView::instance();
    view->setRefreshIndex(0);
    const MarkTransformContext &transform = modules[moduleIndex].transforms[std::size_t(currentPlatform() - 1)];
    // Commands the move without waiting for arrival, so the dialog is not held up. There is no
    // stop flag to pass, and the module's transform predicts the place once the platform is
    // located.
    moveToMarkPosition(x, y, false, nullptr, &transform, row);
    view->setRefreshIndex(1);
}

void CMarkLocatorAction::markLocatorFirst()
{
    if (getMarkCount() > 0)
        navigateToMark(0);
}

void CMarkLocatorAction::markLocatorLast()
{
    const int count = getMarkCount();
    if (count > 0)
        navigateToMark(count - 1);
}

void CMarkLocatorAction::markLocatorNext()
{
    const int count = getMarkCount();
    if (count <= 0 || selectIndex() < 0 || selectIndex() >= count)
        return;
    const int next = currentIndex() + 1;
    // After the last mark comes the first: with five marks, 4 leads to 0. An index outside the
    // range also goes to 0.
    navigateToMark(next >= count || next < 0 ? 0 : next);
}

void CMarkLocatorAction::markLocatorPre()
{
    const int count = getMarkCount();
    if (count <= 0 || selectIndex() < 0 || selectIndex() >= count)
        return;
    const int previous = currentIndex() - 1;
    // Runs the other way round: with five marks, 0 leads to 4.
    navigateToMark(previous < 0 || previous >= count ? count - 1 : previous);
}

void CMarkLocatorAction::markLocatorCurrent()
{
    const int count = getMarkCount();
    if (count <= 0 || selectIndex() < 0 || selectIndex() >= count)
        return;
    navigateToMark(selectIndex());
}

// Recognises the selected mark where the stage now stands, on the caller's thread and without a
// move.
void CMarkLocatorAction::markLocatorManualRecognition()
{
    if (modules.isEmpty())
        return;
    // Written directly and not through the setter, so no change signal goes out.
    m_currentIndex = selectIndex();
    selectCameraOffsets();
    const std::atomic<bool> stop {false};
    m_failureTold = false;
    // Some failures have shown their own box by now. The flag, cleared just before the call, keeps
    // the user from reading two messages for one failure.
    if (!recognizeCurrentMark(&stop, false, false) && !m_failureTold)
        TMessageBox::warning(QString(), tr("识别失败！"));
}

// Returns the marks to the unrecognised state but keeps their theory positions and templates. The
// located flag falls too, because the positions behind the transforms are gone.
void CMarkLocatorAction::resetMarkRecognitionData()
{
    if (modules.isEmpty())
        return;
    qInfo().noquote() << tr("重置Mark点识别结果");
    for (MarkModule &module : modules) {
        // Both platforms: a value of the other platform would outlive the
        // marks it was measured on.
        for (ModuleResult &result : module.results) {
            result.maxExpansion = 0.0;
            result.moduleScaleValue = 0.0;
        }
        const int used = std::clamp(module.markCount, 0, MarkModule::kMaxMarks);
        for (int j = 0; j < used; ++j) {
            module.marks[std::size_t(j)].actualX = 0.0;
            module.marks[std::size_t(j)].actualY = 0.0;
        }
        module.recognized.fill(false);
        module.status = QStringLiteral("[N]");
    }
    lastMarkOffset = QPointF(0, 0);
    // With a camera axis only the flag of the current platform falls, and the other platform keeps
    // its own; otherwise both are cleared.
    if (CHardwareConfig::instance()->haveCCDAxis()) {
        setPlatformLocated(currentPlatform(), false);
    } else {
        locatedPlatform1 = false;
        locatedPlatform2 = false;
    }
    refreshTableData();
}

// --- locating runs -------------------------------------------------------------

namespace {

constexpr int kRecognizePollMs = 50;
constexpr int kPausePollMs = 20;
constexpr int kRefineTimeoutMs = 5000;
constexpr int kBuzzerPulseMs = 1000;
constexpr int kFocusTimeoutMs = 10000;
constexpr double kFocusTolerance = 0.02;
constexpr double kRefineTolerance = 0.02;
const char *const kIdleCaption = "   自动定位";
const char *const kRunningCaption = "   停止定位";

// The camera's Z axis, or 0 when no Z move is made.
int cameraZAxis()
{
    if (CGlobalParameter::instance()->noUseAxisZ())
        return 0;
    // Axis mode 1 with a camera axis uses axis 7 when a second Z exists; the other machines use
    // axis 3. Callers skip the focus move on 0.
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    if (hardware->axisCtrlMode() == 1 && hardware->haveCCDAxis())
        return hardware->haveAxisZ2() ? 7 : 0;
    return hardware->haveAxisZ() ? 3 : 0;
}

double focusHeight(int platform)
{
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    // The user's offset is added for both platforms; only the base height differs.
    return (platform == 2 ? camera->ZFCC2() : camera->ZFCC()) + CUserParaConfig::instance()->focusOffset();
}

void sleepSettling()
{
    // The setting is taken without its sign, so a negative delay waits just as long.
    KWait::sleep(int(std::fabs(CameraSettingParameter::instance()->recognizeDelay())));
}

// How long the motors may take to report in position once they are there.
constexpr int kInPositionWaitMs = 2000;

// Waits while the locating is paused; true when stop is set. A stop ends
// the pause too, so that the exit never waits for a resume.
bool pausedThenStopped(const std::atomic<bool> &paused, const std::atomic<bool> *stop)
{
    while (paused && !(stop && *stop))
        KWait::sleep(kPausePollMs);
    return stop && *stop;
}

// The platform the camera axis carries: the mark-locating platform while
// the two-platform production runs with automatic production, else the
// cutter's current one.
int cameraAxisPlatform()
{
    KCutter *cutter = KCutter::instance();
    if (KTwoPlatformProduction::current()->isRunning() && CUserParaConfig::instance()->useAutoProcess())
        return cutter->getCurMarkLocPlatNo() == 1 ? 1 : 2;
    return cutter->getCurPlatNo() == 1 ? 1 : 2;
}

// The stage position under the camera, relative to the platform's zero.
bool stagePosition(double &px, double &py)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (!CHardwareConfig::instance()->haveCCDAxis())
        return manager->getPosition(&px, &py);
    HIMCCBase *card = manager->card();
    if (!card)
        return false;
    const int platform = cameraAxisPlatform();
    double zx = 0.0;
    double zy = 0.0;
    double x = 0.0;
    bool read = false;
    if (platform == 1) {
        card->GetZero(&zx, &zy);
        read = card->GetPos(&x, &py, nullptr, nullptr);
    } else {
        card->GetZero2(&zx, &zy);
        read = card->GetPos2(&x, &py, nullptr, nullptr);
    }
    double axis8 = 0.0;
    if (!read || !manager->getPositionFree(8, &axis8))
        return false;
    // X comes from the camera motor in absolute coordinates, so the platform's zero is taken off.
    // Y is used as the card's position query gives it. If either read fails the method returns
    // false, and the values must not be used.
    px = axis8 - zx;
    return true;
}

// Whether the vacuum input of the active platform reports the material held.
bool vacuumHeld(int platform)
{
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    int function = -1;
    if (hardware->axisCtrlMode() == 0)
        function = 5; // 真空吸附到位
    else if (hardware->axisCtrlMode() == 1)
        function = platform == 1 ? 21 : 22; // 左吸附到位, 右吸附到位
    else
        return false;
    // Both start as false, and the input counts only when the reading is valid. A failed reading
    // thus means not held, and so does an input the machine has not configured.
    bool on = false;
    bool valid = false;
    CMotionControlManager::instance()->getGpioInCustom(hardware->gpioInput().value(function, -1), on, valid);
    return valid && on;
}

} // namespace

// Reserves the locator for one run. After true the caller must call start(), because the running
// flag is up and is cleared only at the end of a run.
bool CMarkLocatorAction::claimRun()
{
    if (m_released)
        return false;
    bool idle = false;
    // Test and set are one atomic step, so of two callers arriving together one gets the run and
    // the other false.
    if (!running.compare_exchange_strong(idle, true))
        return false;
    // The previous run has cleared running; its thread is at its very end.
    wait();
    // Cleared after the claim. Before it, this could erase a stop meant for a run still under way.
    stopRequested = false;
    return true;
}

// Releases a caller that waits for a result which no run will bring. While a run is executing the
// request is left to finishRun.
void CMarkLocatorAction::dropIdleRequest()
{
    // An executing run ends the request itself.
    if (running)
        return;
    repeatResult = false;
    repeatRequest = false;
}

int CMarkLocatorAction::recognitionType() const
{
    return KVisionView::instance()->typeIndex();
}

void CMarkLocatorAction::setRecognitionType(int type)
{
    KVisionView *view = KVisionView::instance();
    if (view->typeIndex() != type)
        view->setTypeIndex(type);
}

// Starts a run for a caller that waits on repeatRequest and then reads repeatResult. The old
// offsets are zeroed, so the first mark is not approached with the deviation of an earlier job.
void CMarkLocatorAction::startRecognition(bool keepIndex)
{
    logInfo(tr("Mark点识别"));
    lastMarkOffset = QPointF(0, 0);
    markOffset = QPointF(0, 0);
    head2Offset = QPointF(0, 0);
    if (!claimRun()) {
        // The executing run keeps its own caller's request.
        repeatResult = false;
        dropIdleRequest();
        return;
    }
    repeatResult = true;
    // Set before the start, because even a run that ends at once must find the request in
    // finishRun. The result set above is provisional; the end of the run replaces it.
    repeatRequest = true;
    restartFromFirst = !keepIndex;
    start();
}

// One button for start and stop: the caption decides which. A true argument keeps the current
// mark, so an interrupted run goes on from there.
void CMarkLocatorAction::markLocatorStartauto(bool bResetMarkRecog)
{
    restartFromFirst = !bResetMarkRecog;
    if (autoStart() != QString::fromUtf8(kIdleCaption)) {
        // The run clears running itself when it ends at its next check.
        if (!running)
            TMessageBox::information(QString(), tr("没有任务活动"));
        stopRequested = true;
        setAutoStart(QString::fromUtf8(kIdleCaption));
        CMotionControlManager::instance()->applyMotorPara(3);
        dropIdleRequest();
        return;
    }
    // The empty list is tested first, because a successful claim would leave the running flag up
    // with no run to clear it.
    if (modules.isEmpty() || !claimRun()) {
        dropIdleRequest();
        return;
    }
    // Before the start: a run that ends at once leaves the idle caption.
    setAutoStart(QString::fromUtf8(kRunningCaption));
    start();
}

// Ends both threads and bars new runs. The flag for that is set first, since a run claimed after
// the joins would outlive them. The stop flags are raised before any waiting, so both threads can
// wind down at the same time.
void CMarkLocatorAction::release()
{
    m_released = true;
    autoRepeatThread.stopRequested = true;
    stopRequested = true;
    const std::pair<QThread *, QString> threads[] = {
        {&autoRepeatThread, QStringLiteral("CAutoRepeatMarkLocThreadCallback")},
        {this, QStringLiteral("CMarkLocatorAction")}};
    QCoreApplication *application = QCoreApplication::instance();
    const bool onGuiThread =
        application && !applicationEnding && application->thread() == QThread::currentThread();
    for (const auto &thread : threads) {
        // A thread cannot wait for its own end, so when called from one of the two, that one is
        // passed over.
        if (thread.first == QThread::currentThread())
            continue;
        // On the GUI thread their boxes are answered meanwhile.
        if (!onGuiThread || !KThreadStop::waitHandlingEvents(thread.first, KThreadStop::deadlineMs))
            KThreadStop::join(thread.first, thread.second, onGuiThread ? 0 : KThreadStop::deadlineMs);
    }
}

// Body of the locating thread: focus, visit the marks, solve, report. Each way out goes through
// finishRun, which restores the caption, answers a waiting caller and clears the running flag.
void CMarkLocatorAction::run()
{
    running = true;
    m_failureTold = false;
    LocateOutcome outcome = Located;
    if (modules.isEmpty()) {
        TMessageBox::information(QString(), tr("没有要识别的选中项"));
        m_failureTold = true;
        finishRun(RecognitionFailed);
        return;
    }

    CMotionControlManager *manager = CMotionControlManager::instance();
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    const int zAxis = cameraZAxis();
    if (zAxis != 0 && manager->card()) {
        // Work mode 0 focuses one camera, mode 1 the second and higher modes both. Axis mode 2 has
        // its Z motors on axes 5 and 6, the other machines on 3 and 7.
        const int workMode = KCoilProduction::current()->workMode();
        const bool first = workMode != 1;
        const bool second = workMode >= 1;
        if (hardware->axisCtrlMode() != 2) {
            if (workMode >= 2) {
                manager->moveToAxis(3, focusHeight(1));
                manager->moveToAxis(7, focusHeight(2));
            } else if (workMode == 1) {
                manager->moveToAxis(7, focusHeight(2));
            } else {
                manager->moveToAxis(zAxis, focusHeight(currentPlatform()));
            }
        } else {
            if (first)
                manager->moveToAxis(5, focusHeight(1));
            if (second)
                manager->moveToAxis(6, focusHeight(2));
        }
    }

    if (restartFromFirst && currentIndex() != 0)
        setCurrentIndex(0);
    if (!locateMarks(&stopRequested, &outcome)) {
        finishRun(outcome);
        return;
    }
    // A single mark gives no pairs to solve. Its offset and angle were stored on recognition, so
    // the platform counts as located as soon as all marks are found.
    if (CGlobalParameter::instance()->useOneMarkLocator())
        setPlatformLocated(currentPlatform(), true);
    else if (!solveLocatedModules())
        outcome = CalculationFailed;
    finishRun(outcome);
}

// Solves all modules after a run and sets the located flag from the common result. The platform is
// the mark-locating one with a camera axis and the cutter's otherwise; the dual-head mode without
// a camera axis stays with platform 1.
bool CMarkLocatorAction::solveLocatedModules()
{
    const bool dualHead = dualHeadMode();
    int platform = 1;
    std::size_t context = 0;
    if (CHardwareConfig::instance()->haveCCDAxis())
        platform = KCutter::instance()->getCurMarkLocPlatNo() == 1 ? 1 : 2;
    else if (!dualHead)
        platform = cutterPlatform();
    context = platform == 1 ? 0 : 1;
    // Located only when every module computes: a module left unsolved must
    // not be cut through an old transform.
    bool all = true;
    for (int i = 0; i < modules.size(); ++i) {
        MarkModule &module = modules[i];
        if (dualHead && !CHardwareConfig::instance()->haveCCDAxis())
            all = calcDualHeadTransform(module, module.transforms[0], module.transforms[2], i == 0) && all;
        else
            all = calcModuleTransform(module, module.transforms[context]) && all;
    }
    setPlatformLocated(platform, all);
    // The dual-head solve has corrected the zero already with its first module, so the correction
    // must not follow a second time.
    if (all && !dualHead)
        applyLocatingResults();
    return all;
}

// Brings a run to its end. The flags are cleared last, after table, caption and index are in
// order, because a new run may start as soon as they fall.
void CMarkLocatorAction::finishRun(LocateOutcome outcome)
{
    // Saved here, since rebuilding the table sets the current index to 0.
    const int endedAt = currentIndex();
    lastOutcome = outcome;
    refreshTableData();
    // The rebuilt table starts at the first mark; a run that ended at a mark
    // keeps it current, so that going on (the locating failure's "否")
    // starts there instead of visiting the found marks again.
    if (outcome == RecognitionFailed || outcome == UserAborted)
        setCurrentIndex(endedAt);
    setAutoStart(QString::fromUtf8(kIdleCaption));
    restartFromFirst = false;
    if (repeatRequest) {
        // The waiting caller reads the result once the request is gone, and
        // may start the next run at once.
        repeatResult = outcome == Located;
        // The order matters: the result first, then the running flag, then the request. A caller
        // woken by the last one finds the result ready, and its next claim succeeds.
        running = false;
        repeatRequest = false;
        return;
    }
    // A failed calculation gets no message here, because the missing mark or the failed solve has
    // shown its own box.
    if (outcome == Located)
        repeatResult = true;
    else if (outcome == RecognitionFailed && !m_failureTold)
        // One failure, one message: a box that told it already is enough.
        TMessageBox::information(QString(), tr("识别失败"));
    else if (outcome == UserAborted)
        TMessageBox::information(QString(), tr("用户中止"));
    running = false;
}

// Visits the marks from the current index to the last: move, focus, settle, recognise and, if
// asked, refine. Starting at the current index lets an interrupted run go on where it ended. On
// false the outcome holds the reason, if the caller wants it.
bool CMarkLocatorAction::locateMarks(const std::atomic<bool> *stop, LocateOutcome *outcome)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    KVisionView *view = KVisionView::instance();
    auto fail = [outcome](LocateOutcome why) {
        if (outcome)
            *outcome = why;
        return false;
    };
    for (int i = currentIndex(); i < getMarkCount(); ++i) {
        int moduleIndex = 0;
        // Finds the module along with the mark, as the approach needs that module's transform. A
        // row without a mark ends the loop.
        const MarkPoint *mark = markAt(i, &moduleIndex);
        if (!mark)
            break;
        const double x = mark->theoryX;
        const double y = mark->theoryY;
        setCurrentIndex(i);
        view->setRefreshIndex(0);
        const int platform = currentPlatform();
        moveToMarkPosition(x, y, true, stop, &modules[moduleIndex].transforms[std::size_t(platform - 1)], i);

        const int zAxis = cameraZAxis();
        if (zAxis != 0 && manager->card()) {
            // Stands in when no stop flag was passed, because the focus move takes a reference.
            const std::atomic<bool> never {false};
            const std::atomic<bool> &flag = stop ? *stop : never;
            if (hardware->axisCtrlMode() == 2) {
                const bool head1 = KCutter::instance()->getCurCutHeadNo() == 1;
                manager->moveSync(flag, head1 ? AxisX2 : AxisY2, focusHeight(head1 ? 1 : 2), kFocusTolerance,
                                  kFocusTimeoutMs);
            } else {
                manager->moveSync(flag, TAxisType(zAxis), focusHeight(platform), kFocusTolerance, kFocusTimeoutMs);
            }
        }
        // Must come before the recognition: a frame taken while the stage still swings would shift
        // the mark's measured place.
        settleAtMark(stop);
        view->setRefreshIndex(1);
        if (pausedThenStopped(paused, stop))
            return fail(UserAborted);
        if (CGlobalParameter::instance()->markPointBindMode())
            applyMarkTemplate(i);
        // Material not held by the vacuum may slip after locating, so the run ends with an alarm
        // before anything is measured at this mark.
        if (CGlobalParameter::instance()->useVacuumTest() && !vacuumHeld(platform)) {
            const QString text = tr("真空吸附NG不能加工");
            KCutter::instance()->signalAlarm(true, true, text);
            logInfo(text);
            return fail(UserAborted);
        }

        const bool around = camera->searchAround();
        // When a search follows, the first attempt fails silently and the search gets its chance.
        // Without one the recognition shows the message itself.
        if (!recognizeCurrentMark(stop, true, around)) {
            if (!around)
                return fail(RecognitionFailed);
            if (!searchAround(x, y, stop, outcome))
                return false;
        }
        if (!refineMarkPosition(stop)) {
            KCutter::instance()->alarm(AlarmLampAndBuzzer, 1000, 2, 500);
            return fail(RecognitionFailed);
        }
    }
    return true;
}

void CMarkLocatorAction::settleAtMark(const std::atomic<bool> *stop)
{
    // The motors that carry the camera, and its focus when it moves, stand
    // in position (the simulated card's once the camera shows where they
    // stand); then the settling delay, and the camera's next frame counts.
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    // On platform 2 of a machine with a camera axis these are motors 8 and 4; without a camera
    // axis they are 1 and 4. The Z motor joins them except in axis mode 2.
    QList<int> motors {hardware->haveCCDAxis() ? 8 : 1, currentPlatform() == 1 ? 2 : 4};
    if (const int z = cameraZAxis(); z != 0 && hardware->axisCtrlMode() != 2)
        motors << z;
    if (CMotionControlManager::instance()->card()) {
        QElapsedTimer waited;
        waited.start();
        // In real time, whatever the waits' scale: the card's state is real.
        while (!(stop && *stop) && waited.elapsed() <= kInPositionWaitMs
               && !std::all_of(motors.cbegin(), motors.cend(), motorInPosition))
            QThread::msleep(kInPlacePollMs);
    }
    sleepSettling();
    KVisionView::instance()->stageCameToRest();
}

// Looks for a mark at eight places on a square around its expected position and stops at the first
// success. With radius 1 around (10, 10) it goes from (9, 11) clockwise to (9, 10). A failure is
// told in one box at the end.
bool CMarkLocatorAction::searchAround(double x, double y, const std::atomic<bool> *stop, LocateOutcome *outcome)
{
    const double r = CameraSettingParameter::instance()->searchRadius();
    const QPointF around[8] = {{x - r, y + r}, {x, y + r}, {x + r, y + r}, {x + r, y},
                               {x + r, y - r}, {x, y - r}, {x - r, y - r}, {x - r, y}};
    for (const QPointF &p : around) {
        // Passes no transform, so the place is corrected by the last mark's deviation even on a
        // located platform.
        moveToMarkPosition(p.x(), p.y(), true, stop, nullptr, 1);
        if (pausedThenStopped(paused, stop)) {
            if (outcome)
                *outcome = UserAborted;
            return false;
        }
        settleAtMark(stop);
        // The measured position is built from the stage's real place, so a mark found from a
        // neighbouring point still gets its true coordinates.
        if (recognizeCurrentMark(stop, true, true))
            return true;
    }
    moveToMarkPosition(around[0].x(), around[0].y(), true, stop, nullptr, 1);
    TMessageBox::warning(QString(), tr("识别失败，超时退出！"));
    m_failureTold = true;
    if (outcome)
        *outcome = RecognitionFailed;
    return false;
}

// Waits for the camera's result and stores the current mark's measured position, flag and offset.
// The silent form leaves the time-out message to the caller. The non-automatic form also sounds
// the buzzer and, with single marks, may declare the platform located.
bool CMarkLocatorAction::recognizeCurrentMark(const std::atomic<bool> *stop, bool automatic, bool silent)
{
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    KVisionView *view = KVisionView::instance();
    const int platform = currentPlatform();
    const int cameraId = camera->multiCCDLocation() ? (platform == 1 ? camera->leftCCDID() : camera->rightCCDID()) : 0;
    if (view->cameraIndex() != cameraId)
        view->setCameraIndex(cameraId);
    view->resetActual();

    const int timeout = int(camera->maxRecognizeDelay());
    QElapsedTimer waited;
    waited.start();
    // A camera that delivers no new frame is asked again within the time-out,
    // not after five full grabs.
    const QDeadlineTimer deadline(std::max<qint64>(0, KWait::scaled(timeout)));
    QPointF offset;
    double angle = 0.0;
    // The stop flag is looked at only after an attempt without a result, so a mark that was found
    // is still recorded.
    while (!view->getResult(offset, angle, deadline)) {
        if (stop && *stop)
            return false;
        if (waited.elapsed() > KWait::scaled(timeout)) {
            if (!silent) {
                TMessageBox::warning(QString(), tr("识别失败，超时退出！"));
                m_failureTold = true;
            }
            return false;
        }
        KWait::sleep(kRecognizePollMs);
    }

    double px = 0.0;
    double py = 0.0;
    if (!stagePosition(px, py)) {
        // Without the stage position the mark's place is unknown.
        qWarning().noquote() << tr("读取平台位置失败");
        return false;
    }
    const int row = currentIndex();
    int moduleIndex = 0;
    int markIndex = 0;
    if (!markAt(row, &moduleIndex, &markIndex))
        return false;
    MarkModule &module = modules[moduleIndex];
    MarkPoint &mark = module.marks[std::size_t(markIndex)];
    lastResultOffset = offset;
    // Undoes the approach: with the stage at 150, a camera offset of 50 and the mark seen 0.12
    // beside the centre, it lies at 200.12. Against a theory of 200 the deviation is 0.12, which
    // also corrects the approach to the next mark.
    mark.actualX = px + cameraOffset.x() + offset.x();
    mark.actualY = py + cameraOffset.y() + offset.y();
    module.recognized[std::size_t(markIndex)] = true;
    lastMarkOffset = QPointF(mark.actualX - mark.theoryX, mark.actualY - mark.theoryY);
    ModuleResult &result = module.results[std::size_t(platform - 1)];
    // With several marks this is provisional and is replaced when the module is solved. With a
    // single mark it is the final result.
    result.offsetX = lastMarkOffset.x();
    result.offsetY = lastMarkOffset.y();

    const bool oneMark = CGlobalParameter::instance()->useOneMarkLocator();
    if (oneMark) {
        markOffset = lastMarkOffset;
        result.angle = angle;
        const MarkPoint &first = module.marks[0];
        logInfo(tr("平移量:X = %1,Y = %2").arg(lastMarkOffset.x(), 0, 'f', 3).arg(lastMarkOffset.y(), 0, 'f', 3));
        logInfo(tr("旋转角度:%1").arg(angle, 0, 'f', 3));
        logInfo(tr("模块%1->理论值:(%2,%3)->实际值:(%4,%5)")
                    .arg(moduleIndex)
                    .arg(first.theoryX, 0, 'f', 3)
                    .arg(first.theoryY, 0, 'f', 3)
                    .arg(first.actualX, 0, 'f', 3)
                    .arg(first.actualY, 0, 'f', 3));
        const double limit = std::fabs(CGlobalParameter::instance()->markLocatorMaxOffset());
        // The larger of the two deviations is compared with the limit, so either axis alone can
        // reject the mark.
        const double off = std::max(std::fabs(lastMarkOffset.x()), std::fabs(lastMarkOffset.y()));
        if (off > limit) {
            const QString text = (platform == 1 ? tr("平台1单点定位结果偏差(%1)超过最大允许值(%2)")
                                                : tr("平台2单点定位结果偏差(%1)超过最大允许值(%2)"))
                                     .arg(off, 0, 'f', 3)
                                     .arg(limit, 0, 'f', 3);
            logInfo(text);
            TMessageBox::warning(QString(), text);
            m_failureTold = true;
            return false;
        }
    }
    emit setTableData(row, pointText(mark.actualX, mark.actualY), 259);

    if (!automatic) {
        const int buzzer = CHardwareConfig::instance()->gpioOutput().value(3, -1);
        CMotionControlManager *manager = CMotionControlManager::instance();
        manager->setGpioOutCustom(buzzer, true);
        // Off again from the locator's own thread, without holding the caller.
        QTimer::singleShot(KWait::scaled(kBuzzerPulseMs), this, [manager, buzzer] {
            manager->setGpioOutCustom(buzzer, false);
        });
        // No run follows a manual recognition, so the flag has to be raised here once the last
        // missing mark is found.
        if (oneMark) {
            // Located once every module's mark is recognised.
            const bool all = std::all_of(modules.cbegin(), modules.cend(), [](const MarkModule &m) {
                const int count = std::clamp(m.markCount, 0, MarkModule::kMaxMarks);
                return count > 0 && std::all_of(m.recognized.cbegin(), m.recognized.cbegin() + count,
                                                [](bool r) { return r; });
            });
            if (all)
                setPlatformLocated(platform, true);
        }
    }
    return true;
}

// Moves the mark to the centre of the picture and recognises it once more. It does nothing and
// reports success when the mode is off or the offset is within the allowance on both axes.
bool CMarkLocatorAction::refineMarkPosition(const std::atomic<bool> *stop)
{
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const double allowance = camera->markLocAllowance();
    if (!camera->accurateMarkLocMode()
        || (std::fabs(lastResultOffset.x()) <= allowance && std::fabs(lastResultOffset.y()) <= allowance))
        return true;
    cameraPixelsPerMm = camera->kcr();
    logInfo(tr("进入精准定位模式"));
    // The offset is in millimetres already: the stage moves by it.
    const double dx = lastResultOffset.x();
    const double dy = lastResultOffset.y();
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    if (!card)
        return false;
    const std::atomic<bool> never {false};
    const std::atomic<bool> &flag = stop ? *stop : never;
    if (CHardwareConfig::instance()->haveCCDAxis()) {
        const int platform = currentPlatform();
        double x = 0.0;
        double y = 0.0;
        if (platform == 1)
            card->GetPos(&x, &y, nullptr, nullptr);
        else
            card->GetPos2(&x, &y, nullptr, nullptr);
        double axis8 = 0.0;
        manager->getPositionFree(8, &axis8);
        // X is the camera motor's position and not the card's X, which is why axis 8 is read
        // separately above.
        manager->moveSyncXYFree(flag, axis8 + dx, y + dy, kRefineTolerance, kRefineTimeoutMs, platform);
    } else {
        double px = 0.0;
        double py = 0.0;
        manager->getPosition(&px, &py);
        manager->moveSyncXY(flag, px + dx, py + dy, CUserParaConfig::instance()->inPlaceTol(), kRefineTimeoutMs);
    }
    settleAtMark(stop);
    // Overwrites the first measurement, so this attempt must succeed as well; its failure ends the
    // run at this mark.
    return recognizeCurrentMark(stop, true, false);
}
