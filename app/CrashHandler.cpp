#include "app/CrashHandler.h"

#include "app/AppTestSwitches.h"
#include "common/CrashLockDeadline.h"
#include "common/KInteraction.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"

#include <QApplication>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

namespace {

constexpr const char *appVersion = "2023/11/15";
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int maxFrames = 64;
constexpr int maxHandlingThreads = 64;
constexpr size_t altStackSize = 256 * 1024;

std::atomic<bool> firstDump{true};
// Threads inside a run, by kernel thread id; 0 is a free slot.
std::atomic<pid_t> handlingThreads[maxHandlingThreads];

char programPath[PATH_MAX];
char boxArgument[64];
long utcOffsetSeconds = 0;
// Text about the exception that reached std::terminate; read by the SIGABRT run.
char terminateText[1024];
std::atomic<bool> terminateTextSet{false};

pid_t threadId()
{
    return pid_t(syscall(SYS_gettid));
}

void putText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// Decimal or hexadecimal digits into buffer, without the C library's formatter.
const char *number(char *buffer, size_t size, unsigned long long value, unsigned base)
{
    char *p = buffer + size - 1;
    *p = 0;
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && p > buffer);
    return p;
}

void putNumber(int fd, long long value)
{
    char buffer[32];
    if (value < 0) {
        putText(fd, "-");
        putText(fd, number(buffer, sizeof buffer, 0ULL - (unsigned long long)value, 10));
    } else {
        putText(fd, number(buffer, sizeof buffer, (unsigned long long)value, 10));
    }
}

void putHex(int fd, unsigned long long value)
{
    char buffer[32];
    putText(fd, "0x");
    putText(fd, number(buffer, sizeof buffer, value, 16));
}

void putTwoDigits(int fd, int value)
{
    const char text[3] = {char('0' + value / 10 % 10), char('0' + value % 10), 0};
    putText(fd, text);
}

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civilDate(long long days, int *year, int *month, int *day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

void putLocalTime(int fd)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = (long long)now.tv_sec + utcOffsetSeconds;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    civilDate(days, &year, &month, &day);
    putNumber(fd, year);
    putText(fd, "-");
    putTwoDigits(fd, month);
    putText(fd, "-");
    putTwoDigits(fd, day);
    putText(fd, " ");
    putTwoDigits(fd, int(rest / 3600));
    putText(fd, ":");
    putTwoDigits(fd, int(rest / 60 % 60));
    putText(fd, ":");
    putTwoDigits(fd, int(rest % 60));
    putText(fd, ".");
    char millis[4] = {char('0' + now.tv_nsec / 100000000 % 10), char('0' + now.tv_nsec / 10000000 % 10),
                      char('0' + now.tv_nsec / 1000000 % 10), 0};
    putText(fd, millis);
}

void copyFile(int fd, const char *path)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += w;
        }
    }
    ::close(in);
}

void writeReport(const char *fileName, int signalNumber, const siginfo_t *info)
{
    const int fd = ::open(fileName, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return; // costs only the report
    putText(fd, "Varnok crash report\nversion: ");
    putText(fd, appVersion);
    putText(fd, "\ntime: ");
    putLocalTime(fd);
    putText(fd, "\nsignal: ");
    putText(fd, signalName(signalNumber));
    putText(fd, " (");
    putNumber(fd, signalNumber);
    putText(fd, ")\nsi_code: ");
    putNumber(fd, info ? info->si_code : 0);
    putText(fd, "\naddress: ");
    putHex(fd, info ? (unsigned long long)(uintptr_t)info->si_addr : 0);
    putText(fd, "\nthread id: ");
    putNumber(fd, threadId());
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    putText(fd, "\nthread name: ");
    putText(fd, name);
    putText(fd, "\n");
    if (signalNumber == SIGABRT && terminateTextSet.load()) {
        putText(fd, "unhandled exception: ");
        putText(fd, terminateText);
        putText(fd, "\n");
    }
    putText(fd, "\nbacktrace:\n");
    void *frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    backtrace_symbols_fd(frames, count, fd);
    putText(fd, "\nmemory map:\n");
    copyFile(fd, "/proc/self/maps");
    ::close(fd);
}

bool claimThread(pid_t tid)
{
    for (auto &slot : handlingThreads) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, tid))
            return true;
    }
    return false;
}

bool isHandling(pid_t tid)
{
    for (auto &slot : handlingThreads)
        if (slot.load() == tid)
            return true;
    return false;
}

