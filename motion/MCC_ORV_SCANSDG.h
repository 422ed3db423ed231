#pragma once

// The galvo scanner driver in use. It turns jumps, marks, arcs, laser
// switching and delay settings into the card's galvo command lines, packs the
// lines into packets "$nnnn|line|line|…|" and sends them through the card
// object, keeping the card's galvo buffer below its limit. In streaming mode
// (the flying cut) packets go through the sender thread, which also starts
// the buffered run on the card. Positions arrive in millimetres about the
// field centre and are kept in card counts.

#include "motion/CSendlineSDGThreadCallback.h"
#include "motion/KCornerTracker.h"
#include "motion/KScannerDriver.h"

#include <QMutex>
#include <QQueue>
#include <QString>
#include <atomic>
#include <memory>
#include <string>

class QFile;

class MCC_ORV_SCANSDG : public KScannerDriver
{
public:
    MCC_ORV_SCANSDG();
    ~MCC_ORV_SCANSDG() override;

    bool Init() override;
    bool SetScanPara(const TScannerPara &para) override;
    bool SetMarkPara(const TScanMarkPara &para) override;
    bool BeginBuffer(QString &reply, bool fullSetup) override;
    void FinishList() override;
    bool JumpTo(double x, double y) override;
    bool MarkTo(double x, double y) override;
    bool ArcTo(const double end[2], const double start[2], const double centre[2], bool clockwise) override;
    bool MarkToRapid(double x, double y) override;
    bool ArcToAngle(double centreX, double centreY, double sweepDegrees) override;
    void LaserOff() override;
    double SetCurPos(double x, double y) override;
    void SetStreamMode(bool stream, bool useSender) override;
    bool SendLine(const char *line) override;
    void EndBuffer() override;
    bool QueryBuffer(int *thirdField, int *fourthField, int *fifthFieldIsR) override;
    int GetLineCount() override;
    bool NewFile(QString marker) override;
    void SetNoClamp(bool noClamp) override;
    void LaserPulse(unsigned duration) override;
    bool OpenLaser() override;
    bool CloseLaser() override;
    bool ArcToChords(double centreX, double centreY, double startX, double startY, double sweepRadians,
                     double tolerance) override;
    bool StreamFailed() override { return m_streamFailed; }

    // Asks the sender thread to end and waits for it up to the shutdown
    // deadline; false (and the timeout warning logged) when it did not end.
    bool stopSender();

    // Packets are at most packetSize - 1 characters: a line longer than an
    // empty packet can take is refused.
    static constexpr int packetSize = 1460;
    static constexpr int headerLength = 6; // "$nnnn|"
    static constexpr int maxLineLength = packetSize - headerLength - 2;
    static constexpr int largeJobLines = 160000;     // the sender's estimate mode from here
    static constexpr int pollBelowLines = 4000;      // the sender polls after packets below this total
    static constexpr int bufferStartTimeoutMs = 5000;

protected:
    friend class CSendlineSDGThreadCallback;

    // For drivers that keep this packet stream with a sender of their own.
    explicit MCC_ORV_SCANSDG(std::unique_ptr<CSendlineSDGThreadCallback> sender);

    struct Packet
    {
        int totalLines = 0; // lineCount when the packet was closed
        QString text;
        int lines = 0; // lines in this packet
    };

    // Line entry: packs (or sends) one line; counted by the callers.
    bool queueLine(const char *line, int length);
    // Formats one line and queues it, counted.
    bool queuef(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    bool queueCounted(const char *line, int length);
    void startPacket();
    // Closes the open packet and hands it on: to the sender queue in streaming
    // mode with the sender, else to the card (after the flow control when asked).
    bool flushPacket(bool flowControl);
    void waitForRoom();
    void record(const char *text, int length);
    // False when the queue lock could not be had (a crash's safe-off).
    bool dropQueue();
    // The sender takes a packet and tells when it has gone to the card: until
    // then the queue does not count as empty, so the busy poll cannot close
    // the buffer ahead of the job's last packet.
    bool takePacket(Packet *packet);
    void packetDone();
    bool queueEmpty();

    bool sendPulseWidths(bool bufferForm);
    // The laser output by the control mode: the card variable at its active
    // level (or the opposite), the fiber laser's command, or nothing.
    bool switchOutput(bool on);
    void laserOffLines();
    virtual void laserOnLines(bool secondLaser);
    // The waits after a jump's move to (tx, ty) counts: the jump delay, then
    // the variable one.
    virtual void jumpWaitLines(double tx, double ty);
    // Whether an arc of this limited sweep (degrees) gets the polygon delay
    // outside corner mode.
    virtual bool arcPolygonDelay(double sweepDegrees) const;
    // Opens the galvo buffer for a job: the axis set-up of both heads (of head
    // 1 only with oneHead, which also reads the reply as text), "open gmbuf",
    // then offsets, pulse widths and the start of the run.
    bool beginBuffer(QString &reply, bool oneHead);
    // The busy poll: "PR" to card cardNo straight through the card client,
    // with a reply of at most replySize - 1 characters.
    bool queryBuffer(int cardNo, int replySize, int *thirdField, int *fourthField, int *fifthFieldIsR);
    void cornerDelay(double turn);
    // The start of a mark: the target in counts and the laser-on lines, or a
    // jump to the clamped point when the target lies outside the field.
    enum class MarkStart { Refused, Jumped, Mark };
    MarkStart startMark(double x, double y, double *tx, double *ty);
    bool skipClamp() const { return m_streamMode || m_noClamp; }
    bool clampPoint(double *x, double *y) const; // true when a coordinate was moved
    double mm(double counts) const;

    qint16 m_laserOnDelay = 0;
    qint16 m_laserOffDelay = 0;
    int m_markDelay = 0;
    int m_jumpDelay = 0;
    int m_jumpLengthLimit = 0;
    int m_minJumpDelay = 0;
    int m_polygonDelay = 0;
    bool m_cornerMode = false;
    int m_cornerLimit = 65500;
    double m_jumpSpeed = 0.0;
    double m_markSpeed = 0.0;

    double m_curX = 0.0; // counts
    double m_curY = 0.0;
    bool m_laserOnPending = false;
    std::atomic<bool> m_streamMode{false};
    std::atomic<bool> m_useSender{true};
    bool m_noClamp = false;
    bool m_keepLaserAtNextJump = false;
    KCornerTracker m_tracker;

    char m_packet[packetSize];
    int m_packetLength = 0;
    std::atomic<int> m_lineCount{0};
    int m_linesAtLastPacket = 0;
    QMutex m_queueMutex;
    QQueue<Packet> m_packetQueue;
    int m_packetsInFlight = 0; // taken by the sender, not yet sent
    std::atomic<int> m_bufferStartLines{0};
    // Set when a buffered run failed to start: the sender drops the job's
    // remaining packets until the next BeginBuffer.
    std::atomic<bool> m_dropUntilBegin{false};
    // A line or packet that did not reach the card, or a buffer query without
    // answer, since the last BeginBuffer.
    std::atomic<bool> m_streamFailed{false};
    std::unique_ptr<QFile> m_record;

    bool m_senderStarted = false;
    std::unique_ptr<CSendlineSDGThreadCallback> m_sender;
};
