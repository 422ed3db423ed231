#pragma once

#include <QString>

#include <functional>

// The motion-control manager, the cutter and the vision view as the camera
// settings reach them. The layers above plug their functions in at start-up;
// until then nothing moves, no position is read (false), the cut head and
// platform are 1 and nothing is recognised.
class CameraLink
{
public:
    struct MarkPara
    {
        int markSpeed = 0;
        int jumpSpeed = 0;
        int jumpDelay = 0;
        int laserOnDelay = 0;
        int laserOffDelay = 0;
        int markDelay = 0;
        int polygonDelay = 0;
    };
    struct Functions
    {
        std::function<bool(double *x, double *y)> position;
        std::function<void(int camera, double &x, double &y)> cardZero;
        std::function<void(double x, double y)> moveTo;
        std::function<void(int axis, double position)> moveToFree;
        std::function<void(int axis, double position)> moveAxis;
        std::function<bool(int axis, double *position)> axisPos;
        std::function<bool(int motor)> isPlacePos;
        std::function<int()> cutHeadNo;
        std::function<int()> platNo;
        std::function<void(int cameraId, double pixelsPerMM)> bindCamera;
        std::function<void(double pixelsPerMM)> setPixelsPerMM;
        std::function<void(int index)> setRefreshIndex;
        std::function<void()> resetActual;
        std::function<bool(double *dx, double *dy)> result;
        std::function<bool(double *px, double *py)> resultPixel;
        // The cutter and the scanner for the test figures.
        std::function<void(double halfField)> galvoSoftLimits;
        std::function<void(double percent)> analogPower;
        std::function<void(double percent)> bufferedAnalogPower;
        std::function<void(double percent, int freq, int laser)> powerFreq;
        std::function<void(const MarkPara &para)> setMarkPara;
        std::function<bool(QString *reply)> beginBuffer;
        std::function<void(double x, double y)> jumpTo;
        std::function<void(double x, double y)> markTo;
        std::function<void(double cx, double cy, double angle)> arcToAngle;
        std::function<void(int on)> setNoClamp;
        std::function<void()> finishList;
        std::function<int()> queryBuffer;
        std::function<void()> endBuffer;
    };
    // Plugs in the functions; returns the ones they replace.
    static Functions plug(Functions functions);

    // The platform's X and Y relative to the relative zero; false when none.
    static bool position(double *x, double *y);
    // The card's relative zero of camera 1 or 2. Unplugged: untouched.
    static void cardZero(int camera, double &x, double &y);
    // Platform move relative to the relative zero; does not wait.
    static void moveTo(double x, double y);
    // One axis through the manager (relative zero applied by it).
    static void moveToFree(int axis, double position);
    // One axis through the card's MoveAxis.
    static void moveAxis(int axis, double position);
    // The card's GetAxisPos of one axis; false when none.
    static bool axisPos(int axis, double *position);
    // Whether a motor reports being in position. Unplugged: true.
    static bool isPlacePos(int motor);
    static int cutHeadNo();
    static int platNo();
    // The vision view's camera index, identifyAt and scale.
    static void bindCamera(int cameraId, double pixelsPerMM);
    static void setPixelsPerMM(double pixelsPerMM);
    static void setRefreshIndex(int index);
    static void resetActual();
    // The recognised figure's offset from the image centre in mm.
    static bool result(double *dx, double *dy);
    // The recognised figure's position in pixels.
    static bool resultPixel(double *px, double *py);

    static void galvoSoftLimits(double halfField);
    static void analogPower(double percent);
    static void bufferedAnalogPower(double percent);
    static void powerFreq(double percent, int freq, int laser);
    static void setMarkPara(const MarkPara &para);
    // False with the card's reply when the buffer could not be opened.
    // Unplugged: false, "no scanner".
    static bool beginBuffer(QString *reply);
    static void jumpTo(double x, double y);
    static void markTo(double x, double y);
    static void arcToAngle(double cx, double cy, double angle);
    static void setNoClamp(int on);
    static void finishList();
    // Lines still buffered. Unplugged: 0.
    static int queryBuffer();
    static void endBuffer();
};
