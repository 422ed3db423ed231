#pragma once

// The camera stand-in as the camera tests use it: devices written into the
// test's own folder and named by VARNOK_CAMSIM, the MVS camera loading the
// stand-in's layer by its path (VARNOK_MVS_LIBRARY), and the SDK calls read
// back from the engine's call log.

#include "VarnokTest.h"
#include "tools/camsim/CamSimEngine.h"
#include "vision/KVisionView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace CameraStandIn {

// One camera of a configuration: a GigE MVS camera of counter frames unless
// the fields say otherwise.
inline QJsonObject camera(const QString &model, const QString &serial, int transport = 1,
                          const QString &userName = QString(), int width = 1280, int height = 960)
{
    return QJsonObject{{QStringLiteral("sdk"), QStringLiteral("mvs")},
                       {QStringLiteral("transport"), transport},
                       {QStringLiteral("modelName"), model},
                       {QStringLiteral("userDefinedName"), userName},
                       {QStringLiteral("serialNumber"), serial},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height},
                       {QStringLiteral("frames"), QStringLiteral("counter")}};
}

// A GigE Galaxy camera of counter frames.
inline QJsonObject galaxyCamera(const QString &displayName, const QString &serial, int width = 320, int height = 240)
{
    return QJsonObject{{QStringLiteral("sdk"), QStringLiteral("galaxy")},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("serialNumber"), serial},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height},
                       {QStringLiteral("frameRate"), 200},
                       {QStringLiteral("frames"), QStringLiteral("counter")}};
}

// An Imaging Source camera of counter frames, offering the formats of its
// size unless given others.
inline QJsonObject icCamera(const QString &friendlyName, const QString &uniqueName, int width = 320, int height = 240)
{
    return QJsonObject{{QStringLiteral("sdk"), QStringLiteral("ic")},
                       {QStringLiteral("friendlyName"), friendlyName},
                       {QStringLiteral("uniqueName"), uniqueName},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height},
                       {QStringLiteral("frames"), QStringLiteral("counter")}};
}

inline QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// Writes the configuration into the test's folder, names it in VARNOK_CAMSIM
// and returns its path.
inline QString configure(const QJsonArray &devices, const QString &name = QStringLiteral("cameras/camsim.json"))
{
    const QString path = VarnokTest::writeFile(
        name, QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson());
    qputenv("VARNOK_CAMSIM", path.toUtf8());
    return path;
}

// The first capture of a pattern in each call-log line that has it, in order.
inline QStringList logCaptures(const QString &pattern)
{
    QStringList found;
    const QRegularExpression re(pattern);
    for (const QString &line : CamSimEngine::instance()->callLog()) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch())
            found << m.captured(1);
    }
    return found;
}

// The call-log lines that begin with one of the prefixes.
inline QStringList logLines(const QStringList &prefixes)
{
    QStringList found;
    for (const QString &line : CamSimEngine::instance()->callLog()) {
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix)) {
                found << line;
                break;
            }
        }
    }
    return found;
}

// The handle (capture 1) that each call-log line of a pattern names for its
// key (capture 2).
inline QMap<QString, QString> handlesBy(const QString &pattern)
{
    QMap<QString, QString> handles;
    const QRegularExpression re(pattern);
    for (const QString &line : CamSimEngine::instance()->callLog()) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch())
            handles.insert(m.captured(2), m.captured(1));
    }
    return handles;
}

// The handle the stand-in gave each camera, by serial number, from the log.
inline QMap<QString, QString> handlesBySerial()
{
    return handlesBy(QStringLiteral("^MV_CC_CreateHandleWithoutLog\\((h\\d+),(.*)\\)$"));
}

// Every test starts from a stand-in with no in-process settings, an empty
// call log and the layer of the build.
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qunsetenv("VARNOK_CAMSIM");
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        KVisionView::instance()->setNoUseCamera(false);
        CamSimEngine *engine = CamSimEngine::instance();
        engine->useEnvironmentConfiguration();
        engine->setTimeScale(1.0);
        for (int device = 0; device < 16; ++device)
            engine->setFrameProvider(device, {});
        engine->clearCallLog();
    }
    void TearDown() override
    {
        qunsetenv("VARNOK_CAMSIM");
        qunsetenv("VARNOK_MVS_LIBRARY");
    }
    CamSimEngine *engine() const { return CamSimEngine::instance(); }
};

} // namespace CameraStandIn
