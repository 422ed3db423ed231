/*
 * Holds the hook tree as a flat list of rows, groups and hooks alike, and runs hooks by name. The
 * constructor registers the primitive actions; buildDefaultTree() then creates the entries, files
 * each under its name in processMap and registers it as a step too, so one hook can be a step in
 * another. Such a step is the very object held in the tree, which wouldCycle() relies on when it
 * follows the calls. Hook files are handled by halves, told apart by isAllowEdit().
 */
#include "automation/KPLCManager.h"

#include "common/KInteraction.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSaveFile>
#include <QSet>
#include <QtDebug>

namespace {

const QString kWorkingFile = QStringLiteral("temp.plcp");
const QString kDefaultFile = QStringLiteral(":/src/resource/default.plcp");
const QString kRecoverFile = QStringLiteral(":/src/resource/recover.plcp");
// A hook file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

struct TreeRow
{
    const char *qmlName;
    const char *name;
    bool isGroup;
    bool isAllowEdit;
    const char *parentName;
};

// The position of a row is its identity: qmlName() indexes this table, and the 26 rows here take
// tree rows 0 to 25, with the custom processes after them. parentName must repeat the group's name
// exactly, since flatGroup() compares the two texts.
const TreeRow kTree[] = {
    {"group_cutPre", "预置标准切割", true, false, "root"},
    {"ctmpcs_onCut", "直接切割", false, false, "预置标准切割"},
    {"group_cutProcess", "加工流程", true, false, "root"},
    {"ctmpcs_onFileStart", "文件开始", false, true, "加工流程"},
    {"ctmpcs_onFileEnd", "文件结束", false, true, "加工流程"},
    {"ctmpcs_onLayerStart", "图层开始", false, true, "加工流程"},
    {"ctmpcs_onLayerEnd", "图层结束", false, true, "加工流程"},
    {"ctmpcs_onProgStart", "程序启动时", false, true, "加工流程"},
    {"ctmpcs_onProgEnd", "程序退出时", false, true, "加工流程"},
    {"ctmpcs_onStop", "停止", false, true, "加工流程"},
    {"ctmpcs_onPause", "暂停", false, true, "加工流程"},
    {"ctmpcs_onContinue", "继续", false, true, "加工流程"},
    {"ctmpcs_onLoadMatrial", "上料", false, true, "加工流程"},
    {"ctmpcs_onUnLoadMatrial", "下料", false, true, "加工流程"},
    {"group_warning", "报警处理", true, false, "root"},
    {"ctmpcs_onLaserWarning", "激光报警", false, true, "报警处理"},
    {"ctmpcs_onAirWarning", "气压报警", false, true, "报警处理"},
    {"ctmpcs_onServerWarning", "伺服报警", false, true, "报警处理"},
    {"ctmpcs_onCrashStop", "急停报警", false, true, "报警处理"},
    {"ctmpcs_onWaterWarning", "水箱报警", false, true, "报警处理"},
    {"ctmpcs_onDriverWarning", "驱动器报警", false, true, "报警处理"},
    {"ctmpcs_onMccCardUnNetWarning", "板卡掉线报警", false, true, "报警处理"},
    {"group_swapPlate", "交换工作台", true, false, "root"},
    {"ctmpcs_onSwapPlateA", "切换到工作台A", false, true, "交换工作台"},
    {"ctmpcs_onSwapPlateB", "切换到工作台B", false, true, "交换工作台"},
    {"group_customProc", "自定义过程", true, false, "root"},
};
constexpr int kCustomProcesses = 15;

// The primitive actions; the four that log do so through the translation.
const char *const kLoggingActions[] = {
    QT_TRANSLATE_NOOP("QObject", "开光闸"),
    QT_TRANSLATE_NOOP("QObject", "关光闸"),
    QT_TRANSLATE_NOOP("QObject", "开红光"),
    QT_TRANSLATE_NOOP("QObject", "关红光"),
};
const char *const kSilentActions[] = {
    "开激光", "关激光",
    "开吸附", "关吸附", "开破真空", "关破真空", "开吹气", "关吹气",
    "等待输入口1，超时继续", "等待输入口2，超时继续", "等待输入口3，超时继续",
    "等待输入口4，超时继续", "等待输入口5，超时继续", "等待输入口6，超时继续",
    "等待输入口1，超时报警", "等待输入口2，超时报警", "等待输入口3，超时报警",
    "等待输入口4，超时报警", "等待输入口5，超时报警", "等待输入口6，超时报警",
    "关闭所有输出口",
    "打开1输出口", "打开2输出口", "打开3输出口", "打开4输出口", "打开5输出口", "打开6输出口",
    "关闭1输出口", "关闭2输出口", "关闭3输出口", "关闭4输出口", "关闭5输出口", "关闭6输出口",
    "上料延时", "下料延时", "开吸附延时", "关吸附延时", "开破真空延时", "关破真空延时",
    "测量功率", "功率自动补偿",
    "扫码枪扫码", "扫码内容上传", "扫码内容存本地",
    "开光源", "关光源", "标刻二维码", "开离子风机", "关离子风机", "有料检查",
};

} // namespace

