#pragma once

#include <QObject>
#include <QString>

// The QML helper "uiStyle": the checks QML calls. The service password that
// unlocks the settings dialogs lives in the program's settings as a salted
// hash; until it is set there, its initial value comes from the defaults file
// beside the program, and the first check stores it hashed.
class uiStyle : public QObject
{
    Q_OBJECT

public:
    explicit uiStyle(QObject *parent = nullptr);

    // Whether the typed text is the service password; a wrong text shows
    // "密码输入错误！请重新输入。".
    Q_INVOKABLE bool passwordChecked(const QString &inputPassword);
    // Whether the two texts are equal (case-sensitive), with the same box.
    Q_INVOKABLE bool passwordChecked(const QString &inputPassword, const QString &password);

    // The settings key of the service password and the defaults file (INI,
    // in the program folder) with its initial value.
    static QString passwordKey();
    static QString defaultsFile();
    // A stored form of a password: "pbkdf2-sha256$<iterations>$<salt>$<key>".
    static QString hashPassword(const QString &password);
    static bool matchesHash(const QString &password, const QString &stored);

private:
    void warnWrongPassword();
};
