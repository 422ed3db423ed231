/*
 * Wraps the HexSight locator: it builds models from drawn shapes or pictures, loads them from
 * files and searches pictures for them. One locator and one image database serve both building and
 * searching, so each job first points the locator at its own input image. Public methods that use
 * the locator hold m_mutex for the whole job, while the private helpers expect the caller to hold
 * it. The search limits come from the view's settings through applyLocked, separately from
 * execute, which only sets the percentage and the search window.
 */
#include "vision/KAdapterHS.h"

#include "common/KInteraction.h"
#include "vision/KVisionView.h"
#include "vision/ModelName.h"
#include "vision/hexsight/HSImage.h"
#include "vision/hexsight/HSView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutexLocker>

#include <algorithm>

namespace {

// The locator finds its picture by view and image name, so the same constants serve to add the
// images and to select an input.
const QString kView = QStringLiteral("Acquisition");
const QString kGreyImage = QStringLiteral("GreyImage");
const QString kCircleImage = QStringLiteral("Circle");
const QString kLModelImage = QStringLiteral("LModel");

// The results hold 5 leading values and then pairs: the last of 47 points fills entries 97 and 98
// of 100, and a 48th would run past the end.
constexpr int kMaximumReferencePoints = 47;

// Both bounds are allowed, and a NaN is refused because its comparisons fail.
bool within(double value, double low, double high)
{
    return value >= low && value <= high;
}

// True when each palette index equals its own opaque grey value, so that the index bytes can serve
// directly as grey pixels. A palette shorter than 256 entries can pass, and an empty one does.
bool hasGreyRamp(const QImage &image)
{
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < table.size(); ++i) {
        if (table[i] != qRgb(i, i, i))
            return false;
    }
    return true;
}

} // namespace

KAdapterHS::KAdapterHS(KVisionView *view)
    : m_view(view ? view : KVisionView::instance())
{
    // In 64 bits: a large camera's pixel count does not fit an int product.
    const qint64 pixels = qint64(m_view->imgWidth()) * qint64(m_view->imgHeight());
    // The drawing area for shape models grows with the camera: 1280 x 960 pixels gives a side of
    // 1000, 2592 x 1944 gives 2000, and 8000000 pixels or more give 4000.
    const int side = pixels < 2000000 ? 1000 : pixels < 8000000 ? 2000 : 4000;
    m_shapeWidth = side;
    m_shapeHeight = side;

    HSView *acquisition = m_database.AddView(kView);
    m_greyImage = acquisition->AddImage(kGreyImage);
    m_circle = acquisition->AddImage(kCircleImage);
    m_lModel = acquisition->AddImage(kLModelImage);

    // The locator is tied to the database first, then told which view and image to read. The
    // limits set below are starting values; applyLocked replaces the levels and, depending on the
    // mode, the scale and rotation limits.
    m_locator.SetDatabase(m_database.GetHandle(), 0);
    m_locator.SetInputGreyScaleImage(kGreyImage);
    m_locator.SetInputGreyScaleImageView(kView);
    m_locator.SetUnitsOrientation(1);
    m_locator.SetMaximumInstanceCountEnabled(true);
    m_locator.SetMaximumInstanceCount(1);
    m_locator.SetTimeoutEnabled(true);
    m_locator.SetTimeout(500);
    m_locator.SetMaximumRotation(10);
    m_locator.SetMinimumRotation(-10);
    m_locator.SetNominalRotationEnabled(false);
    m_locator.SetMinimumScaleFactor(0.8);
    m_locator.SetMaximumScaleFactor(1.2);
    m_locator.SetNominalScaleFactorEnabled(false);
    m_locator.SetContrastPolarity(0);
    m_locator.SetModelBasedMinimumScaleFactor(0.8);
    m_locator.SetModelBasedMaximumScaleFactor(1.2);
    m_locator.SetModelBasedMinimumRotation(-10);
    m_locator.SetModelBasedMaximumRotation(10);
    m_locator.SetModelDisambiguationEnabled(true);
    m_locator.SetToolUseEntireImage(false);
    m_locator.SetMinimumRequiredFeatures(50);
    m_locator.SetToolRotation(0);
    m_locator.SetSearchBasedOnOutlineLevelOnly(true);
}

