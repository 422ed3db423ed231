/*
 * Keeps contour models in two SQLite tables, one row per model name and one per outline point, and
 * mirrors the names in memory so that the list and the selection are read without a query.
 * openDatabase() has to run before a model can be stored or read back. A store or removal changes
 * the rows first, then the list and the selection, and emits its signals last, when the locks are
 * gone. Both end in repaint(), after which paint() reads the selected model's points from the
 * database again.
 */
#include "vision/KContourView.h"

#include "common/KInteraction.h"
#include "vision/ModelName.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPen>
#include <QQmlEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

#include <algorithm>

namespace {

const QString kConnection = QStringLiteral("VarnokVision");
const QString kVisionFolder = QStringLiteral("../vision/");

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// Does not return a null string even when the driver gives no text: writeModel() and store() take
// a null string as success.
QString errorText(const QSqlError &error, const char *fallback = "unknown error")
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The model's rows replaced in one transaction: a null string when committed,
// else the driver's text of the failure, the transaction rolled back.
QString writeModel(QSqlDatabase &database, const QPolygon &points, const QString &name)
{
    if (!database.transaction())
        return errorText(database.lastError());
    QString failure;
    {
        // The query ends with this block, so no statement is still active on the connection when
        // commit or rollback runs.
        QSqlQuery query(database);
        // Delete followed by insert, also for a known name: the model gets a new highest rowid and
        // so comes last in openDatabase(), the same place store() gives it in the list.
        if (!execBound(query, QStringLiteral("delete from model where name = ?"), {name})
            || !execBound(query, QStringLiteral("insert into model (name) values (?)"), {name})
            || !execBound(query, QStringLiteral("delete from contour where name = ?"), {name})) {
            failure = errorText(query.lastError());
        } else if (!query.prepare(QStringLiteral("insert into contour (name, x, y) values (?, ?, ?)"))) {
            failure = errorText(query.lastError());
        } else {
            // One prepared statement serves all points. Their rowids rise in polygon order, which
            // readContour() sorts by, so the recognition point stays last.
            for (const QPoint &p : points) {
                query.bindValue(0, name);
                query.bindValue(1, p.x());
                query.bindValue(2, p.y());
                if (!query.exec()) {
                    failure = errorText(query.lastError());
                    break;
                }
            }
        }
    }
    if (failure.isNull() && !database.commit())
        failure = errorText(database.lastError());
    if (!failure.isNull())
        database.rollback();
    return failure;
}

} // namespace

KContourView::KContourView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // The preview follows the selection, wherever it is made.
    connect(this, &KContourView::currentNameChanged, this, [this] { repaint(); });
}

KContourView::~KContourView()
{
    QMutexLocker lock(&m_databaseMutex);
    if (!m_opened)
        return;
    // removeDatabase() expects that no QSqlDatabase object still refers to the connection, so the
    // member is emptied before the name is released.
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
}

KContourView *KContourView::instance()
{
    static KContourView *view = [] {
        auto *v = new KContourView; // lives until exit, like the QML scene using it
        QQmlEngine::setObjectOwnership(v, QQmlEngine::CppOwnership);
        return v;
    }();
    return view;
}

void KContourView::openDatabase()
{
    Changes changes;
    {
        QMutexLocker lock(&m_databaseMutex);
        if (m_opened)
            return;
        // Set before the open is tried: a failed open is not repeated by a later call, and the
        // destructor knows that the connection name is registered.
        m_opened = true;
        QDir().mkpath(kVisionFolder);
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        m_database.setDatabaseName(QStringLiteral("VarnokVision.db"));
        QStringList names;
        if (!m_database.open()) {
            qWarning().noquote() << tr("轮廓模型数据库打开失败 ");
        } else {
            QSqlQuery query(m_database);
            // Present from an earlier start: the statements fail and change nothing.
            query.exec(QStringLiteral("create table model ( name varchar(50) )"));
            query.exec(QStringLiteral("create table contour ( name varchar(50), x int, y int )"));
            if (query.exec(QStringLiteral("select * from model order by rowid"))) {
                const int column = query.record().indexOf(QStringLiteral("name"));
                while (query.next())
                    names << query.value(column).toString();
            }
        }
        QMutexLocker nameLock(&m_nameMutex);
        changes = assign(names, names.value(0));
    }
    emitChanges(changes);
}

QPolygon KContourView::readContour(const QString &name) const
{
    QPolygon points;
    QMutexLocker lock(&m_databaseMutex);
    if (!m_database.isOpen())
        return points;
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("select x, y from contour where name = ? order by rowid"), {name}))
        return points;
    while (query.next())
        points << QPoint(query.value(0).toInt(), query.value(1).toInt());
    return points;
}

bool KContourView::saveModel(const QPolygon &points, const QString &defaultName)
{
    {
        // Nothing can be stored: the operator is not asked for a name.
        QMutexLocker lock(&m_databaseMutex);
        if (!m_database.isOpen()) {
            reportNotStored(errorText(m_database.lastError(), "database not open"));
            return false;
        }
    }
    // The database mutex is free again during the dialogs: the operator may take long, and paint()
    // needs it to read points. store() therefore checks the connection once more.
    const QString name = KInteraction::textInput(QString(), tr("模型名称"), defaultName);
    if (name.isEmpty())
        return false;
    if (!isValidModelName(name)) {
        KInteraction::warning(QString(), tr("模型名称无效"));
        return false;
    }
    if (contourNames().contains(name)
        && KInteraction::warning(QString(), tr("将覆盖已经存在该名字的模型哦 "), QMessageBox::Ok | QMessageBox::Cancel)
               != QMessageBox::Ok)
        return false;
    return store(points, name, true);
}

