#pragma once

// Base of the lasers that read values with short "R" keywords ("RF" for the
// frequency) and set them with "S" keywords or keyword-equals texts:
// HAIMUXING, LUOGEN LNS532 and KAIPULIN. Every exchange holds the lock named
// after the model and waits the model's time; any reply counts, none is a
// refusal. They start with the laser making its own trigger.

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
        bool checksPort;      // false: writes on a closed port too (nothing answers)
        bool takesLaserIndex; // the second laser's card PWM goes to the second head
    };

    explicit RKeywordLaser(const Model &model);
    ~RKeywordLaser() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool setLaserIndex(bool second) override;
    const char *modelName() const override;

protected:
    // Silence fails ("COMMUNICATION ERROR"; nothing at all when the port is
    // closed).
    LaserTextLink::Reply exchange(const std::string &command) override;
    bool ask(const std::string &text) { return exchange(text).ok; }
    // A setting counts once written, whatever comes back; a model that
    // checks its port fails on a closed one.
    bool send(const std::string &text) { return exchange(text).sent() || !m_model.checksPort; }

    const Model m_model;
};
