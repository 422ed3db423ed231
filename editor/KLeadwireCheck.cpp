/*
 * Runs two passes over the leaves of the current document, sharing one tree filled before the
 * first. The first pass asks each leaf for its illegal leads and keeps leaf and leads together as
 * records. If it was not cut short and found some, the operator is asked, and on Yes the second
 * pass hands each record's leads back to their entity for repair. Both passes pump events after
 * each item, which is how a closed dialog can stop them.
 */
#include "editor/KLeadwireCheck.h"

#include "common/KInteraction.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityTree.h"
#include "settings/KUserSetting.h"

#include <QList>

namespace {

struct RepairRecord
{
    KEntityHandle entity;
    QList<KLeadLine> leads;
};

// Clears the running mark however the check ends.
class RunningMark
{
public:
    explicit RunningMark(bool &mark) : m_mark(mark) { m_mark = true; }
    ~RunningMark() { m_mark = false; }

private:
    bool &m_mark;
};

void showProgress(KActionDispatch &dispatch, const QString &title)
{
    dispatch.setIsProcessDialogShow(true);
    dispatch.setProgressDialogRatio(0);
    dispatch.setProgressDialogTitle(title);
}

// After one item: keeps the interface alive and moves the bar. False when
// the operator closed the dialog.
bool stepDone(KActionDispatch &dispatch, int index, int count)
{
    // Events handled here can start the check again while a pass is under way; the running mark
    // turns that call away.
    QCoreApplication::processEvents();
    dispatch.setProgressDialogRatio(double(index) / count);
    return dispatch.isProcessDialogShow();
}

void inform(const QString &title, const QString &text, QMessageBox::StandardButtons buttons)
{
    KInteraction::MessageRequest request;
    request.icon = QMessageBox::Information;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = QMessageBox::Yes;
    KInteraction::message(request);
}

} // namespace

void KLeadwireCheck::run(KActionDispatch &dispatch)
{
    static bool running = false;
    KDocumentManager *manager = KDocumentManager::instance();
    if (running || !manager->currentDocument())
        return;
    // Made after the early return, so a refused call cannot clear the mark of the check still
    // running.
    const RunningMark mark(running);

    const QList<KEntityHandle> leaves = flattenEntities(manager->allEntities());
    KEntityTree tree;
    manager->compensateCutPathTree(tree);
    const QString title = tr("引线检查 ");

    showProgress(dispatch, tr("引线检查中，请稍等 "));
    QList<RepairRecord> records;
    // Stopped with leaves left unseen: what was seen proves nothing about the rest.
    bool cancelled = false;
    const int n = leaves.size();
    for (int i = 0; i < n; ++i) {
        const KEntityHandle &leaf = leaves.at(i);
        const QList<KLeadLine> illegal = leaf->leadLines(tree);
        // An empty list clears marks that an earlier check may have left on the leaf.
        if (illegal.isEmpty())
            leaf->setInvalidLeads({});
        else
            records.append({leaf, illegal});
        if (!stepDone(dispatch, i, n)) {
            // Closing the dialog on the last item is no cancel: with n = 5, a stop at i = 4 gives
            // 5 < 5, false, and the result counts as complete, while a stop at i = 3 leaves one
            // leaf unseen.
            cancelled = i + 1 < n;
            break;
        }
    }
    dispatch.setIsProcessDialogShow(false);

    if (cancelled) {
        inform(title, tr("引线检查已取消 "), QMessageBox::Yes);
    } else if (records.isEmpty()) {
        inform(title, tr("引线检查通过！ "), QMessageBox::Yes);
    } else {
        KInteraction::MessageRequest question;
        question.icon = QMessageBox::Question;
        question.title = title;
        question.text = tr("存在不合法的引线，是否自动修复？ ");
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.defaultButton = QMessageBox::Yes;
        if (KInteraction::message(question) == QMessageBox::Yes) {
            const KUserSetting *settings = KUserSetting::instance();
            const bool changePos = settings->leadwireChangePos();
            const bool changeSize = settings->leadwireChangeSize();
            showProgress(dispatch, tr("引线修复中，请稍等 "));
            bool failed = false;
            const int count = records.size();
            for (int j = 0; j < count; ++j) {
                const RepairRecord &record = records.at(j);
                const QList<KLeadLine> stay =
                    record.entity->checkLeadInterference(changePos, changeSize, record.leads, tree);
                record.entity->setInvalidLeads(stay);
                // Sticks once set, so one entity with leads left is enough for the closing
                // message.
                failed = failed || !stay.isEmpty();
                if (!stepDone(dispatch, j, count)) {
                    cancelled = j + 1 < count;
                    break;
                }
            }
            dispatch.setIsProcessDialogShow(false);
            if (cancelled)
                inform(title, tr("引线检查已取消 "), QMessageBox::Yes);
            else if (failed)
                inform(title, tr("存在修复失败引线，请手动更改！ "), QMessageBox::Yes | QMessageBox::No);
        }
    }
    // Reached after a cancel or a No as well, since the first pass may already have changed marks.
    emit KDrawingView::instance()->notifyUpdate();
}
