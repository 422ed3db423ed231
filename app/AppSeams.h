#pragma once

// Every seam of the program (docs/ARCHITECTURE.md): connect() plugs in the
// services of each folder that answer seams of the folders below it, and
// the program's own. Run first at start-up (ServiceSteps, phase
// ConnectSeams), before any service starts. Idempotent.
class AppSeams
{
public:
    static void connect();
};
