#pragma once

#include <QString>

#include <functional>
#include <string>

class MotorSettingParameter;

// The motion-control manager and its card as the settings back-ends and the
// login reach them. The manager plugs its functions in at start-up
// (CMotionControlManager::connectSeams); until then there is no card: nothing
// is sent or moved, no position is read, and no axis asks to be homed.
class MotionControlLink
{
public:
    struct Functions
    {
        std::function<bool(const QString &line)> sendCommand;
        std::function<void(const std::string &line)> sendDirect;
        std::function<void(const QString &line)> consoleCommand;
        std::function<void(const MotorSettingParameter *motor)> initAxes;
        std::function<bool(int axis, double *position)> positionFree;
        std::function<bool(double *x, double *y)> positionAbs;
        std::function<void(double &x, double &y)> relZero;
        std::function<void(double x, double y)> moveToAbs;
        std::function<bool()> activeAxesHomed;
        std::function<void()> returnHome;
        std::function<QString()> lasingForbidden;
    };
    // Plugs in the manager's functions; returns the ones they replace.
    static Functions plug(Functions functions);

    // A command line through the card object; true when the card answered.
    // Unplugged: false, nothing is sent.
    static bool sendCommand(const QString &line);
    // A line straight through the card client, past the card object; the
    // reply is not read. Unplugged: nothing is sent.
    static void sendDirect(const std::string &line);
    // A line as the operator's console sends it (the manager's
    // getMccResponse). Unplugged: nothing is sent.
    static void consoleCommand(const QString &line);
    // Sets the card's axes up from the motor settings (the card record and
    // its axis variables). Unplugged: nothing.
    static void initAxes(const MotorSettingParameter *motor);
    // The position of one axis, false when the card gave none. Unplugged:
    // false, the position is not touched.
    static bool positionFree(int axis, double *position);
    // The platform's absolute X and Y, false when the card gave none.
    // Unplugged: false, nothing is touched.
    static bool positionAbs(double *x, double *y);
    // The platform's relative zero. Unplugged: x and y are not touched.
    static void relZero(double &x, double &y);
    // Moves the platform to an absolute position. Unplugged: nothing moves.
    static void moveToAbs(double x, double y);
    // Whether every active axis reports its home bit (the card's "ver" is
    // asked first by the caller). Unplugged: true, nothing asks for homing.
    static bool activeAxesHomed();
    // Starts homing the axes without the manager's own question. Unplugged:
    // nothing moves.
    static void returnHome();
    // Why no laser may fire now (the held emergency stop or the open safety
    // door, as the input watcher last polled them); empty when nothing forbids
    // it. Unplugged: empty.
    static QString lasingForbidden();
};
