#pragma once

// The body a caller's worker thread runs; from it the caller plans or flies.
// The library never calls it.

class CFlyThread;

namespace NS_ORV_OFS2 {

class IThreadCallback
{
public:
    virtual ~IThreadCallback() = default;
    // Runs on the thread of the record given; non-zero for success.
    virtual int Run(::CFlyThread *thread) = 0;

protected:
    IThreadCallback() = default;
    IThreadCallback(const IThreadCallback &) = default;
    IThreadCallback &operator=(const IThreadCallback &) = default;
};

} // namespace NS_ORV_OFS2
