#pragma once

// Base of the four HUAEAYSPRUCE models. Three speak the question-mark
// dialect (queries led by "?", a reply led by "?" is a refusal); the OLIVE
// 35510 speaks a lower-case dialect that is never refused. None takes an
// exchange lock or a laser index (the card PWM always goes to the first
// head). They start in external-trigger mode, in which power and frequency go
// to the card's PWM; outside it the question-mark models do not set the
// power at all. A reply is one line of plain text closed by LF (CR LF
// included); a query read as a number must be answered with one, at the
// character (and after the keyword) where its model puts it. Anything else
// is no reply, and the next request waits out the model's longest answer.

#include "lasers/UvSerialLaser.h"

#include <functional>
#include <vector>

class HUAEAYSPRUCELaser : public UvSerialLaser
{
public:
    ~HUAEAYSPRUCELaser() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    // External trigger: the power (0..99) goes to the card. Otherwise true,
    // and nothing is kept or sent.
    bool setPower(double percent) override;
    bool setLaserIndex(bool second) override;
    // "C1<amperes>" (refused without sending below 0) and "?C1".
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setQSwitch(bool on) override;
    double getTemperature() override;

protected:
    // A query whose answer carries a number: from character offset on,
    // after keyword (empty: none) where the model repeats it.
    struct NumberAnswer
    {
        const char *query;
        const char *keyword;
        int offset;
    };

    HUAEAYSPRUCELaser(int recordType, std::vector<NumberAnswer> numberAnswers);

    // The question-mark dialect: 20 ms for a reply to a text led by "?",
    // 250 ms for the rest. Silence ("COMMUNICATION ERROR") and a refusal
    // fail; a refusal keeps its own text when it has 8 bytes or more.
    LaserTextLink::Reply exchange(const std::string &command) override;
    bool command(const std::string &text) { return exchange(text).ok; }
    // A reply that came as one line, judged: plain text, and the number a
    // query of the table asks for. A reply that fails reads "COMMUNICATION
    // ERROR" and the next request waits out the turnaround.
    LaserTextLink::Reply judged(const std::string &command, LaserTextLink::Reply reply);

    // Power clamped to 0..max and truncated; false (nothing kept) for no number.
    bool rememberPower(double percent, int max);

    // The status read of Q532 and 35512, in order: mask 0x01 asks "?D",
    // 0x02 asks "?G"; the remembered frequency in external trigger, else
    // askFrequency for mask 0x10; mask 0x40 asks "?C1", 0x80 copies it. The
    // first failed exchange ends it with the status's error set.
    bool readStatusWith(TLaserStatus &status, int mask, const std::function<bool()> &askFrequency);
    // Mask 0x01 asks "?D", 0x02 asks "?G" (every question-mark model).
    bool readDiodeAndQSwitch(TLaserStatus &status, int mask);
    // A status query whose reply is one integer from its first character.
    bool statusInt(TLaserStatus &status, const char *query, int *field);

    // One debug line for an operation the laser does not take.
    void logArgument(const char *operation, double value) const;

private:
    bool answersWithItsNumber(const std::string &command, const LaserTextLink::Reply &reply) const;

    const int m_recordType;
    const std::vector<NumberAnswer> m_numberAnswers;
};
