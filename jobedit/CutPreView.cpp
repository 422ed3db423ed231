#include "jobedit/CutPreView.h"

#include <QCoreApplication>
#include <QThread>

CutPreView::CutPreView(QObject *parent)
    : QObject(parent)
{
}

CutPreView *CutPreView::instance()
{
    static CutPreView preview;
    return &preview;
}

void CutPreView::setShowPreView(bool value)
{
    if (m_showPreView.exchange(value) == value)
        return;
    emit showPreViewChanged();
}

void CutPreView::deletePreView()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &CutPreView::deletePreView, Qt::BlockingQueuedConnection);
        return;
    }
    emit previewPaths({});
    setShowPreView(false);
}
