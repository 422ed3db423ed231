#include "app/SQLiteList.h"

#include "app/uiStyle.h"
#include "common/KInteraction.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

struct DefaultUser
{
    int id;
    const char *name;
};
const DefaultUser defaultUsers[3] = {{1, "admin"}, {2, "technician"}, {3, "operator"}};

QSqlDatabase database()
{
    return QSqlDatabase::database(SQLiteList::connectionName(), false);
}

} // namespace

SQLiteList::SQLiteList(QObject *parent)
    : QObject(parent)
{
}

// The shutdown closes the database; a destructor that runs among the static
// destructors must not reach Qt's connection registry, which may be gone.
SQLiteList::~SQLiteList() = default;

SQLiteList *SQLiteList::instance()
{
    static SQLiteList list;
    return &list;
}

bool SQLiteList::isOpen() const
{
    QMutexLocker lock(&m_userMutex);
    return m_open;
}

void SQLiteList::openDatabase()
{
    {
        QMutexLocker lock(&m_userMutex);
        if (m_open)
            return;
        m_open = true;
    }
    QSqlDatabase db = QSqlDatabase::contains(connectionName())
        ? QSqlDatabase::database(connectionName(), false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    db.setDatabaseName(QStringLiteral("data.db"));
    if (!db.open())
        KInteraction::warning(QString(), tr("Varnok日志数据库打开失败！"));

    // Fails harmlessly when the table is there already.
    QSqlQuery(db).exec(QStringLiteral("create table user ( id int, username varchar(25), password varchar(50) )"));
    createDefaultUsers();
}

void SQLiteList::createDefaultUsers()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("select * from user")))
        return;
    QString last;
    const int column = query.record().indexOf(QStringLiteral("password"));
    while (query.next())
        last = query.value(column).toString();
    if (!last.isEmpty())
        return;

    // The initial passwords are settings of the defaults file, never built in.
    const QSettings defaults(uiStyle::defaultsFile(), QSettings::IniFormat);
    QString passwords[3];
    for (int i = 0; i < 3; ++i) {
        passwords[i] = defaults.value(initialPasswordKey(defaultUsers[i].id)).toString();
        if (passwords[i].isEmpty()) {
            qWarning().noquote() << tr("缺少初始用户密码设置:") << initialPasswordKey(defaultUsers[i].id);
            return;
        }
    }
    for (int i = 0; i < 3; ++i)
        insertUser(defaultUsers[i].id, QLatin1String(defaultUsers[i].name), passwords[i]);
}

void SQLiteList::closeDatabase()
{
    {
        QMutexLocker lock(&m_userMutex);
        if (!m_open)
            return;
        m_open = false;
    }
    {
        QSqlDatabase db = database();
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
}

QString SQLiteList::initialPasswordKey(int id)
{
    for (const DefaultUser &u : defaultUsers)
        if (u.id == id)
            return QStringLiteral("passwords/") + QLatin1String(u.name);
    return QString();
}

void SQLiteList::insertUser(int id, const QString &username, const QString &password)
{
    QMutexLocker lock(&m_userMutex);
    QSqlQuery query(database());
    query.prepare(QStringLiteral("insert into user (id, username, password) values (?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(username);
    query.addBindValue(uiStyle::hashPassword(password));
    query.exec();
}

bool SQLiteList::updateUser(int id, const QString &username, const QString &password)
{
    QMutexLocker lock(&m_userMutex);
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update user set username = ?, password = ? where id = ?"));
    query.addBindValue(username);
    query.addBindValue(uiStyle::hashPassword(password));
    query.addBindValue(id);
    return query.exec();
}

QString SQLiteList::userPassword(const QString &username)
{
    QMutexLocker lock(&m_userMutex);
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select password from user where username = ?"));
    query.addBindValue(username);
    if (!query.exec())
        return QString();
    QString password;
    while (query.next())
        password = query.value(0).toString();
    return password;
}

bool SQLiteList::isPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("pbkdf2-sha256$"));
}

bool SQLiteList::passwordMatches(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (isPasswordHash(stored))
        return uiStyle::matchesHash(typed, stored);
    // A plain text of an older database: compared through a hash of it, so
    // the time taken tells nothing of where the texts differ.
    return uiStyle::matchesHash(typed, uiStyle::hashPassword(stored));
}
