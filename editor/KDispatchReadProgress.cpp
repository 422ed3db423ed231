/*
 * Forwards a long read's progress to the dispatcher's dialog, whose show flag doubles as the
 * cancel signal: begin raises it, and finding it down before end means cancelled.
 */
#include "editor/KDispatchReadProgress.h"

#include "editor/KActionDispatch.h"

void KDispatchReadProgress::begin(const QString &title)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->setIsProcessDialogShow(true);
    dispatch->setProgressDialogRatio(0);
    dispatch->setProgressDialogTitle(title);
    m_shown = true;
}

void KDispatchReadProgress::setTitle(const QString &title)
{
    if (m_shown)
        KActionDispatch::instance()->setProgressDialogTitle(title);
}

void KDispatchReadProgress::setRatio(double ratio)
{
    if (m_shown)
        KActionDispatch::instance()->setProgressDialogRatio(ratio);
}

bool KDispatchReadProgress::cancelled() const
{
    // Without m_shown, a read that never called begin would count as cancelled whenever no dialog
    // is up.
    return m_shown && !KActionDispatch::instance()->isProcessDialogShow();
}

void KDispatchReadProgress::end()
{
    if (m_shown)
        KActionDispatch::instance()->setIsProcessDialogShow(false);
    m_shown = false;
}

void KDispatchReadProgress::connectSeams()
{
    // The static's initialiser runs once, so repeated calls plug nothing more.
    static const bool connected = [] {
        KLongReadProgress::plug<KDispatchReadProgress>();
        return true;
    }();
    (void)connected;
}
