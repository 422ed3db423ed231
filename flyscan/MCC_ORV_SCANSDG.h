#pragma once

// The galvo driver of the flying-scan library. It writes the card's scanner
// language and hands the lines to the caller's card object, either one by one
// or gathered into line packets "$nnnn|line|line|…|" of at most 1460 bytes,
// each sent with a handshake. It holds no thread and no lock: it runs on the
// thread that flies the job.

#include "flyscan/HIScanner.h"

#include <cstdint>
#include <string>

namespace NS_ORV_OFS2 {

class HIMCC;

class MCC_ORV_SCANSDG : public HIScanner
{
public:
    MCC_ORV_SCANSDG();
    ~MCC_ORV_SCANSDG() override;

    const char *GetName() override;
    bool Config() override;
    bool Open() override;
    bool Close() override;

    bool SetScanPara(const TOrvScanPara &para) override;
    bool SetMarkPara(const TScanMarkPara &para) override;
    bool BeginBuffer() override;
    bool FinishList() override;
    bool LaserOff() override;
    bool FlushPacket() override;
    bool JumpTo(double x, double y) override;
    bool MarkTo(double x, double y) override;
    bool MarkToRapid(double x, double y) override;
    bool ArcToAngle(double centreX, double centreY, double sweepDegrees) override;
    bool SetTimingPair(int32_t a, int32_t b) override;
    void SetNoClamp(int32_t noClamp) override;
    bool SendLine(const char *line) override;
    void EndBuffer() override;
    bool QueryBuffer(int32_t *level, int32_t *overflow, int32_t *restart) override;
    double GetElapsedSec() override;
    int32_t GetLineCount() override;
    int32_t GetBufferLimit() override;
    bool LaserPulse(int32_t time) override;
    bool OpenLaser() override;
    bool CloseLaser() override;
    bool SetM48(uint16_t value) override;
    uint16_t GetM48() override;
    int32_t GetM58() override;
    bool SetExtraValue(int index, double value) override;
    double GetExtraValue(int index) override;
    bool SetSpwmPara(double frequency, double dutyPercent, bool send) override;
    bool SetCorrection(double m11, double m12, double m21, double m22) override;
    bool SetCorrectionOffset(double x, double y) override;
    bool SetCorrection2(double m11, double m12, double m21, double m22) override;
    bool SetCorrectionOffset2(double x, double y) override;
    bool IsInRange(double value) override;
    bool ArcAsLines(double centreX, double centreY, double startX, double startY, double sweepRadians,
                    double tolerance) override;

    // Queues one line (counted): into the packet, or straight to the card
    // when packets are off. False when the line or a packet sent to make room
    // for it did not reach the card.
    bool QueueLine(const char *text);
    // The pulse train of the stored frequency and high time: "G12X…Y…"
    // (timing form) or "SPWM <f>,<duty>" (frequency form).
    bool SendPulseSetting(bool timingForm);
    // "CSLT <head>,…" with that head's matrix and offset.
    bool SendCorrection(int head);
    // Whether the last QueryBuffer saw no readable "PR" reply (a failed
    // exchange or fewer than two commas); such a poll counts as busy.
    bool LastQueryFailed() const { return m_lastQueryFailed; }
    // Whether the last QueryBuffer's exchange itself failed (no answer).
    bool LastQueryLost() const { return m_lastQueryLost; }

    // Why a packet did not reach the card.
    enum class PacketFault { None, Refused, NoAnswer, Full, BadReply, NotTaken };
    // The first packet since BeginBuffer that did not reach the card: its
    // number (from 1), why, and the card's last reply to it.
    struct StreamFault
    {
        int32_t packet = 0;
        PacketFault kind = PacketFault::None;
        std::string reply;
    };
    // From a lost packet on the stream is held: nothing more goes to the
    // card until the next BeginBuffer, so the card never runs lines that
    // follow a gap (a missing laser-off or sync line).
    bool StreamBroken() const { return m_fault.kind != PacketFault::None; }
    const StreamFault &LastStreamFault() const { return m_fault; }

    static constexpr int kPacketSize = 1460;
    static constexpr int kPacketStart = 6; // "$nnnn|"
    static constexpr int kBufferLimit = 180000;
    static constexpr int kPacketResends = 3;     // after an unknown reply
    static constexpr int kFullRetryMs = 200;     // wait after "[FUL]"
    static constexpr int kFullTimeoutMs = 60000; // then the packet is given up

protected:
    struct Correction
    {
        double m11 = 1, m12 = 0, m21 = 0, m22 = 1, xo = 0, yo = 0;
    };

    // Millimetres to counts: false outside -32768..32767 (the value is then
    // clamped unless the no-clamp flag is set).
    bool toCounts(double mm, int32_t *counts) const;
    // Queues the formatted line; false when it did not reach the card.
    bool queuef(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    bool queueMove(const char *code, int32_t x, int32_t y);
    bool sendPacket(bool asLine);
    void restartPacket();
    // Notes the first lost packet; false.
    bool lost(PacketFault kind, const char *reply = "");
    bool command(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    bool jumpTo(int32_t x, int32_t y);
    // Stores head 1's or head 2's matrix or offset and sends that head's.
    bool setMatrix(int head, double m11, double m12, double m21, double m22);
    bool setOffset(int head, double x, double y);
    static uint32_t tickNow();

    HIMCC *m_card = nullptr;
    int32_t m_packLines = 0;
    int32_t m_laserCtrlMode = 0;
    int32_t m_laserOff = 0;
    int32_t m_keptPara = 0;
    int32_t m_timingA = 0;
    int32_t m_timingB = 0;
    uint16_t m_laserOnDelay = 0;
    uint16_t m_laserOffDelay = 0;
    int32_t m_laserOffDwell = 0;
    int32_t m_jumpDelay = 0;
    uint16_t m_jumpLengthLimit = 0;
    int32_t m_minJumpDelay = 0;
    int32_t m_markDelay = 0;
    int32_t m_keptValue1 = 0;
    int32_t m_keptValue2 = 0;
    double m_jumpSpeed = 0;
    Correction m_head[2];
    double m_markSpeed = 0;
    int32_t m_countsPerMm = 0;
    std::string m_corFile1;
    std::string m_corFile2;
    int32_t m_curX = 0;
    int32_t m_curY = 0;
    int32_t m_noClamp = 0;
    int32_t m_lineCount = 0;
    char m_packet[kPacketSize] = {};
    int32_t m_packetLength = 0;
    uint16_t m_m48 = 0;
    double m_extra[6] = {}; // [1], [2] free values, [3] pulse frequency Hz, [4] high time us, [5] kept at 0
    int32_t m_laserPolarity = 1;
    uint32_t m_openTick = 0;
    uint32_t m_closeTick = 0;
    int32_t m_firstJump = 0;
    bool m_lastQueryFailed = false;
    bool m_lastQueryLost = false;
    int32_t m_packetsSent = 0; // since BeginBuffer
    StreamFault m_fault;
};

} // namespace NS_ORV_OFS2