KAdapterHS *KAdapterHS::instance()
{
    // Built on the first call, which reads the picture size from the view; a later change of that
    // size does not alter the shape side.
    static KAdapterHS adapter;
    return &adapter;
}

void KAdapterHS::initialize()
{
    {
        QMutexLocker lock(&m_mutex);
        m_matchQuality = 0;
    }
    // The box is shown without the lock: a worker's search must not wait on it.
    if (!applyLocatorSettings())
        KInteraction::warning(QString(), QCoreApplication::translate("KAdapterHS", "视觉参数不合法!"), QMessageBox::Ok);
}

bool KAdapterHS::applyLocatorSettings()
{
    QMutexLocker lock(&m_mutex);
    return applyLocked();
}

// Checks and applies the settings in turn and stops at the first bad one, so those before it stay
// in force. With a good scale range but angles from 20 to 10, the new scale limits are already set
// when false is returned.
bool KAdapterHS::applyLocked()
{
    const KVisionView *v = m_view;
    m_locator.SetPositioningLevel(v->locatorLevel());
    m_locator.SetRecognitionLevel(v->recognizeLevel());
    const int polarity = v->polarityIndex();
    // A polarity outside 0 to 3 keeps the one in force and does not count as a failure.
    if (polarity >= 0 && polarity <= 3)
        m_locator.SetContrastPolarity(polarity);

    // Checked as set, handed to the kit in single precision.
    if (v->enableScaleFactor()) {
        m_locator.SetNominalScaleFactorEnabled(true);
        const double scale = v->userScaleFactor();
        if (!within(scale, 0.1, 10))
            return false;
        m_locator.SetNominalScaleFactor(float(scale));
    } else {
        m_locator.SetNominalScaleFactorEnabled(false);
        const double low = v->hsMinscaleRatio(), high = v->hsMaxscaleRatio();
        // The negated comparison also refuses a NaN, which a plain low > high would let through.
        if (!(low <= high) || !within(low, 0.1, 10) || !within(high, 0.1, 10))
            return false;
        m_locator.SetMinimumScaleFactor(float(low));
        m_locator.SetMaximumScaleFactor(float(high));
    }

    if (v->enableFixAngle()) {
        m_locator.SetNominalRotationEnabled(true);
        const double angle = v->userAngle();
        if (!within(angle, -180, 180))
            return false;
        m_locator.SetNominalRotation(float(angle));
        // A fixed angle replaces the range, so the minimum and maximum angles are not checked in
        // this mode.
        return true;
    }
    m_locator.SetNominalRotationEnabled(false);
    const double low = v->hsMinAngle(), high = v->hsMaxAngle();
    if (!(low <= high) || !within(low, -180, 180) || !within(high, -180, 180))
        return false;
    m_locator.SetMinimumRotation(float(low));
    m_locator.SetMaximumRotation(float(high));
    return true;
}

// Returns a picture with one grey byte per pixel. One that already has this layout is returned as
// it is, sharing its data, which spares a conversion on each search.
QImage KAdapterHS::greyForKit(const QImage &image)
{
    if (image.isNull())
        return image;
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    if (image.format() == QImage::Format_Indexed8 && hasGreyRamp(image))
        return image;
    return image.convertToFormat(QImage::Format_Grayscale8);
}

void KAdapterHS::setInputImage(const QImage &picture)
{
    if (picture.isNull())
        return;
    // Kept in a member because the image below gets a bare pointer to these pixels: a local
    // picture would be gone when the locator reads them.
    m_input = greyForKit(picture);
    // A shape build leaves the locator on its own drawing, so the camera image is selected again
    // here.
    m_locator.SetInputGreyScaleImage(kGreyImage);
    if (m_greyImage->GetWidth() != m_input.width() || m_greyImage->GetHeight() != m_input.height())
        m_greyImage->SetSize(m_input.width(), m_input.height());
    // Rows of a QImage are 4-byte aligned: the kit reads them with the stride.
    m_greyImage->SetRawImagePointer(m_input.constBits(), m_input.bytesPerLine());
}

// Selects a drawing as the locator's input and empties it, so shapes of an earlier build do not
// end up in the new model. The caller then adds its shape and must call Render before
// buildAndSave.
void KAdapterHS::renderShapeInput(HSImage *image, const QString &imageName)
{
    m_locator.SetInputGreyScaleImage(imageName);
    image->ResetShapes();
    image->SetWidth(m_shapeWidth);
    image->SetHeight(m_shapeHeight);
    image->SetBackgroundColor(0);
}

