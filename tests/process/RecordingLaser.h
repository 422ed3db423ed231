#pragma once

// A laser source that records its burst counts and the thread each came on.

#include "lasers/HILaser.h"

#include <QList>
#include <atomic>
#include <thread>

class RecordingLaser : public HILaser
{
public:
    struct Burst
    {
        int count;
        std::thread::id thread;
    };
    QList<Burst> bursts;
    std::atomic<int> diodeOffs{0}; // the source switched off, from any thread

    bool setBurstNumber(int count) override
    {
        bursts.append({count, std::this_thread::get_id()});
        return true;
    }
    bool setDiode(bool on) override
    {
        if (!on)
            ++diodeOffs;
        return true;
    }
};
