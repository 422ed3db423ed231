#pragma once

// Base of the lasers that read values with short "R" keywords ("RF" for the
// frequency) and set them with "S" keywords or keyword-equals texts:
// HAIMUXING, LUOGEN LNS532 and KAIPULIN. Every exchange holds the lock named
// after the model and waits the model's time. A reply is one line of text
// closed by CR LF; none is a refusal, so any such line answers a setting,
// while a query (a command without a value: "RF", "?PW") must be answered
// with its number, after its keyword on the models that repeat it. Anything
// else is no reply, and the next request waits out the turnaround. They
// start with the laser making its own trigger.

#include "lasers/UvSerialLaser.h"

class RKeywordLaser : public UvSerialLaser
{
public:
    // What tells the models apart.
    struct Model
    {
        const char *name;     // model name, also the exchange lock's name
        int recordType;       // the record configure accepts
        int waitMs;           // reply wait of every command
        bool echoesKeyword;   // a query's answer repeats its keyword ("RF0200" to "?RF")
        bool takesLaserIndex; // the second laser's card PWM goes to the second head
    };

    explicit RKeywordLaser(const Model &model);
    ~RKeywordLaser() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool setLaserIndex(bool second) override;
    const char *modelName() const override;

protected:
    // Silence and a reply that is none fail ("COMMUNICATION ERROR"; nothing
    // at all when the port is closed).
    LaserTextLink::Reply exchange(const std::string &command) override;
    bool ask(const std::string &text) { return exchange(text).ok; }
    // A setting is done once answered, whatever the text; silence and a
    // closed port fail it.
    bool send(const std::string &text) { return exchange(text).ok; }

private:
    bool answersWithItsNumber(const std::string &command, const char *text) const;

    const Model m_model;
};
