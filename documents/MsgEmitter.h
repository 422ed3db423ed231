#pragma once

#include <QObject>

// Announces every entity added to or erased from a document, once per entity,
// synchronously on the caller's (GUI) thread.
class MsgEmitter : public QObject
{
    Q_OBJECT

public:
    explicit MsgEmitter(QObject *parent = nullptr);
    static MsgEmitter *instance();

signals:
    void notifyAddEntity();
    void notifyEraseEntity();
};
