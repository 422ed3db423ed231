#pragma once

// The process-wide motion-control service. It owns the program's card object
// (an MCC_TEST_BASIC behind HIMCCBase), which callers everywhere use directly.

#include <QMutex>
#include <QObject>
#include <QString>

class HIMCCBase;

class CMotionControlManager : public QObject
{
    Q_OBJECT
    // Reply to the last raw command of getMccResponse.
    Q_PROPERTY(QString strCmd READ strCmd WRITE setStrCmd NOTIFY strCmdChanged)

public:
    explicit CMotionControlManager(QObject *parent = nullptr);
    ~CMotionControlManager() override;
    static CMotionControlManager *instance();

    // The card object; null until start-up created it.
    HIMCCBase *card() const { return m_card; }
    // Puts the card object in place (start-up; tests put theirs). Not owned
    // when given this way; the card object is never deleted while in use.
    void setCard(HIMCCBase *card) { m_card = card; }

    QString strCmd() const;
    void setStrCmd(const QString &value);

public slots:
    // One raw command through the card object; the command and the reply are
    // logged, the reply kept in strCmd.
    void getMccResponse(const QString &cmd);

signals:
    void strCmdChanged();

private:
    HIMCCBase *m_card = nullptr;
    mutable QMutex m_strCmdMutex;
    QString m_strCmd;
};