// Builds one model from the locator's current input and writes it to m_modelFolder, which the
// caller must have set. The bounds come in the order top, left, right, bottom, and like the origin
// they are in pixels of that input.
void KAdapterHS::buildAndSave(const QString &modelName, const QString &fileName, int top, int left, int right,
                              int bottom, float originX, float originY)
{
    m_locator.NewModelDatabase();
    m_locator.AddModel(modelName);
    HSModel *model = m_locator.GetModel(m_locator.GetModelIndex(modelName));
    model->SetBoundingAreaTop(top);
    model->SetBoundingAreaLeft(left);
    model->SetBoundingAreaRight(right);
    model->SetBoundingAreaBottom(bottom);
    model->SetOriginPositionX(originX);
    model->SetOriginPositionY(originY);
    model->SetAutomaticLevels(true);
    // The model takes its picture when it is built: until then it is the
    // locator's input picture.
    m_locator.inputImage()->Save(QStringLiteral("currentModel.png"));
    model->SetFeatureSelection(2);
    model->SetContrastThresholdMode(1);
    model->Build();
    model->Crop();
    // The kit takes the path as bytes, so it is encoded in the local 8-bit encoding, as in
    // loadModel.
    const QString path = m_modelFolder + QDir::separator() + fileName;
    m_locator.SaveModelDatabase(path.toLocal8Bit().constData(), true);
}

