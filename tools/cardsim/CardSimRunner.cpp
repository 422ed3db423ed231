/*
 * Hosts the engine on its own thread and forwards listen and attachPty as blocking queued calls,
 * which would deadlock if made from that thread.
 */
#include "tools/cardsim/CardSimRunner.h"

#include <QMetaObject>
#include <QThread>

CardSimRunner::CardSimRunner() : m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("cardsim"));
    m_thread->start();
    m_engine = new CardSimEngine;
    m_engine->moveToThread(m_thread);
}

CardSimRunner::~CardSimRunner()
{
    // The engine is deleted on the thread it lives in, while the event loop still runs to take the
    // call; hence before quit().
    QMetaObject::invokeMethod(
        m_engine, [this] { delete m_engine; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

quint16 CardSimRunner::listen(quint16 port)
{
    quint16 result = 0;
    QMetaObject::invokeMethod(
        m_engine, [&] { result = m_engine->listen(port); }, Qt::BlockingQueuedConnection);
    return result;
}

bool CardSimRunner::attachPty(const QString &path)
{
    bool result = false;
    QMetaObject::invokeMethod(
        m_engine, [&] { result = m_engine->attachPty(path); }, Qt::BlockingQueuedConnection);
    return result;
}
