#pragma once

#include <QList>
#include <QMutex>
#include <QObject>

// The operator login (QML "adminLogin"): which of the three levels is logged
// in (0 administrator, 1 technician, 2 operator). The user interface and the
// privileged machine controls read `user`.
class AdminLogin : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<bool> user READ user WRITE setUser NOTIFY userChanged)

public:
    explicit AdminLogin(QObject *parent = nullptr);
    static AdminLogin *instance();

    // Three entries, indexed by level; after a login exactly one is true.
    QList<bool> user() const;
    void setUser(const QList<bool> &value);

    // Whether an administrator or a technician is logged in.
    bool privileged() const;

signals:
    void userChanged();

private:
    mutable QMutex m_userMutex;
    QList<bool> m_user;
};