KPLCManager::KPLCManager()
{
    for (const char *name : kLoggingActions) {
        // The closure keeps only the pointer, which stays valid because it points to a string
        // literal. The translation is looked up at each run, so the log follows the translator
        // installed then.
        addPrimitive(QString::fromUtf8(name), [name](double) {
            qInfo().noquote() << QCoreApplication::translate("QObject", name);
        });
    }
    for (const char *name : kSilentActions)
        addPrimitive(QString::fromUtf8(name), [](double) {});
}

KPLCManager::~KPLCManager() = default;

QString KPLCManager::qmlName(int row)
{
    constexpr int fixedRows = int(sizeof(kTree) / sizeof(kTree[0]));
    if (row < 0 || row >= fixedRows + kCustomProcesses)
        return QString();
    if (row < fixedRows)
        return QString::fromLatin1(kTree[row].qmlName);
    // With 26 fixed rows, row 26 gives ctmpcs_customProc1 and row 40 gives ctmpcs_customProc15;
    // row 41 is already refused above.
    return QStringLiteral("ctmpcs_customProc%1").arg(row - fixedRows + 1);
}

KPLCManager *KPLCManager::instance()
{
    static KPLCManager manager;
    return &manager;
}

void KPLCManager::addPrimitive(const QString &name, std::function<void(double)> callback)
{
    // The closure holds copies of name and callback, since the references may not outlive the
    // call. This factory goes through makeAction() at each use, whereas a hook's factory hands out
    // the existing entry.
    actionFactories.insert(name, [name, callback] { return makeAction(name, callback, false, 0.0); });
}

int KPLCManager::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : processList.size();
}

