// The camera stand-in as a program:
//   camsim --write-sample <folder>   a configuration of one GigE MVS camera of
//                                    1280 x 960 and its frame (a circle mark
//                                    and a cross mark) in the folder
//   camsim --grab <device> <file.png> [--config <file>]
//                                    one frame of a configured device (index
//                                    into the configuration's list), as the
//                                    camera adapters receive it

#include "tools/camsim/CamSimEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Longest wait in milliseconds for the one frame that grab() asks for; when it runs out, the
// program ends with an error instead of hanging.
constexpr int kGrabTimeoutMs = 3000;

// Returns the exit code 1, so a caller can print the reason and leave with one return statement.
// Errors go to stderr; stdout carries only the line that reports success.
int fail(const QString &text)
{
    std::fprintf(stderr, "camsim: %s\n", qPrintable(text));
    return 1;
}

// Marks as the vision view sees them at its default scale of 200 pixels per
// mm: a bright disc of 1 mm radius and a cross of 1.5 mm with 0.2 mm bars on a
// dark ground, with the slight blur of a lens.
cv::Mat sampleFrame()
{
    // OpenCV takes rows before columns here, so this is 1280 wide and 960 high, filled with grey
    // 40.
    cv::Mat frame(960, 1280, CV_8UC1, cv::Scalar(40));
    // The radius of 200 pixels is the 1 mm at 200 pixels per mm; the disc covers x from 180 to
    // 580.
    cv::circle(frame, cv::Point(380, 480), 200, cv::Scalar(230), cv::FILLED, cv::LINE_AA);
    // A Rect starts at its top left corner, so half the bar is subtracted to centre it on (900,
    // 480): 300 x 40 pixels is 1.5 mm x 0.2 mm. The cross begins at x = 750, clear of the disc.
    cv::rectangle(frame, cv::Rect(900 - 150, 480 - 20, 300, 40), cv::Scalar(230), cv::FILLED);
    cv::rectangle(frame, cv::Rect(900 - 20, 480 - 150, 40, 300), cv::Scalar(230), cv::FILLED);
    // Comes after both marks are drawn, so that their edges are softened alike.
    cv::GaussianBlur(frame, frame, cv::Size(5, 5), 1.0);
    return frame;
}

int writeSample(const QString &folderName)
{
    const QDir folder(folderName);
    const QString frames = folder.absoluteFilePath(QStringLiteral("frames"));
    // mkpath creates missing parent folders and also succeeds when the folder exists, so the
    // sample can be written again over an older one.
    if (!QDir().mkpath(frames))
        return fail(QStringLiteral("cannot create %1").arg(frames));
    const QString picture = frames + QStringLiteral("/marks.png");
    // imwrite can report trouble by returning false or by throwing; both end in the same kind of
    // message and exit code.
    try {
        if (!cv::imwrite(QFile::encodeName(picture).toStdString(), sampleFrame()))
            return fail(QStringLiteral("cannot write %1").arg(picture));
    } catch (const cv::Exception &e) {
        return fail(QStringLiteral("cannot write %1: %2").arg(picture, QString::fromStdString(e.what())));
    }
    CamSimDevice camera;
    // The same text the MVS layer passes to devicesOf, and transport 1 equals its CAMSIM_MVS_GIGE.
    // With other values that layer would not list this camera as a GigE one.
    camera.sdk = QStringLiteral("mvs");
    camera.transport = 1;
    camera.modelName = QStringLiteral("CamSim-GigE-1280");
    camera.serialNumber = QStringLiteral("CS0001");
    // Equal to the size of sampleFrame(); change both together.
    camera.width = 1280;
    camera.height = 960;
    camera.frameRate = 25;
    // An absolute path, so the configuration does not depend on the directory a later program
    // starts in.
    camera.folder = frames;
    const QString file = folder.absoluteFilePath(QStringLiteral("camsim.json"));
    QString error;
    if (!CamSimEngine::writeConfiguration(file, {camera}, &error))
        return fail(error);
    std::printf("camsim: 1 camera(s) in %s\n", qPrintable(file));
    return 0;
}

