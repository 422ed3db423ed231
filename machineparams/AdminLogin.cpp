/*
 * Holds the login state shared across the program and turns a checked password into permissions.
 * The setters store what was typed and emit a change signal only when the value differs;
 * userLogin() then reads those fields, checks them against LoginUserTable, and either changes the
 * password or writes the button and level lists. privileged() and modifyPassword() later decide
 * from the level list. A separate check offers to home the axes when the board answers.
 */
#include "machineparams/AdminLogin.h"

#include "common/KInteraction.h"
#include "common/TMessageBox.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/LoginUserTable.h"
#include "machineparams/MotionControlLink.h"
#include "settings/SettingAccess.h"

#include <QDebug>
#include <QMutexLocker>

using SettingAccess::assign;
using SettingAccess::copy;

// Both lists get their full length here because the entry setters write by index and never grow
// them.
AdminLogin::AdminLogin(QObject *parent)
    : QObject(parent),
      m_buttonEnable(SettingAccess::filled(buttonCount, false)),
      m_user(SettingAccess::filled(levelCount, false))
{
}

AdminLogin *AdminLogin::instance()
{
    static AdminLogin login;
    return &login;
}

QString AdminLogin::password() const { return copy(m_passwordMutex, m_password); }
void AdminLogin::setPassword(const QString &value)
{
    if (assign(m_passwordMutex, m_password, value))
        emit passwordChanged();
}

QList<bool> AdminLogin::buttonEnable() const { return copy(m_buttonEnableMutex, m_buttonEnable); }
void AdminLogin::setButtonEnable(const QList<bool> &value)
{
    if (assign(m_buttonEnableMutex, m_buttonEnable, value))
        emit buttonEnableChanged();
}

QList<bool> AdminLogin::user() const { return copy(m_userMutex, m_user); }
void AdminLogin::setUser(const QList<bool> &value)
{
    if (assign(m_userMutex, m_user, value))
        emit userChanged();
}

void AdminLogin::setModifyPwd(bool value)
{
    if (m_modifyPwd == value)
        return;
    m_modifyPwd = value;
    emit modifyPwdChanged();
}

QString AdminLogin::ackPwd() const { return copy(m_ackPwdMutex, m_ackPwd); }
void AdminLogin::setAckPwd(const QString &value)
{
    if (assign(m_ackPwdMutex, m_ackPwd, value))
        emit ackPwdChanged();
}

QString AdminLogin::newPwd() const { return copy(m_newPwdMutex, m_newPwd); }
void AdminLogin::setNewPwd(const QString &value)
{
    if (assign(m_newPwdMutex, m_newPwd, value))
        emit newPwdChanged();
}

void AdminLogin::setFristLogin(bool value)
{
    if (m_fristLogin == value)
        return;
    m_fristLogin = value;
    emit fristLoginChanged();
}

bool AdminLogin::privileged() const
{
    // One lock covers both reads, so the answer comes from a single state of the list; value()
    // gives false for an entry that is absent.
    QMutexLocker lock(&m_userMutex);
    return m_user.value(0) || m_user.value(1);
}

QString AdminLogin::userName(int level)
{
    switch (level) {
    case 0:
        return QStringLiteral("admin");
    case 1:
        return QStringLiteral("technician");
    case 2:
        return QStringLiteral("operator");
    default:
        return QString();
    }
}

void AdminLogin::setButtonEntry(int index, bool value)
{
    {
        // The inner scope releases the mutex before the signal goes out, since a directly
        // connected slot calling buttonEnable() would need the same mutex.
        QMutexLocker lock(&m_buttonEnableMutex);
        m_buttonEnable[index] = value;
    }
    emit buttonEnableChanged();
}

void AdminLogin::setUserEntry(int index, bool value)
{
    {
        QMutexLocker lock(&m_userMutex);
        m_user[index] = value;
    }
    emit userChanged();
}

void AdminLogin::clearTexts()
{
    setAckPwd(QString());
    setNewPwd(QString());
    setPassword(QString());
}

bool AdminLogin::userLogin(int nUser)
{
    const QString name = userName(nUser);
    const QString stored = name.isEmpty() ? QString() : LoginUserTable::userPassword(name);
    const QString typed = password();
    if (!LoginUserTable::passwordMatches(typed, stored)) {
        TMessageBox::warning(QString(), tr("密码输入错误！"));
        return false;
    }
    // A row of an older database still holds its password in the clear.
    if (!LoginUserTable::isPasswordHash(stored))
        LoginUserTable::updateUser(nUser + 1, name, typed);

    const QString next = newPwd();
    // A successful password change returns before the grants below, so the user has to log in
    // again with the new password.
    if (modifyPwd() && !next.isEmpty()) {
        if (ackPwd() != next) {
            TMessageBox::warning(QString(), tr("两次输入的新密码不一致！"));
            return false;
        }
        if (!LoginUserTable::updateUser(nUser + 1, name, next)) {
            TMessageBox::warning(QString(), tr("旧密码输入错误，不能修改用户密码！"));
            return true;
        }
        TMessageBox::warning(QString(), tr("用户密码修改成功，请重新登录！"));
        clearTexts();
        setModifyPwd(false);
        return true;
    }

    // Levels 0 and 1 are granted, level 2 is not. For nUser 1, every button entry becomes true and
    // only level entry 1 is set; for nUser 2, the buttons go false and login() is not emitted.
    const bool granted = nUser != 2;
    if (granted)
        emit login();
    emit layerCtrlEnable(granted);
    CGlobalParameter::instance()->setCtrlEnable(granted);
    for (int i = 0; i < buttonCount; ++i)
        setButtonEntry(i, granted);
    // Each entry emits userChanged() by itself, so listeners also see the steps between: going
    // from level 0 to 1, neither is set for a moment.
    for (int i = 0; i < levelCount; ++i)
        setUserEntry(i, i == nUser);
    clearTexts();
    return true;
}

bool AdminLogin::modifyPassword(int id, const QString &userName, const QString &password)
{
    // Stricter than privileged(): level 1 is refused here.
    if (!user().value(0))
        return false;
    return LoginUserTable::updateUser(id, userName, password);
}

void AdminLogin::checkFinishHome()
{
    // The command doubles as a connection probe; on failure the axes are not examined.
    if (!MotionControlLink::sendCommand(QStringLiteral("ver"))) {
        TMessageBox::warning(QString(), tr("板卡连接已断开！"));
        qWarning().noquote() << tr("板卡连接已断开!");
        return;
    }
    if (MotionControlLink::activeAxesHomed())
        return;
    // Only a result of 0 goes on to homing; anything else leaves the axes as they are.
    if (KInteraction::askWithButtons(QMessageBox::Warning, QString(), tr("有轴没有回零，是否回零？"),
                                     {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}})
        != 0)
        return;
    MotionControlLink::returnHome();
    emit isReturnHome();
}
