#pragma once

// The bad replies every laser driver must survive, as lasersim faults: each
// case bends the answer to one request. A driver test scripts a good answer
// for the command it sends, adds the case's fault and checks that the
// driver's call returns within its wait, reads nothing past its buffer, and
// takes no value from what arrived broken.

#include "tools/lasersim/LaserSimEngine.h"

#include <QList>

// Added to a driver's own waits when bounding a call by the wall clock: a
// loaded machine can hold the call well past them, while a driver that waits
// for the rest of a broken reply would overstay for ever or for seconds.
constexpr int kBadReplyOverstayMs = 2000;

struct BadReplyCase
{
    const char *name;
    LaserSimFault fault;
    bool anyByte;     // some bytes arrive within the driver's wait
    bool fillsBuffer; // more arrives than any reply buffer holds
};

inline QList<BadReplyCase> badReplyCases(int waitMs)
{
    auto fault = [](LaserSimFault::Kind kind) {
        LaserSimFault f;
        f.kind = kind;
        return f;
    };
    QList<BadReplyCase> cases;
    cases.append({"silence", fault(LaserSimFault::Silence), false, false});
    LaserSimFault split = fault(LaserSimFault::Split);
    split.at = 3;
    split.delayMs = waitMs + 100;
    cases.append({"split across the wait", split, true, false});
    LaserSimFault late = fault(LaserSimFault::Delay);
    late.delayMs = waitMs + 100;
    cases.append({"answer after the wait", late, false, false});
    LaserSimFault cut = fault(LaserSimFault::Cut);
    cut.at = 2;
    cases.append({"cut short", cut, true, false});
    cases.append({"garbled: NULs and bytes above 0x7F", fault(LaserSimFault::Garble), true, false});
    LaserSimFault noise = fault(LaserSimFault::Garble);
    noise.bytes = QByteArray("\xff\xfe=\x80\x00=9\x81", 8);
    cases.append({"noise with a NUL", noise, true, false});
    LaserSimFault words = fault(LaserSimFault::Replace);
    words.bytes = "F=abc\r\n";
    cases.append({"a value that does not parse", words, true, false});
    LaserSimFault huge = fault(LaserSimFault::Replace);
    huge.bytes = "F=99999999999999999999999\r\n";
    cases.append({"a value beyond every integer", huge, true, false});
    LaserSimFault flood = fault(LaserSimFault::Flood);
    flood.size = 16384;
    flood.bytes = "FLOOD\x80";
    cases.append({"a flood larger than any reply buffer", flood, true, true});
    return cases;
}
