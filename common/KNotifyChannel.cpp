/*
 * Builds the shared channel on the first instance() call, in the calling thread.
 */
#include "common/KNotifyChannel.h"

KNotifyChannel::KNotifyChannel(QObject *parent)
    : QObject(parent)
{
}

KNotifyChannel *KNotifyChannel::instance()
{
    static KNotifyChannel channel;
    return &channel;
}
