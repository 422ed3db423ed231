#include "documents/MsgEmitter.h"

MsgEmitter::MsgEmitter(QObject *parent) : QObject(parent) {}

MsgEmitter *MsgEmitter::instance()
{
    static MsgEmitter emitter;
    return &emitter;
}
