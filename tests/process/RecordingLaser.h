#pragma once

// A laser source that records its burst counts and the thread each came on.

#include "lasers/HILaser.h"

#include <QList>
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

    bool setBurstNumber(int count) override
    {
        bursts.append({count, std::this_thread::get_id()});
        return true;
    }
};
