#pragma once

// A byte-frame laser on COM<com>, served by its lasersim responder, with the
// driver configured, opened and connected; and the tables its tests run:
// driver calls with the exact bytes each puts on the line, and the bad
// replies of BadReplyCases.h, none of which may yield a value.

#include "BadReplyCases.h"
#include "LaserLineProbe.h"

#include "lasers/TLaserUVPara.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace ByteFrame {

constexpr int generousWaitMs = 100; // for tests that are not about the laser's timing

template <class Laser, class Responder>
struct Rig
{
    LaserSimRunner sim;
    int com;
    Laser laser;
    LaserLineProbe line;

    Rig(int com, const TLaserUVPara &para, const char *settings) : com(com), line(sim, com, laser.transport())
    {
        EXPECT_TRUE(sim.addLaser(com, std::make_unique<Responder>()));
        EXPECT_TRUE(laser.configure(para, com, QString::fromLatin1(settings)));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(generousWaitMs);
        line.setAnswerWait(generousWaitMs);
    }

    void onLaser(const std::function<void(Responder &)> &fn) { line.template onLaser<Responder>(fn); }
    template <class T>
    T fromLaser(const std::function<T(Responder &)> &fn)
    {
        T value{};
        onLaser([&](Responder &r) { value = fn(r); });
        return value;
    }
    // The responder's setValue and value, on the engine's thread.
    template <class... Args>
    void setValue(Args... args)
    {
        onLaser([=](Responder &r) { r.setValue(args...); });
    }
    template <class... Args>
    auto value(Args... args) -> decltype(std::declval<Responder &>().value(args...))
    {
        using T = decltype(std::declval<Responder &>().value(args...));
        return fromLaser<T>([=](Responder &r) { return r.value(args...); });
    }
};

// One driver call: the bytes it must put on the line and its result.
template <class Laser>
struct CommandCase
{
    const char *name;
    std::function<double(Laser &)> call;
    QByteArray sent;
    double result;
};

template <class Rig, class Laser>
void runCommandCases(Rig &rig, const std::vector<CommandCase<Laser>> &cases)
{
    for (const CommandCase<Laser> &c : cases) {
        SCOPED_TRACE(c.name);
        double result = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(rig.line.sentBy([&] { result = c.call(rig.laser); }).toHex(' '), c.sent.toHex(' '));
        EXPECT_DOUBLE_EQ(result, c.result);
    }
}

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Each bad reply to the query that begins with match: the call returns
// within its wait and reads none of what arrived broken (its value is the
// query's failure value); afterwards the next query gets its own answer, the
// late or cut bytes waited out and dropped. also sees each case with whether
// any byte arrived within the wait.
template <class Rig>
void runBadReplies(Rig &rig, const QByteArray &match, const std::function<double()> &query, double failure,
                   double good, const std::function<void(const BadReplyCase &, bool anyByte)> &also = {})
{
    ASSERT_EQ(query(), good) << "the clean answer";
    for (const BadReplyCase &c : badReplyCases(generousWaitMs)) {
        SCOPED_TRACE(c.name);
        rig.sim->clearRecords(rig.com);
        rig.sim->clearFaults(rig.com);
        LaserSimFault fault = c.fault;
        fault.match = match;
        rig.sim->addFault(rig.com, fault);
        QElapsedTimer clock;
        clock.start();
        const double value = query();
        // Bounded, not timed: a loaded machine may add much to the wait, a
        // driver that waited for more bytes would take seconds.
        EXPECT_LT(clock.elapsed(), generousWaitMs + 1500) << "returns within its wait";
        EXPECT_EQ(value, failure) << "nothing read from a broken reply";
        if (also)
            also(c, c.anyByte);

        rig.sim->clearFaults(rig.com);
        EXPECT_EQ(query(), good) << "the next query gets its own answer";
    }
}

// A request to a responder of its own, the bytes it takes and its answer.
struct AnswerCase
{
    const char *name;
    QByteArray request;
    QByteArray answer;
    int taken;
};

// Each case on a fresh responder prepared by setup; the responder is known
// to lasersim by name.
template <class Responder>
void expectAnswers(const char *name, const std::function<void(Responder &)> &setup,
                   const std::vector<AnswerCase> &cases)
{
    EXPECT_TRUE(LaserSimResponder::names().contains(QLatin1String(name)));
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        Responder laser;
        if (setup)
            setup(laser);
        LaserSimAnswer answer;
        EXPECT_EQ(laser.respond(c.request, answer), c.taken);
        EXPECT_EQ(answer.bytes.toHex(' '), c.answer.toHex(' '));
    }
}

// The reply's byte at index, 0 past its end.
inline quint8 byteAt(const QByteArray &bytes, int index)
{
    return index < bytes.size() ? quint8(bytes.at(index)) : 0;
}

} // namespace ByteFrame