bool KContourView::saveContour(const QPolygon &points, const QString &name)
{
    if (!isValidModelName(name)) {
        KInteraction::warning(QString(), tr("模型名称无效"));
        return false;
    }
    return store(points, name, false);
}

// The name check, the write and the update of the list happen under one hold of the database
// mutex, so two stores running at once cannot both find a new name unlisted. Storing B into the
// list A, B, C gives A, C, B with B selected. A failure leaves the list and the selection
// untouched.
bool KContourView::store(const QPolygon &points, const QString &name, bool mayReplace)
{
    Changes changes;
    {
        QMutexLocker lock(&m_databaseMutex);
        if (!mayReplace && contourNames().contains(name))
            return false;
        const QString failure = m_database.isOpen() ? writeModel(m_database, points, name)
                                                    : errorText(m_database.lastError(), "database not open");
        if (!failure.isNull()) {
            reportNotStored(failure);
            return false;
        }
        QMutexLocker nameLock(&m_nameMutex);
        QStringList names = m_contourNames;
        names.removeAll(name);
        names.append(name);
        changes = assign(names, name);
    }
    emitChanges(changes);
    // Stored points are new points, also while no preview is painted.
    setModelUpdated(true);
    // Storing the selected model again does not change currentName, so no signal would refresh the
    // preview.
    repaint();
    return true;
}

void KContourView::reportNotStored(const QString &failure)
{
    qWarning().noquote() << tr("轮廓模型保存失败：%1").arg(failure);
}

void KContourView::removeModel(const QString &name)
{
    Changes changes;
    {
        QMutexLocker lock(&m_databaseMutex);
        if (m_database.isOpen()) {
            QSqlQuery query(m_database);
            execBound(query, QStringLiteral("delete from model where name = ?"), {name});
            execBound(query, QStringLiteral("delete from contour where name = ?"), {name});
        }
        {
            QMutexLocker nameLock(&m_nameMutex);
            QStringList names = m_contourNames;
            names.removeAll(name);
            changes = assign(names, names.value(0));
        }
        // Only a name that stays inside the vision folder names its files.
        if (isValidModelName(name)) {
            QFile::remove(kVisionFolder + name);
            QFile::remove(kVisionFolder + name + QStringLiteral(".hdb"));
        }
    }
    emitChanges(changes);
    setModelUpdated(true);
    repaint();
}

void KContourView::paint(QPainter *painter)
{
    setModelUpdated(true);
    const QPolygon points = readContour(currentName());
    const double w = width();
    const double h = height();
    if (points.isEmpty() || !(w > 0) || !(h > 0))
        return;
    const QRect bounds = points.boundingRect();
    // The larger ratio decides, so the outline fills 80 % of the tighter direction. Bounds of 200
    // x 100 in an item of 400 x 400 give ratios 0.5 and 0.25, s = 1.6, a drawing of 320 x 160 and
    // a shift of 40 and 120. A single point still has bounds of 1 x 1, so the divisor is not zero.
    const double s = 0.8 / std::max(bounds.width() / w, bounds.height() / h);

    painter->save();
    painter->translate((w - bounds.width() * s) * 0.5, (h - bounds.height() * s) * 0.5);
    painter->scale(s, s);
    QPen pen(Qt::green);
    // A cosmetic pen stays one pixel wide at every s; the arms of the cross, 5 model pixels long,
    // do grow with it.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPoints(points);
    pen.setColor(Qt::red);
    painter->setPen(pen);
    const QPointF mark = points.last();
    painter->drawLine(QPointF(mark.x(), mark.y() - 5), QPointF(mark.x(), mark.y() + 5));
    painter->drawLine(QPointF(mark.x() - 5, mark.y()), QPointF(mark.x() + 5, mark.y()));
    painter->restore();
}

QStringList KContourView::contourNames() const
{
    QMutexLocker lock(&m_nameMutex);
    return m_contourNames;
}

// Changes the list in memory only: no row is written or deleted, and the selection stays even if
// the new list lacks it.
void KContourView::setContourNames(const QStringList &names)
{
    assignAndEmit(&names, nullptr);
}

QString KContourView::currentName() const
{
    QMutexLocker lock(&m_nameMutex);
    return m_currentName;
}

void KContourView::setCurrentName(const QString &name)
{
    assignAndEmit(nullptr, &name);
}

void KContourView::setModelUpdated(bool value)
{
    // exchange() reads and writes in one step, so when several threads set the same value, only
    // the one that really changed it emits.
    if (m_modelUpdated.exchange(value) != value)
        emit modelUpdatedChanged();
}

// Comparing first keeps an unchanged value from raising a signal. The arguments may be the members
// themselves, as assignAndEmit() passes them for a value to keep; they then compare equal.
KContourView::Changes KContourView::assign(const QStringList &names, const QString &current)
{
    Changes changes;
    changes.names = m_contourNames != names;
    if (changes.names)
        m_contourNames = names;
    changes.current = m_currentName != current;
    if (changes.current)
        m_currentName = current;
    return changes;
}

void KContourView::assignAndEmit(const QStringList *names, const QString *current)
{
    Changes changes;
    {
        QMutexLocker lock(&m_nameMutex);
        changes = assign(names ? *names : m_contourNames, current ? *current : m_currentName);
    }
    emitChanges(changes);
}

// Slots may call the getters or readContour(), which lock the same non-recursive mutexes: emitting
// with one of them held would deadlock.
void KContourView::emitChanges(Changes changes)
{
    if (changes.names)
        emit contourNamesChanged();
    if (changes.current)
        emit currentNameChanged();
}

void KContourView::repaint()
{
    // update() belongs to the item's own thread; a call from another thread is queued there, and
    // dropped if the view is deleted first.
    if (QThread::currentThread() == thread())
        update();
    else
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}
