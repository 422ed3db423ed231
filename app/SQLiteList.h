#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

// The log and production-record database (QML "sqliteList"): "data.db" of the
// working folder on the connection "data". This part holds the operator table
// `user` (id, username, password). Passwords are stored only as salted hashes
// ("pbkdf2-sha256$..."); rows of an older database may still hold a plain text,
// which the login replaces by its hash.
class SQLiteList : public QObject
{
    Q_OBJECT

public:
    explicit SQLiteList(QObject *parent = nullptr);
    ~SQLiteList() override;
    static SQLiteList *instance();

    // Once per run: opens the database (a failure shows
    // "Varnok日志数据库打开失败！" and the service runs on without it), creates
    // the operator table when it is missing and gives it the three default
    // operators when its last row has no password.
    void openDatabase();
    void closeDatabase();
    bool isOpen() const;

    // The operator table. The passwords given are plain texts and are stored hashed.
    void insertUser(int id, const QString &username, const QString &password);
    // True when the statement ran, also when no row has that id.
    bool updateUser(int id, const QString &username, const QString &password);
    // The stored form of the last row of that user; empty when there is none.
    QString userPassword(const QString &username);

    // Whether a stored text is a hash, and whether a typed text matches a
    // stored one (a hash, or the plain text of an older row); constant time.
    static bool isPasswordHash(const QString &stored);
    static bool passwordMatches(const QString &typed, const QString &stored);

    // The defaults file's keys of the three initial passwords (ids 1, 2, 3).
    static QString initialPasswordKey(int id);

    static QString connectionName() { return QStringLiteral("data"); }

private:
    void createDefaultUsers();

    mutable QMutex m_userMutex;
    bool m_open = false;
};
