#pragma once

// The machine a started program talks to: the card simulator in this test
// process on a free port, written into the program's "card/port" under the
// test's private XDG_CONFIG_HOME, and, when asked for, the UV laser on COM1 of
// the test's serial folder and the simulated machine's profile in a program's
// data folder (read by its first start).

#include "motion/TMCCPara.h"
#include "tools/cardsim/CardSimRunner.h"
#include "tools/lasersim/LaserSimResponder.h"
#include "tools/lasersim/LaserSimRunner.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

class SimulatedMachine
{
public:
    SimulatedMachine()
    {
        port = card.listen(0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    }

    // The profile's laser: the UV12 model on COM1.
    bool startLaser() { return laser.addLaser(laserCom, LaserSimResponder::create(QStringLiteral("uv"))); }

    // Copies the profile's files into programFolder/data; their names.
    static QStringList installProfile(const QString &programFolder)
    {
        const QDir profile(QStringLiteral(SIM_PROFILE_DIR));
        const QString data = programFolder + QStringLiteral("/data");
        QDir().mkpath(data);
        QStringList copied;
        for (const QString &name : profile.entryList({QStringLiteral("*.json")}, QDir::Files))
            if (QFile::copy(profile.filePath(name), data + QLatin1Char('/') + name))
                copied << name;
        return copied;
    }

    static constexpr int laserCom = 1;
    CardSimRunner card;
    LaserSimRunner laser;
    quint16 port = 0;
};
