#pragma once

// The services of this folder that answer seams of the folders below it
// (docs/ARCHITECTURE.md): connect() plugs them in, after those of the
// folders it stands on. The program runs it at start-up through AppSeams; a
// test folder runs it before its first test. Idempotent.
class JobEditSeams
{
public:
    static void connect();
};
