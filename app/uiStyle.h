#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

// The QML helper "uiStyle": the main window's colour, the program icon, and
// the checks QML calls. Nothing of it is stored: every start begins with the
// initial values. The service password that unlocks the settings dialogs
// lives in the program's settings as a salted hash; until it is set there,
// its initial value comes from the defaults file beside the program, and the
// first check stores it hashed.
class uiStyle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString windowColor READ windowColor WRITE setWindowColor NOTIFY windowColorChanged)
    Q_PROPERTY(QString appIconPath READ appIconPath WRITE setAppIconPath NOTIFY appIconPathChanged)
    Q_PROPERTY(bool hasIconPath READ hasIconPath WRITE setHasIconPath NOTIFY hasIconPathChanged)
    Q_PROPERTY(int oemID READ oemID WRITE setOemID NOTIFY oemIDChanged)

public:
    explicit uiStyle(QObject *parent = nullptr);

    QString windowColor() const;
    void setWindowColor(const QString &color);
    QString appIconPath() const;
    void setAppIconPath(const QString &path);
    bool hasIconPath() const { return m_hasIconPath; }
    void setHasIconPath(bool has);
    int oemID() const { return m_oemID; }
    void setOemID(int id);

    // The settings key of the service password and the defaults file (INI,
    // in the program folder) with its initial value.
    static QString passwordKey();
    static QString defaultsFile();
    // A stored form of a password: "pbkdf2-sha256$<iterations>$<salt>$<key>".
    static QString hashPassword(const QString &password);
    static bool matchesHash(const QString &password, const QString &stored);

public slots:
    // Whether the main window may close: asks "软件是否要退出？" while no job
    // runs; while one runs it refuses with "正在加工，不能退出！".
    bool isClosedSoftware();
    // Whether the typed text is the service password; a wrong text shows
    // "密码输入错误！请重新输入。".
    bool passwordChecked(const QString &inputPassword);
    // Whether the two texts are equal (case-sensitive), with the same box.
    bool passwordChecked(const QString &inputPassword, const QString &password);
    // Whether input lies in [inputMin, inputMax], each bound with 1e-6 of
    // slack; otherwise a box shows strWarning, or a text of its own when that
    // is empty. A value that is not a number always fails.
    bool inputChecked(double input, double inputMin, double inputMax, const QString &strWarning);
    bool inputChecked(double input, double inputMin, double inputMax);

signals:
    void windowColorChanged();
    void appIconPathChanged();
    void hasIconPathChanged();
    void oemIDChanged();

private:
    void warnWrongPassword();
    void warn(const QString &text);

    QString m_windowColor = QStringLiteral("#CFFFFF");
    mutable QMutex m_windowColorMutex;
    QString m_appIconPath;
    mutable QMutex m_appIconPathMutex;
    bool m_hasIconPath = false;
    int m_oemID = 0;
};