void releaseThread(pid_t tid)
{
    for (auto &slot : handlingThreads) {
        pid_t expected = tid;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

void safeOff()
{
    CrashLockDeadline::Scope deadline;
    if (HIScanner *scanner = HIScanner::existing()) {
        scanner->EndBuffer();
        scanner->CloseLaser();
    }
    if (CMotionControlManager *manager = CMotionControlManager::existing())
        if (HIMCCBase *card = manager->card())
            card->Close();
}

// The safe-off talks to the card through Qt and allocates; a fault inside
// malloc leaves the faulting thread holding the allocator's lock, so the
// safe-off runs on a thread of its own, started at install, and the faulting
// thread waits for it with a bound.
constexpr int safeOffBoundMs = 10000;
int safeOffPipe[2] = {-1, -1};
std::atomic<pid_t> safeOffThreadId{0};
std::atomic<unsigned> safeOffRequested{0};
std::atomic<unsigned> safeOffCompleted{0};

void *safeOffLoop(void *)
{
    safeOffThreadId.store(threadId());
    // Its own arena: the first allocation picks one while nothing is held.
    std::free(std::malloc(64));
    for (;;) {
        char request = 0;
        const ssize_t n = ::read(safeOffPipe[0], &request, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        safeOff();
        safeOffCompleted.fetch_add(1);
    }
}

void startSafeOffThread()
{
    if (safeOffPipe[0] >= 0 || pipe2(safeOffPipe, O_CLOEXEC) != 0)
        return;
    // Signals aimed at the process go to the other threads; a fault of its own
    // still reaches the handler.
    sigset_t all, previous;
    sigfillset(&all);
    for (int signalNumber : fatalSignals)
        sigdelset(&all, signalNumber);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &safeOffLoop, nullptr) == 0) {
        pthread_setname_np(thread, "CrashSafeOff");
        pthread_detach(thread);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Runs the safe-off on its thread and waits until it is done or the bound passed.
void requestSafeOff()
{
    if (safeOffThreadId.load() == 0) {
        safeOff(); // no thread (it could not be started): the old way
        return;
    }
    const unsigned ticket = safeOffRequested.fetch_add(1) + 1;
    const char request = 1;
    while (::write(safeOffPipe[1], &request, 1) < 0 && errno == EINTR) {
    }
    const long long until = monotonicMs() + safeOffBoundMs;
    const timespec step{0, 1000000};
    while (int(safeOffCompleted.load() - ticket) < 0 && monotonicMs() < until)
        nanosleep(&step, nullptr);
}

void showBox()
{
    char *const argv[] = {programPath, boxArgument, nullptr};
    const pid_t parent = getpid();
    // The raw system call, not fork(): fork takes the allocator's locks, which
    // the faulting thread may hold.
    const pid_t child = pid_t(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
    if (child == 0) {
        // The box never outlives the program it speaks for.
        prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (getppid() != parent)
            _exit(127);
        execv(programPath, argv);
        _exit(127);
    }
    if (child < 0)
        return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Ends the process by the signal's default action (a core file where allowed).
[[noreturn]] void endBySignal(int signalNumber)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    syscall(SYS_tgkill, getpid(), threadId(), signalNumber);
    // SIGSEGV and friends that a blocked default could not end.
    _exit(128 + signalNumber);
}

void onTerminate()
{
    // Not a signal context: the exception's names may be formatted freely.
    const char *type = "unknown";
    char *demangled = nullptr;
    if (std::type_info *current = abi::__cxa_current_exception_type()) {
        int status = 0;
        demangled = abi::__cxa_demangle(current->name(), nullptr, nullptr, &status);
        type = demangled && status == 0 ? demangled : current->name();
    }
    const char *what = "";
    if (std::exception_ptr pointer = std::current_exception()) {
        try {
            std::rethrow_exception(pointer);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        std::snprintf(terminateText, sizeof terminateText, "%s: %s", type, what);
    } else {
        std::snprintf(terminateText, sizeof terminateText, "std::terminate called without an active exception");
    }
    std::free(demangled);
    terminateTextSet.store(true);
    std::abort();
}

} // namespace

void CrashHandler::install(const char *path)
{
    std::snprintf(::programPath, sizeof ::programPath, "%s", path ? path : "");
    const ssize_t n = readlink("/proc/self/exe", ::programPath, sizeof ::programPath - 1);
    if (n > 0)
        ::programPath[n] = 0;
    std::snprintf(::boxArgument, sizeof ::boxArgument, "%s", boxArgument);

    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    utcOffsetSeconds = local.tm_gmtoff;

    // backtrace loads its unwinder on first use, which allocates.
    void *frames[2];
    backtrace(frames, 2);

    static char *altStack = new char[altStackSize];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = altStackSize;
    sigaltstack(&stack, nullptr);

    std::set_terminate(onTerminate);
    startSafeOffThread();

    struct sigaction action {};
    action.sa_sigaction = &CrashHandler::unhandledExceptionFilter;
    sigemptyset(&action.sa_mask);
    // NODEFER: a second fault on a thread already in a run reaches the handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (int signalNumber : fatalSignals)
        sigaction(signalNumber, &action, nullptr);
}

void CrashHandler::unhandledExceptionFilter(int signalNumber, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    const pid_t tid = threadId();
    // A fault while switching off (on the safe-off thread) counts as nested.
    if (isHandling(tid) || tid == safeOffThreadId.load()) {
        writeReport("log.dmp", signalNumber, info);
        endBySignal(signalNumber);
    }
    claimThread(tid);

    // Taken when the name is chosen: exactly one run writes the first report.
    const bool first = firstDump.exchange(false);
    writeReport(first ? "firstlog.dmp" : "log.dmp", signalNumber, info);
    requestSafeOff();
    showBox();

    releaseThread(tid);
    errno = savedErrno;
    endBySignal(signalNumber);
}

int CrashHandler::runBox(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppTestSwitches::install();
    KInteraction::askWithButtons(QMessageBox::Critical, QStringLiteral("APP EXCEPTION"),
                                 QStringLiteral("APP EXCEPTION"), {{QMessageBox::Ok, QStringLiteral("OK")}});
    return 0;
}
