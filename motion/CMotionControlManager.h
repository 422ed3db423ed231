#pragma once

// The process-wide motion-control service. It owns the program's card object
// (an MCC_TEST_BASIC behind HIMCCBase), which callers everywhere use directly.

#include <QObject>

class HIMCCBase;

class CMotionControlManager : public QObject
{
    Q_OBJECT

public:
    explicit CMotionControlManager(QObject *parent = nullptr);
    ~CMotionControlManager() override;
    static CMotionControlManager *instance();

    // The card object; null until start-up created it.
    HIMCCBase *card() const { return m_card; }
    // Puts the card object in place (start-up; tests put theirs). Not owned
    // when given this way; the card object is never deleted while in use.
    void setCard(HIMCCBase *card) { m_card = card; }

private:
    HIMCCBase *m_card = nullptr;
};