QVariant KPLCManager::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= processList.size())
        return QVariant();
    const CustomProcess &entry = *processList.at(row);
    switch (role) {
    case NameRole:
        return entry.name;
    case IsGroupRole:
        return entry.isGroup();
    case IsAllowEditRole:
        return entry.isAllowEdit();
    case VisibleRole:
        return entry.visible();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> KPLCManager::roleNames() const
{
    return {{NameRole, "name"}, {IsGroupRole, "isGroup"}, {IsAllowEditRole, "isAllowEdit"}, {VisibleRole, "visible"}};
}

void KPLCManager::setCurrentIndex(int value)
{
    if (m_currentIndex == value)
        return;
    m_currentIndex = value;
    emit currentIndexChanged();
}

void KPLCManager::buildDefaultTree(QQmlEngine *engine)
{
    if (!processList.isEmpty()) {
        // Built once; a later engine is only given the entries.
        if (engine) {
            for (int row = 0; row < processList.size(); ++row)
                engine->rootContext()->setContextProperty(qmlName(row), processList.at(row).data());
        }
        return;
    }
    struct Entry
    {
        QString qmlName, name, parentName;
        bool isGroup, isAllowEdit;
    };
    QList<Entry> entries;
    for (const TreeRow &row : kTree)
        entries.append({QString::fromLatin1(row.qmlName), QString::fromUtf8(row.name),
                        QString::fromUtf8(row.parentName), row.isGroup, row.isAllowEdit});
    for (int i = 1; i <= kCustomProcesses; ++i)
        entries.append({QStringLiteral("ctmpcs_customProc%1").arg(i), QStringLiteral("%1号自定义过程").arg(i),
                        QStringLiteral("自定义过程"), false, true});

    QQmlContext *context = engine ? engine->rootContext() : nullptr;
    for (const Entry &entry : entries) {
        // Checked before the append, when the size of the list is the row this entry is about to
        // take. A later engine gets its names from qmlName(row) alone, so a mismatch would publish
        // an entry under another's name.
        Q_ASSERT(entry.qmlName == qmlName(processList.size()));
        QSharedPointer<CustomProcess> process(
            new CustomProcess(entry.name, entry.isGroup, entry.isAllowEdit, entry.parentName));
        processList.append(process);
        processMap.insert(entry.name, process);
        if (context)
            context->setContextProperty(entry.qmlName, process.data());
        // The entry's own object, shared with the tree: never a second owner of it.
        const QString name = entry.name;
        actionFactories.insert(name, [this, name]() -> QSharedPointer<CustomAction> { return processMap.value(name); });
    }
    // Row 1 is the first hook, as row 0 is a group heading.
    setCurrentIndex(1);
    // Comes last because loadFile() fills only the hooks already in processList.
    load();
}

void KPLCManager::flatGroup(const QString &groupName, bool isFlat)
{
    for (const QSharedPointer<CustomProcess> &entry : processList) {
        // Matches the group's own row as well as its members: flatGroup("报警处理", false) hides row
        // 14 and rows 15 to 21.
        if (entry->name == groupName || entry->parentName() == groupName)
            entry->setVisible(isFlat);
    }
}

void KPLCManager::doProcess(const QString &processName)
{
    const auto found = processMap.constFind(processName);
    if (found != processMap.constEnd())
        (*found)->execute();
}

// The pointer is borrowed from processMap. Groups are in the map too, so a group's name also finds
// an entry; a primitive action's name gives null.
CustomProcess *KPLCManager::hookNamed(const QString &cmd) const
{
    const auto found = processMap.constFind(cmd);
    return found == processMap.constEnd() ? nullptr : found->data();
}

// Adding hook B to host A closes a cycle when A can be reached from B. If B calls C and C calls A,
// the walk takes B, then C, then A and returns true; a cmd naming the host itself is caught at the
// first turn. A primitive action starts no walk.
bool KPLCManager::wouldCycle(const CustomProcess *host, const QString &cmd) const
{
    const CustomProcess *start = hookNamed(cmd);
    if (!start)
        return false;
    // Walks the hooks reachable from the new step; each is visited once.
    QSet<const CustomProcess *> seen;
    QList<const CustomProcess *> pending{start};
    while (!pending.isEmpty()) {
        const CustomProcess *hook = pending.takeLast();
        if (hook == host)
            return true;
        if (seen.contains(hook))
            continue;
        seen.insert(hook);
        for (const QSharedPointer<CustomAction> &step : hook->actionList()) {
            const CustomProcess *called = hookNamed(step->name);
            // A step counts as a call only when it is the tree's own object; one that merely
            // shares a hook's name is not followed.
            if (called && static_cast<const CustomAction *>(called) == step.data())
                pending.append(called);
        }
    }
    return false;
}

QJsonObject KPLCManager::toJson(bool fixedOnly) const
{
    QJsonObject object;
    for (const QSharedPointer<CustomProcess> &entry : processList) {
        // The inequality picks the half: fixedOnly false takes the editable hooks, true the
        // others. Groups are built with isAllowEdit false, so without the first test they would
        // join the fixed half.
        if (!entry->isGroup() && entry->isAllowEdit() != fixedOnly)
            object.insert(entry->name, entry->toJson());
    }
    return object;
}

void KPLCManager::loadFile(const QString &path, bool fixedOnly, bool warn, const QString &message)
{
    QByteArray bytes;
    QFile file(path);
    // The read asks for one byte past the limit, so a file that grew after the size check is still
    // recognised as too large below.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileBytes)
        bytes = file.read(kMaxFileBytes + 1);
    QJsonParseError error{};
    const QJsonDocument document = bytes.size() > kMaxFileBytes ? QJsonDocument()
                                                                : QJsonDocument::fromJson(bytes, &error);
    // Unopened, oversized, empty and malformed files all arrive here as a null document, before
    // any hook has been emptied.
    if (document.isNull()) {
        if (warn) {
            KInteraction::askWithButtons(QMessageBox::Warning, QString(), message,
                                         {{QMessageBox::Yes, QObject::tr("是")}, {QMessageBox::No, QObject::tr("否")}});
        }
        return;
    }
    const QJsonObject object = document.object();
    QList<CustomProcess *> half;
    for (const QSharedPointer<CustomProcess> &entry : processList) {
        if (!entry->isGroup() && entry->isAllowEdit() != fixedOnly)
            half.append(entry.data());
    }
    // Every hook of the half is emptied first, so that the lists held before
    // the read play no part in refusing a step that would close a cycle.
    for (CustomProcess *hook : half)
        hook->clearSteps();
    // A hook the file does not mention is handed an empty array.
    for (CustomProcess *hook : half)
        hook->fromJson(object.value(hook->name).toArray());
}

void KPLCManager::save()
{
    const QByteArray text = QJsonDocument(toJson(false)).toJson(QJsonDocument::Indented);
    QSaveFile file(kWorkingFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a short
    // write leaves the previous hook file whole.
    if (file.write(text) == text.size())
        file.commit();
    else
        file.cancelWriting();
}

void KPLCManager::load()
{
    loadFile(kWorkingFile, false, false, QString());
}

void KPLCManager::loadDefault()
{
    loadFile(kDefaultFile, true, true, QObject::tr("默认的PLC过程文件不存在，请找官方修复"));
}

void KPLCManager::recover()
{
    loadFile(kRecoverFile, false, true, QObject::tr("默认的PLC过程文件不存在，请找官方修复"));
    const int noted = m_currentIndex;
    if (noted == 1)
        return;
    // Moves the index away and back, because setting the same value would emit nothing: from 5 it
    // goes to 1 and back to 5, and currentIndexChanged is sent twice.
    setCurrentIndex(1);
    setCurrentIndex(noted);
}