namespace {

// The vision folder beside the working (data) folder, created when missing.
QString visionFolder()
{
    const QString working = QDir::currentPath();
    // A working folder of /opt/app/data gives /opt/app/vision, the same place that loadModel
    // reaches as ../vision.
    const QString folder = working.left(working.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/vision");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

void KAdapterHS::buildCircleModel(const QString &name, int radius)
{
    if (radius <= 0) {
        qInfo().noquote() << QCoreApplication::translate("KAdapterHS", "模型尺寸不能为0!");
        return;
    }
    if (!isValidModelName(name))
        return;
    QMutexLocker lock(&m_mutex);
    m_modelFolder = visionFolder();
    const int s = m_shapeWidth;
    renderShapeInput(m_circle, kCircleImage);
    m_circle->AddCircleShape(s / 2, s / 2, radius, 255);
    m_circle->Render();
    // With a side of 1000 the circle is centred at 500, 500, which is also the origin, and the
    // bounds run from 50 to 950.
    buildAndSave(QStringLiteral("model"), name, s / 20, s / 20, s - s / 20, s - s / 20, float(s / 2), float(s / 2));
}

void KAdapterHS::buildLShapeModel(const QString &name, int direction)
{
    if (!isValidModelName(name))
        return;
    QMutexLocker lock(&m_mutex);
    m_modelFolder = visionFolder();
    const int s = m_shapeWidth;
    renderShapeInput(m_lModel, kLModelImage);
    // The L is a corner of a large square. With a side of 1000 the square runs from 100 to 900,
    // and the bounds chosen below take in one corner and parts of its two sides, but not the
    // opposite sides.
    m_lModel->AddRectangleShape(s / 10, s / 10, 9 * s / 10, 9 * s / 10, 255);
    m_lModel->Render();
    const QString model = QStringLiteral("LModel");
    switch (direction) {
    case 0:
        // For a side of 1000 both axes cover 50 to 800, with the origin on the corner at 100, 100.
        // The other cases do the same for the corners at 100, 900 and 900, 900, and any other
        // direction takes 900, 100.
        buildAndSave(model, name, 8 * s / 10, s / 20, 8 * s / 10, s / 20, float(s / 10), float(s / 10));
        break;
    case 1:
        buildAndSave(model, name, s - s / 20, s / 20, 8 * s / 10, s / 5, float(s / 10), float(9 * s / 10));
        break;
    case 2:
        buildAndSave(model, name, s - s / 20, s / 5, s - s / 20, s / 5, float(9 * s / 10), float(9 * s / 10));
        break;
    default:
        buildAndSave(model, name, 8 * s / 10, s / 5, s - s / 20, s / 20, float(9 * s / 10), float(s / 10));
        break;
    }
}

void KAdapterHS::buildModelFromImage(const QImage &picture, const QString &name, double originX, double originY,
                                     const QRectF &region)
{
    // No picture: nothing to build from (the last one may be gone).
    if (!isValidModelName(name) || picture.isNull())
        return;
    QMutexLocker lock(&m_mutex);
    m_modelFolder = visionFolder();
    setInputImage(picture);
    // The bounds are cut to whole pixels: a left of 10.7 with a width of 100 gives 10 and 110. The
    // origin keeps its fraction.
    buildAndSave(QStringLiteral("model"), name, int(region.top()), int(region.left()), int(region.right()),
                 int(region.bottom()), float(originX), float(originY));
}

void KAdapterHS::loadModel(const QString &name)
{
    // A name is a file in the vision folder, never a path out of it.
    if (!isValidModelName(name))
        return;
    QMutexLocker lock(&m_mutex);
    // Relative to the working folder, so that folder must not change between saving and loading.
    // m_modelFolder is left alone.
    const QString path = QStringLiteral("../vision/") + name;
    m_locator.LoadModelDatabase(path.toLocal8Bit().constData());
}

// Searches the picture and fills results: position in 0 and 1, rotation in 2, scale in 3, the
// number of reference points in 4, then their x and y in pairs. When nothing is found or the
// picture is null, results has 100 entries but its existing values stay, so an empty vector comes
// back as zeros.
void KAdapterHS::execute(const QImage &image, double minimumPercentage, double widthFactor, double heightFactor,
                         QVector<double> &results)
{
    QMutexLocker lock(&m_mutex);
    results.resize(100);
    if (image.isNull())
        return;
    setInputImage(image);
    const int width = m_input.width(), height = m_input.height();
    m_locator.SetMinimumModelPercentage(minimumPercentage);
    // The search window is centred on the picture. At a width of 1280 and a factor of 0.5 it is
    // 640 wide around x 640.
    m_locator.SetToolPositionX(width / 2);
    m_locator.SetToolPositionY(height / 2);
    m_locator.SetToolWidth(width * widthFactor);
    m_locator.SetToolHeight(height * heightFactor);
    m_executionTime = m_locator.Execute();

    const int count = m_locator.GetInstanceCount();
    if (count > 0) {
        m_reportedFailure = false;
        // With the maximum of one instance set in the constructor, the last instance is also
        // instance 0, whose position is read below. A failed search keeps the earlier quality.
        m_matchQuality = float(m_locator.GetInstanceMatchQuality(count - 1));
        results[0] = m_locator.GetInstanceTranslationX(0);
        results[1] = m_locator.GetInstanceTranslationY(0);
        results[2] = m_locator.GetInstanceRotation(0);
        results[3] = m_locator.GetInstanceScaleFactor(0);
        const int points = m_locator.GetInstanceReferencePointCount(0);
        // This is the full count, even when more than 47 points were found and only the first 47
        // are stored.
        results[4] = points;
        for (int i = 0; i < std::min(points, kMaximumReferencePoints); ++i) {
            results[5 + 2 * i] = m_locator.GetInstanceReferencePointPositionX(0, i);
            results[6 + 2 * i] = m_locator.GetInstanceReferencePointPositionY(0, i);
        }
        return;
    }
    // A series of failures is logged once; the next success arms the message again. The time of a
    // slow search is logged only along with that first failure.
    if (m_reportedFailure)
        return;
    if (m_executionTime > 2000)
        qDebug() << "KAdapterHS::execute" << ":" << m_executionTime << "ms";
    qDebug().noquote() << QStringLiteral("识别失败!");
    m_reportedFailure = true;
}

float KAdapterHS::executionTime() const
{
    // execute holds the lock throughout a search, so this waits for a running one and then gives
    // its time.
    QMutexLocker lock(&m_mutex);
    return m_executionTime;
}

float KAdapterHS::matchQuality() const
{
    QMutexLocker lock(&m_mutex);
    return m_matchQuality;
}

QString KAdapterHS::modelFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_modelFolder;
}

void KAdapterHS::inspect(const std::function<void(const HSLocator &)> &read) const
{
    QMutexLocker lock(&m_mutex);
    // The callback runs under the lock, so the locator cannot change while it reads. It should be
    // brief, as searches wait for it, and must not keep the reference.
    read(m_locator);
}
