#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// The operator login (QML "adminLogin"): logs in at one of three levels (0
// administrator, 1 technician, 2 operator) against the log database's user
// table, grants the user interface's rights (`user`, `buttonEnable` and the
// ctrlEnable flags of the layer parameters and the global switches), changes
// a user's password, and after the first login checks that the axes are homed.
// Nothing of it is stored; GUI thread.
class AdminLogin : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QList<bool> buttonEnable READ buttonEnable WRITE setButtonEnable NOTIFY buttonEnableChanged)
    Q_PROPERTY(QList<bool> user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(bool modifyPwd READ modifyPwd WRITE setModifyPwd NOTIFY modifyPwdChanged)
    Q_PROPERTY(QString ackPwd READ ackPwd WRITE setAckPwd NOTIFY ackPwdChanged)
    Q_PROPERTY(QString newPwd READ newPwd WRITE setNewPwd NOTIFY newPwdChanged)
    Q_PROPERTY(bool fristLogin READ fristLogin WRITE setFristLogin NOTIFY fristLoginChanged)

public:
    static constexpr int buttonCount = 8;
    static constexpr int levelCount = 3;

    explicit AdminLogin(QObject *parent = nullptr);
    static AdminLogin *instance();

    QString password() const;
    void setPassword(const QString &value);
    QList<bool> buttonEnable() const;
    void setButtonEnable(const QList<bool> &value);
    // Three entries, indexed by level; after a login exactly one is true.
    QList<bool> user() const;
    void setUser(const QList<bool> &value);
    bool modifyPwd() const { return m_modifyPwd; }
    void setModifyPwd(bool value);
    QString ackPwd() const;
    void setAckPwd(const QString &value);
    QString newPwd() const;
    void setNewPwd(const QString &value);
    bool fristLogin() const { return m_fristLogin; }
    void setFristLogin(bool value);

    // Whether an administrator or a technician is logged in.
    bool privileged() const;

    // The user name a level logs in as; empty outside 0..2.
    static QString userName(int level);

    // Sets the name and password of a user row. Only for a logged-in
    // administrator; false (and nothing changes) for anybody else.
    bool modifyPassword(int id, const QString &userName, const QString &password);

public slots:
    // Checks `password` for the level, then changes the password (modifyPwd
    // with a new one) or logs in. False for a wrong password or a mismatched
    // repetition of the new one.
    bool userLogin(int nUser);
    // After the first login: asks to home when an active axis is not homed.
    void checkFinishHome();

signals:
    void passwordChanged();
    void buttonEnableChanged();
    void userChanged();
    void modifyPwdChanged();
    void ackPwdChanged();
    void newPwdChanged();
    void fristLoginChanged();
    // An administrator or technician logged in.
    void login();
    // Open the login dialog.
    void show();
    // The home check started homing.
    void isReturnHome();
    // A login sets the layer parameters' ctrlEnable: true for an
    // administrator or a technician, false for an operator.
    void layerCtrlEnable(bool enable);

private:
    void setButtonEntry(int index, bool value);
    void setUserEntry(int index, bool value);
    void clearTexts();

    mutable QMutex m_passwordMutex;
    QString m_password;
    mutable QMutex m_buttonEnableMutex;
    QList<bool> m_buttonEnable;
    mutable QMutex m_userMutex;
    QList<bool> m_user;
    bool m_modifyPwd = false;
    mutable QMutex m_ackPwdMutex;
    QString m_ackPwd;
    mutable QMutex m_newPwdMutex;
    QString m_newPwd;
    bool m_fristLogin = true;
};