int grab(const QString &deviceText, const QString &target, const QString &config)
{
    bool ok = false;
    const int device = deviceText.toInt(&ok);
    // toInt yields 0 for text that is no number, so without ok a typing error would silently
    // select device 0.
    if (!ok || device < 0)
        return fail(QStringLiteral("\"%1\" is no device index").arg(deviceText));
    CamSimEngine *engine = CamSimEngine::instance();
    QString error;
    // Must precede devices(), which is to list the given file's cameras. Without --config the
    // engine keeps its own choice of configuration.
    if (!config.isEmpty() && !engine->setConfiguration(config, &error))
        return fail(error);
    const QList<CamSimDevice> devices = engine->devices();
    // An empty list has two causes: a configuration that could not be used, which has an error
    // text, or one that lists no device.
    if (devices.isEmpty()) {
        const QString why = engine->configurationError();
        return fail(why.isEmpty() ? QStringLiteral("the configuration has no device") : why);
    }
    if (device >= devices.size())
        return fail(QStringLiteral("device %1: the configuration has %2 device(s)").arg(device).arg(devices.size()));
    // Session 0 means that none was created, so there is nothing to destroy on this return.
    const int session = engine->createSession(device);
    if (!session)
        return fail(QStringLiteral("device %1 is not reachable").arg(device));
    CamSimSize size;
    engine->size(session, &size);
    // One byte per pixel: 1280 x 960 needs 1,228,800 bytes. The factors are widened first so that
    // the product is not computed in int.
    std::vector<uchar> bytes(size_t(size.width) * size_t(size.height));
    CamSimFrame frame;
    quint32 code = 0;
    // Each step runs only when the one before it succeeded, so result keeps the first failure for
    // the message below.
    CamSimResult result = engine->open(session);
    if (result == CamSimResult::Ok)
        result = engine->startStream(session);
    if (result == CamSimResult::Ok)
        result = engine->grab(session, kGrabTimeoutMs, bytes.data(), qint64(bytes.size()), &frame, &code);
    // Done before the result is examined, so the session is released on success and failure alike.
    engine->destroySession(session);
    if (result != CamSimResult::Ok)
        return fail(QStringLiteral("device %1 delivered no frame (result %2, code 0x%3)")
                        .arg(device)
                        .arg(int(result))
                        .arg(code, 8, 16, QLatin1Char('0')));
    // QImage aligns its rows to 4 bytes while the frame's rows are packed, hence the copy row by
    // row. A width of 1278, for example, takes 1280 bytes per row in the image.
    QImage image(frame.width, frame.height, QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(image.scanLine(y), bytes.data() + size_t(y) * size_t(frame.width), size_t(frame.width));
    // The format is named, so the file is a PNG whatever extension the target has.
    if (!image.save(target, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(target));
    std::printf("camsim: frame %llu of device %d (%dx%d) in %s\n", static_cast<unsigned long long>(frame.number),
                device, frame.width, frame.height, qPrintable(QFileInfo(target).absoluteFilePath()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("camsim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Camera stand-in: writes a sample configuration or grabs one "
                                                    "frame of a configured camera."));
    parser.addHelpOption();
    const QCommandLineOption sampleOption(QStringLiteral("write-sample"),
                                          QStringLiteral("Write the sample configuration and frame into a folder."),
                                          QStringLiteral("folder"));
    const QCommandLineOption grabOption(QStringLiteral("grab"),
                                        QStringLiteral("Save one frame of a device (index) as PNG: --grab <device> "
                                                       "<file.png>."),
                                        QStringLiteral("device"));
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("Configuration file (default: $VARNOK_CAMSIM)."),
                                          QStringLiteral("file"));
    parser.addOptions({sampleOption, grabOption, configOption});
    parser.addPositionalArgument(QStringLiteral("file.png"), QStringLiteral("Where --grab saves the frame."));
    // Ends the program itself for --help and for unknown options or a missing option value.
    parser.process(app);

    // Equal means both modes or neither were given; exactly one is required.
    if (parser.isSet(sampleOption) == parser.isSet(grabOption))
        return fail(QStringLiteral("give --write-sample <folder> or --grab <device> <file.png>"));
    if (parser.isSet(sampleOption)) {
        if (!parser.positionalArguments().isEmpty())
            return fail(QStringLiteral("--write-sample takes one folder"));
        return writeSample(parser.value(sampleOption));
    }
    // In "--grab 0 out.png" the 0 belongs to the option, which leaves out.png as the single
    // positional argument.
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("--grab <device> wants one file.png"));
    return grab(parser.value(grabOption), parser.positionalArguments().constFirst(), parser.value(configOption));
}
