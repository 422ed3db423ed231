#pragma once

#include <csignal>

// The process's handler of fatal faults: SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT, and C++ exceptions nothing catches (through std::terminate, which
// aborts). A run writes a text crash report into the working folder, brings
// the scanner and the card into a safe state, shows the "APP EXCEPTION" box
// from a separate process and then lets the signal's default action end the
// process (a core file where the system allows it).
//
// Exactly one run per process writes "firstlog.dmp", every other one
// "log.dmp". A fault on the thread that is already handling one writes
// "log.dmp" and ends the process at once.
class CrashHandler
{
public:
    // The argument that starts the program as the box's process.
    static constexpr const char *boxArgument = "--varnok-crash-box";

    // Installs the handlers (the program's start-up step 8). programPath is
    // started with boxArgument to show the box; everything the handler needs
    // later is prepared here, so that the run allocates nothing itself.
    static void install(const char *programPath);

    // The box's process: shows the box and returns the program's exit code.
    static int runBox(int argc, char *argv[]);

    static void unhandledExceptionFilter(int signalNumber, siginfo_t *info, void *context);
};
