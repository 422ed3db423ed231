#pragma once

#include <QString>

#include <functional>

// The operator table of the log database as the login reads and changes it.
// The database plugs its functions in at start-up (SQLiteList::connectSeams);
// until then there is no table: no user has a password, nothing matches and
// no row changes, so nobody logs in.
class LoginUserTable
{
public:
    struct Functions
    {
        std::function<QString(const QString &username)> userPassword;
        std::function<bool(const QString &typed, const QString &stored)> passwordMatches;
        std::function<bool(const QString &stored)> isPasswordHash;
        std::function<bool(int id, const QString &username, const QString &password)> updateUser;
    };
    // Plugs in the database's functions; returns the ones they replace.
    static Functions plug(Functions functions);

    // The stored form of the user's password; empty when there is none.
    static QString userPassword(const QString &username);
    // Whether a typed password matches a stored one (a hash, or the plain
    // text of an older row).
    static bool passwordMatches(const QString &typed, const QString &stored);
    // Whether a stored form is a hash. Unplugged: true, so no row is rewritten.
    static bool isPasswordHash(const QString &stored);
    // Stores a user row with the plain password given; true when the
    // statement ran.
    static bool updateUser(int id, const QString &username, const QString &password);
};
