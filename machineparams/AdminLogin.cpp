#include "machineparams/AdminLogin.h"

#include <QMutexLocker>

AdminLogin::AdminLogin(QObject *parent)
    : QObject(parent),
      m_user{false, false, false}
{
}

AdminLogin *AdminLogin::instance()
{
    static AdminLogin login;
    return &login;
}

QList<bool> AdminLogin::user() const
{
    QMutexLocker lock(&m_userMutex);
    return m_user;
}

void AdminLogin::setUser(const QList<bool> &value)
{
    {
        QMutexLocker lock(&m_userMutex);
        if (m_user == value)
            return;
        m_user = value;
    }
    emit userChanged();
}

bool AdminLogin::privileged() const
{
    QMutexLocker lock(&m_userMutex);
    return m_user.value(0) || m_user.value(1);
}
