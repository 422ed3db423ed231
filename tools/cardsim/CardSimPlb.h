#pragma once

// The card's program buffers ("plb"): a buffer is defined with a size in
// lines, loaded from the last download when that holds "open prog <id>\r\n",
// the lines and "close", and then runs by itself: each "G00X…Y…" a step of a
// fixed number of µs that sets the galvo deflection, "M1D t"/"M2D t" switching
// the laser t µs after they are reached without holding the steps. Lines run
// through the executor at the simulated time they were due, as in
// CardSimLineQueue.
// Not thread-safe: the engine calls it under its state lock.

#include <QByteArray>
#include <QList>
#include <functional>
#include <map>

class CardSimPlb
{
public:
    using Executor = std::function<void(int buffer, const QByteArray &line, double seconds)>;

    static constexpr int bufferCount = 16; // buffers 1..16

    void setExecutor(Executor executor) { m_executor = std::move(executor); }

    // One "plb …"/"PLB …" request at simulated time `now`; the reply.
    // `download` is the card's last complete download.
    QByteArray request(const QByteArray &request, double now, const QByteArray &download);

    // Runs what is due by `now` (simulated seconds).
    void advance(double now);

    QList<QByteArray> programLines(int buffer) const;
    qint64 definedSize(int buffer) const; // 0 while undefined
    QByteArray programId(int buffer) const;
    bool isRunning(int buffer) const;
    qint64 loopsDone(int buffer) const;

private:
    struct Buffer
    {
        qint64 size = 0;
        QByteArray id;
        QList<QByteArray> lines;
        bool hasSteps = false; // any "G00": a pass takes time
        // The run.
        bool running = false;
        qint64 repeats = 0;
        qint64 loops = 0;
        int next = 0;       // line index in the pass
        double due = 0.0;   // simulated time of the next line
        double step = 0.0;  // seconds per "G00"
        std::multimap<double, QByteArray> switches; // laser lines due later
    };

    QByteArray define(Buffer &b, const QList<QByteArray> &args);
    QByteArray load(Buffer &b, const QList<QByteArray> &args, const QByteArray &download);
    QByteArray start(int n, Buffer &b, const QList<QByteArray> &args, double now);
    void stop(int n, Buffer &b, double now);
    void advance(int n, Buffer &b, double now);
    void run(int n, const QByteArray &line, double seconds);
    const Buffer *find(int buffer) const;

    Executor m_executor;
    Buffer m_buffers[bufferCount + 1]; // [0] unused
};
