#pragma once

#include <vector>

// The program's start-up and shutdown of the services, as two ordered tables.
// Each row is one call on a service (through its accessor), run in table order
// on the GUI thread; results are ignored. A service adds its own rows at its
// place in the order: the step label is the position in the program's
// start-up sequence, the owner the folder of the service.
class ServiceSteps
{
public:
    // When a start-up row runs: first the services that answer the seams of
    // the subsystems below them connect (docs/ARCHITECTURE.md), then the
    // services start before the QML engine exists (those the window binds
    // to), or once the main window is loaded.
    enum Phase { ConnectSeams, BeforeQml, AfterRootDocument };

    struct Row
    {
        const char *step;
        const char *owner;
        void (*call)();
        Phase phase = BeforeQml;
    };

    static const std::vector<Row> &startUp();
    static const std::vector<Row> &shutdown();

    // Runs the start-up rows of one phase, or every shutdown row, in order.
    // False when a row stopped the start-up (stopStartUp): the rows after it
    // do not run, and neither may the shutdown, which would write the stores
    // over what the operator chose to keep.
    static bool runStartUp(Phase phase);
    static void runShutdown();
    // Called by a row: the operator chose not to start (a damaged store).
    static void stopStartUp();

    // Before start-up: the folders "data", "data/layerParameter" and
    // "data/IndepLayerPara" below the program folder, and the data folder as
    // working folder; failures are left to the stores that need them.
    static void prepareFolders();

    // The device configuration's cut range: the platform settings' range less
    // the card's relative zero, set left, right, bottom, top.
    static void setDeviceCutRange();
    // The idle tower lamps: red, green and cut finished off, yellow on, each
    // on the output its function is assigned to (none: nothing is sent).
    static void setIdleLamps();

    // After the main window is loaded: one second in a local event loop (the
    // scene and the queued notifications settle), then the operator login is
    // asked for when the global switch bootLogin is set.
    static void settleAndLogin();
};
