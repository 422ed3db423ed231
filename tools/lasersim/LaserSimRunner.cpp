/*
 * Creates the engine on the caller's thread, moves it to the worker thread and from then on
 * reaches it by blocking queued calls, which would deadlock if made from the worker thread itself.
 */
#include "tools/lasersim/LaserSimRunner.h"

#include <QMetaObject>
#include <QThread>

LaserSimRunner::LaserSimRunner() : m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("lasersim"));
    m_thread->start();
    m_engine = new LaserSimEngine;
    m_engine->moveToThread(m_thread);
}

LaserSimRunner::~LaserSimRunner()
{
    // The engine is deleted on the thread it lives on, and while that thread's event loop still
    // runs; after quit() this call would never return.
    QMetaObject::invokeMethod(
        m_engine, [this] { delete m_engine; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

// The lambda may capture locals by reference because the call returns only after it has run.
bool LaserSimRunner::addLaser(int com, std::unique_ptr<LaserSimResponder> responder)
{
    bool result = false;
    QMetaObject::invokeMethod(
        m_engine, [&] { result = m_engine->addLaser(com, std::move(responder)); }, Qt::BlockingQueuedConnection);
    return result;
}

void LaserSimRunner::removeLaser(int com)
{
    QMetaObject::invokeMethod(
        m_engine, [&] { m_engine->removeLaser(com); }, Qt::BlockingQueuedConnection);
}
