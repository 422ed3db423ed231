#pragma once

// The tour's console lines go to /dev/null while an ordering benchmark runs.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace benchref {

class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;

private:
    int m_saved;
};

} // namespace benchref
