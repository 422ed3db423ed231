/*
 * Keeps an ordered list of steps as a Qt list model and runs them one after another. Steps are
 * made by name through the factories of KPLCManager, which also refuses a name that would close a
 * cycle. Since an entry is an action itself, running one can run others nested inside it, and a
 * counter per thread bounds the depth. Edits from the view send row notices, while reading from
 * JSON replaces the list without them.
 */
#include "automation/CustomProcess.h"

#include "automation/KPLCManager.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QHash>
#include <QtDebug>

namespace {
// Nesting of hook runs on this thread.
thread_local int runDepth = 0;
} // namespace

CustomProcess::CustomProcess(const QString &name, bool isGroup, bool isAllowEdit, const QString &parentName)
    : CustomAction(name, nullptr), m_isGroup(isGroup), m_isAllowEdit(isAllowEdit), m_parentName(parentName)
{
    // The base gets no callback at first and is pointed at run() here. The lambda holds a bare
    // this, so a copy of the callback must not outlive this entry.
    callback = [this](double) { run(); };
}

CustomProcess::~CustomProcess() = default;

int CustomProcess::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_actionList.size();
}

QVariant CustomProcess::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_actionList.size())
        return QVariant();
    const CustomAction &step = *m_actionList.at(row);
    switch (role) {
    case NameRole:
        return step.name;
    case HasParamRole:
        return step.hasParam;
    case ParamRole:
        return step.param;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CustomProcess::roleNames() const
{
    return {{NameRole, "name"}, {HasParamRole, "hasParam"}, {ParamRole, "param"}};
}

void CustomProcess::setName(const QString &value)
{
    if (name == value)
        return;
    name = value;
    emit nameChanged();
}

void CustomProcess::setCurrentIndex(int value)
{
    if (m_currentIndex == value)
        return;
    m_currentIndex = value;
    emit currentIndexChanged();
}

void CustomProcess::setIsGroup(bool value)
{
    if (m_isGroup == value)
        return;
    m_isGroup = value;
    emit isGroupChanged();
}

void CustomProcess::setIsAllowEdit(bool value)
{
    if (m_isAllowEdit == value)
        return;
    m_isAllowEdit = value;
    emit isAllowEditChanged();
}

QString CustomProcess::parentName() const
{
    QMutexLocker lock(&m_parentMutex);
    return m_parentName;
}

void CustomProcess::setParentName(const QString &value)
{
    {
        // The lock ends before the signal: a directly connected slot that calls parentName() would
        // otherwise block on the same mutex.
        QMutexLocker lock(&m_parentMutex);
        if (m_parentName == value)
            return;
        m_parentName = value;
    }
    emit parentNameChanged();
}

void CustomProcess::setVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    emit visibleChanged();
}

void CustomProcess::insertStep(int position, const QString &cmd, bool selectIt)
{
    KPLCManager *manager = KPLCManager::instance();
    const ActionFactory factory = manager->actionFactories.value(cmd);
    if (!factory)
        return;
    // A hook that would reach this one again is refused like an unknown name.
    if (manager->wouldCycle(this, cmd))
        return;
    // Any index is accepted and pulled into the list: -1 inserts at the front, 99 in a list of
    // three appends at 3.
    position = qBound(0, position, m_actionList.size());
    beginInsertRows(QModelIndex(), position, position);
    m_actionList.insert(position, factory());
    if (selectIt)
        setCurrentIndex(position);
    endInsertRows();
}

void CustomProcess::addFront(int idx, const QString &cmd)
{
    insertStep(idx, cmd, false);
}

void CustomProcess::addBack(int idx, const QString &cmd)
{
    // Inserts after idx: in a list of three, idx 1 gives position 2. An empty list has no step to
    // stand after, so idx goes in unchanged and is clamped to 0.
    insertStep(m_actionList.isEmpty() ? idx : idx + 1, cmd, true);
}

void CustomProcess::setValue(int idx, double value)
{
    if (idx < 0 || idx >= m_actionList.size())
        return;
    CustomAction &step = *m_actionList[idx];
    // A step made without a parameter keeps its value, and an unchanged value sends no notice.
    if (!step.hasParam || step.param == value)
        return;
    step.param = value;
    const QModelIndex changed = index(idx);
    emit dataChanged(changed, changed, {ParamRole});
}

void CustomProcess::erease(int idx)
{
    if (m_actionList.isEmpty())
        return;
    if (idx >= 0 && idx < m_actionList.size()) {
        beginRemoveRows(QModelIndex(), idx, idx);
        m_actionList.removeAt(idx);
        endRemoveRows();
    }
    // Keeps the selection inside the list: removing the last of three steps while index 2 is
    // selected moves it to 1, and an emptied list gives 0. Removing an earlier step leaves the
    // number as it is, so it then names the following step.
    if (m_currentIndex >= m_actionList.size())
        setCurrentIndex(qMax(0, m_actionList.size() - 1));
}

void CustomProcess::ereaseAll()
{
    if (m_actionList.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_actionList.size() - 1);
    m_actionList.clear();
    endRemoveRows();
    setCurrentIndex(0);
}

void CustomProcess::testDo()
{
    execute();
}

QJsonArray CustomProcess::toJson() const
{
    QJsonArray array;
    for (const QSharedPointer<CustomAction> &step : m_actionList)
        array.append(QJsonObject{{QStringLiteral("name"), step->name}, {QStringLiteral("value"), step->param}});
    return array;
}

void CustomProcess::clearSteps()
{
    m_actionList.clear();
}

void CustomProcess::fromJson(const QJsonArray &array)
{
    KPLCManager *manager = KPLCManager::instance();
    m_actionList.clear();
    // What a called hook reaches does not change while this list grows, so
    // each one is checked once, however often the file names it.
    QHash<QString, bool> closesCycle;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        const QString cmd = object.value(QStringLiteral("name")).toString();
        const ActionFactory factory = manager->actionFactories.value(cmd);
        if (!factory)
            continue;
        // Unknown names never reach this cache. Both they and cyclic ones are dropped, so the list
        // can end up shorter than the array.
        auto known = closesCycle.constFind(cmd);
        if (known == closesCycle.constEnd())
            known = closesCycle.insert(cmd, manager->wouldCycle(this, cmd));
        if (*known)
            continue;
        QSharedPointer<CustomAction> step = factory();
        // A missing or non-numeric value becomes 0. It is stored whether or not the step takes a
        // parameter, unlike in setValue.
        step->param = object.value(QStringLiteral("value")).toDouble(0.0);
        m_actionList.append(step);
    }
}

void CustomProcess::run()
{
    qInfo().noquote() << name;
    // The name is already logged when the limit is tested, so an entry nested too deep appears in
    // the log although its steps are skipped.
    if (runDepth >= kMaxRunDepth)
        return;
    ++runDepth;
    // A copy: a step may not edit this list, but a copy keeps the run sound if one does.
    const QList<QSharedPointer<CustomAction>> steps = m_actionList;
    for (const QSharedPointer<CustomAction> &step : steps)
        step->execute();
    --runDepth;
}
