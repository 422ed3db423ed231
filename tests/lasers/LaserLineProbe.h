#pragma once

// What a driver call puts on a simulated laser's line. After the call the
// probe writes a numbered marker line of its own on the driver's port and
// waits for it, so "nothing was sent" is told from "not read yet"; the
// marker's answer is on the line before the next command, whose write
// discards it.

#include "VarnokTest.h"

#include "lasers/HIRS232.h"
#include "tools/lasersim/LaserSimRunner.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

class LaserLineProbe
{
public:
    LaserLineProbe(LaserSimRunner &sim, int com, HIRS232 &port) : m_sim(sim), m_com(com), m_port(port) {}

    // With an answer wait set, a call the laser answered too late for the
    // driver to take is made again under the faults it began with: a loaded
    // machine can hold the simulator past any wait, and a late answer then
    // lands in the driver's next read. What the call checked counts only for
    // the trial that decides. A responder's own state (a counted refusal) is
    // not put back.
    QByteArray sentBy(const std::function<void()> &call)
    {
        const QList<LaserSimFault> faults = m_sim->faults(m_com);
        for (int trial = 1;; ++trial) {
            if (trial > 1)
                m_sim->setFaults(m_com, faults);
            m_sim->clearRecords(m_com);
            ::testing::TestPartResultArray checks;
            const qint64 startNs = LaserSimEngine::nowNs();
            {
                ::testing::ScopedFakeTestPartResultReporter held(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &checks);
                call();
            }
            const QByteArray bytes = drained();
            const bool inTime = m_answerWaitMs <= 0 || answeredInTime(startNs);
            if (!inTime && trial < 6)
                continue;
            for (int i = 0; i < checks.size(); ++i)
                if (checks.GetTestPartResult(i).failed())
                    ADD_FAILURE_AT(checks.GetTestPartResult(i).file_name(), checks.GetTestPartResult(i).line_number())
                        << checks.GetTestPartResult(i).message();
            if (!inTime)
                ADD_FAILURE() << "the machine was too busy to answer in time in six trials";
            return bytes;
        }
    }

    // The least time the driver waits for each answer (its minimum wait);
    // 0 leaves sentBy to take every call as it went.
    void setAnswerWait(int ms) { m_answerWaitMs = ms; }

    // Everything the driver wrote since the last sentBy or drained (or since
    // the records were cleared).
    QByteArray drained()
    {
        const QByteArray previous = m_marker;
        m_marker = "#" + QByteArray::number(++m_count) + "\r\n";
        m_port.write(m_marker);
        QByteArray bytes;
        for (int i = 0; i < 2000; ++i) {
            bytes = m_sim->received(m_com);
            if (bytes.endsWith(m_marker))
                break;
            QThread::msleep(1);
        }
        if (!bytes.endsWith(m_marker))
            return "<marker lost>";
        m_sim->waitForExchanges(m_com, m_sim->exchanges(m_com).size(), 2000);
        bytes.chop(m_marker.size());
        const int last = previous.isEmpty() ? -1 : bytes.lastIndexOf(previous);
        return last < 0 ? bytes : bytes.mid(last + previous.size());
    }

    // Waits until the laser has taken count requests (since its records were
    // cleared) and written all their answers. An answer larger than the pty
    // holds (a flood) waits for room, so the port is read meanwhile.
    bool waitForAnswers(int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_sim->waitForExchanges(m_com, count, 50)) {
            if (clock.elapsed() > kHangBoundMs)
                return false;
            QByteArray rest;
            m_port.readFor(rest, 1);
        }
        return true;
    }

    // Runs fn on the laser's responder as its own type, under the engine lock.
    template <class Responder>
    void onLaser(const std::function<void(Responder &)> &fn)
    {
        m_sim->withResponder(m_com, [&](LaserSimResponder &r) { fn(static_cast<Responder &>(r)); });
    }

    // Checks a driver's wait with the laser answering replyDelayMs late: a
    // reply written before the wait could have ended must be taken, one
    // written after the call returned cannot have been. Trials that a busy
    // machine left in between decide nothing and are repeated.
    void expectWait(int replyDelayMs, int waitMs, const std::function<bool()> &call)
    {
        m_sim->setReplyDelay(m_com, replyDelayMs);
        const bool inTime = replyDelayMs < waitMs;
        bool decided = false;
        for (int trial = 0; trial < 6 && !decided; ++trial) {
            m_sim->clearRecords(m_com);
            const qint64 startNs = LaserSimEngine::nowNs();
            const bool result = call();
            const qint64 endNs = LaserSimEngine::nowNs();
            ASSERT_TRUE(m_sim->waitForExchanges(m_com, 1, 2000));
            const qint64 replyNs = m_sim->exchanges(m_com).first().replyNs;
            EXPECT_GE(endNs - startNs, qint64(waitMs) * 1000000) << "waited less than " << waitMs << " ms";
            decided = inTime ? replyNs >= 0 && replyNs < startNs + qint64(waitMs) * 1000000 : replyNs > endNs;
            if (decided) {
                EXPECT_EQ(result, inTime) << "answer after " << replyDelayMs << " ms, wait " << waitMs << " ms";
            }
        }
        m_sim->setReplyDelay(m_com, 0);
        EXPECT_TRUE(decided) << "the machine was too busy to decide in six trials";
    }

private:
    // Every exchange since startNs was answered while the driver still
    // waited. Each exchange takes at least the answer wait, so the k-th
    // (from 0) cannot have been written before k waits had passed; its
    // answer counts when out within half a wait of that, well before the
    // driver reads.
    bool answeredInTime(qint64 startNs) const
    {
        const qint64 waitNs = qint64(m_answerWaitMs) * 1000000;
        const QList<LaserSimExchange> exchanges = m_sim->exchanges(m_com);
        // Each answer within half a wait of its own request: a driver may
        // pause between requests (after a missed reply it waits the model's
        // longest answer time first).
        for (const LaserSimExchange &e : exchanges) {
            if (e.request == m_marker || e.planned.isEmpty() || e.requestNs < startNs)
                continue;
            if (e.replyNs < 0 || e.replyNs - e.requestNs >= waitNs / 2)
                return false;
        }
        return true;
    }

    LaserSimRunner &m_sim;
    int m_com;
    HIRS232 &m_port;
    QByteArray m_marker; // the last marker line written
    int m_count = 0;
    int m_answerWaitMs = 0;
};
