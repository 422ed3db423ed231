#pragma once

#include <QCoreApplication>

class KActionDispatch;

// The lead-line check of the whole drawing and its repair: finds the leads
// that cross another outline or cut back through their own, offers to repair
// them, and marks on each entity the leads that stay illegal. Entities are
// changed in place; no undo command is pushed. The dispatcher's progress
// properties drive the progress dialog, and closing it stops the pass.
class KLeadwireCheck
{
    Q_DECLARE_TR_FUNCTIONS(KLeadwireCheck)

public:
    // GUI thread. Returns at once while another check runs (the progress
    // state is shared), and without a current document.
    static void run(KActionDispatch &dispatch);
};
