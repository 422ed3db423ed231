/*
 * Locates a part model in a grey picture, then looks for a straight edge at a place tied to that
 * part, and returns pose and line as numbers in one list. The locator and the line finder work on
 * one database and meet through names: both read the same image, and the line finder takes as
 * input the model view and instance scene that the locator writes. The constructor does this
 * wiring, applyFinderSettings and setLineTool change what later searches use, and execute runs
 * locator first, line finder second. One mutex guards the tools, the stored line tool and the
 * picture buffer.
 */
#include "vision/KAdapterHSFinder.h"

#include "vision/KAdapterHS.h"
#include "vision/KVisionView.h"
#include "vision/ModelName.h"
#include "vision/hexsight/HSImage.h"
#include "vision/hexsight/HSView.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

const QString kView = QStringLiteral("Acquisition");
const QString kGrayImage = QStringLiteral("GrayImage");

bool isMode(int value)
{
    return value >= 0 && value <= 3;
}

} // namespace

// Both tools get the database handle before the names that refer to views and images in it. The
// numbers set here are starting values, and some are replaced later by execute or
// applyFinderSettings.
KAdapterHSFinder::KAdapterHSFinder(KVisionView *view)
    : m_view(view ? view : KVisionView::instance())
{
    m_locator.SetDatabase(m_database.GetHandle(), 0);
    m_grayImage = m_database.AddView(kView)->AddImage(kGrayImage);

    m_locator.SetInputGreyScaleImage(kGrayImage);
    m_locator.SetInputGreyScaleImageView(kView);
    m_locator.SetOutputModelView(QStringLiteral("Model"));
    m_locator.SetOutputModelEnabled(true);
    m_locator.SetOutputInstanceSceneEnabled(true);
    m_locator.SetOutputInstanceSceneView(QStringLiteral("Locator"));
    m_locator.SetOutputInstanceScene(QStringLiteral("Instance Scene"));
    m_locator.SetUnitsLength(2);
    m_locator.SetUnitsOrientation(1);
    m_locator.SetToolUseEntireImage(true);
    m_locator.SetNominalRotationEnabled(false);
    m_locator.SetNominalScaleFactorEnabled(false);
    m_locator.SetMinimumScaleFactor(0.8);
    m_locator.SetMaximumScaleFactor(1.2);
    m_locator.SetMinimumRotation(-10);
    m_locator.SetMaximumRotation(10);
    // One instance at most, which is why execute reads the pose at index 0 and looks no further.
    m_locator.SetMaximumInstanceCount(1);
    m_locator.SetMinimumModelPercentage(80);
    m_locator.SetMinimumRequiredFeatures(50);
    m_locator.SetMaximumInstanceCountEnabled(true);
    m_locator.SetUseDefaultConformityTolerance(true);
    m_locator.SetConformityToleranceRangeEnabled(true);
    m_locator.SetCoordinateSystem(1);
    m_locator.SetContrastPolarity(0);

    m_lineFinder.SetDatabase(m_database.GetHandle(), 0);
    m_lineFinder.SetInputImage(kGrayImage);
    m_lineFinder.SetInputView(kView);
    // These three names must match the locator's output names above, or the line finder has no
    // found part to place its tool on.
    m_lineFinder.SetInputModelView(QStringLiteral("Model"));
    m_lineFinder.SetInputInstanceView(QStringLiteral("Locator"));
    m_lineFinder.SetInputInstanceScene(QStringLiteral("Instance Scene"));
    m_lineFinder.SetOutputEntity(QStringLiteral("Line1"));
    m_lineFinder.SetOutputEntityView(QStringLiteral("Finder"));
    m_lineFinder.SetOutputEntityEnabled(true);
    m_lineFinder.SetModelTransformEnabled(true);
    m_lineFinder.SetInstanceSelectionEnabled(true);
    m_lineFinder.SetUnitsLength(2);
    m_lineFinder.SetUnitsOrientation(1);
    m_lineFinder.SetCoordinateSystem(1);
    m_lineFinder.SetSubsamplingLevel(1);
    // Holds until the first line search, since execute overwrites it with the caller's percentage,
    // as it does the locator's 80.
    m_lineFinder.SetMinimumLinePercentage(50);
    m_lineFinder.SetMaximumAngleDeviation(5);
    m_lineFinder.SetUseDefaultConformityTolerance(true);
    m_lineFinder.SetPolarityMode(0);
    m_lineFinder.SetSearchMode(1);
    m_lineFinder.SetContrastThresholdMode(1);
}

KAdapterHSFinder *KAdapterHSFinder::instance()
{
    static KAdapterHSFinder adapter;
    return &adapter;
}

bool KAdapterHSFinder::applyFinderSettings()
{
    QMutexLocker lock(&m_mutex);
    const int subsampling = m_view->subSampleLevel();
    const float deviation = m_view->maxAngleDeviation();
    // Both ranges are tested before the first setter, so a refusal leaves the line finder as it
    // was. The negated form also refuses a NaN deviation, which a test for below 1 or above 20
    // would let through.
    if (subsampling < 1 || subsampling > 8 || !(deviation >= 1 && deviation <= 20))
        return false;
    m_lineFinder.SetSubsamplingLevel(subsampling);
    m_lineFinder.SetMaximumAngleDeviation(deviation);
    if (isMode(m_view->finderPolarMode()))
        m_lineFinder.SetPolarityMode(m_view->finderPolarMode());
    if (isMode(m_view->finderSearchMode()))
        m_lineFinder.SetSearchMode(m_view->finderSearchMode());
    if (isMode(m_view->finderContrastThresMode()))
        m_lineFinder.SetContrastThresholdMode(m_view->finderContrastThresMode());
    return true;
}

// Stores the values without touching the line finder; the next execute hands them over. Setting
// them together under the mutex keeps a running search from mixing two tools.
void KAdapterHSFinder::setLineTool(const QPointF &centre, float width, float height, float rotation)
{
    QMutexLocker lock(&m_mutex);
    m_lineToolCentre = centre;
    m_lineToolWidth = width;
    m_lineToolHeight = height;
    m_lineToolRotation = rotation;
}

QPointF KAdapterHSFinder::lineToolCentre() const
{
    QMutexLocker lock(&m_mutex);
    return m_lineToolCentre;
}

bool KAdapterHSFinder::inVisionFolder(const QString &path) const
{
    // Paths come from model names that job files carry: only a plain model
    // file of the vision folder is loaded.
    const QDir working = QDir::current();
    // Cleaning resolves ".." by text before the comparison. With /app/bin as working folder the
    // vision folder is /app/vision, so "../vision/part" leaves folder /app/vision and passes this
    // test, while "../vision/sub/part" leaves /app/vision/sub and is refused.
    const QFileInfo file(QDir::cleanPath(working.absoluteFilePath(path)));
    const QString vision = QDir::cleanPath(working.absoluteFilePath(QStringLiteral("../vision")));
    return file.path() == vision && isValidModelName(file.fileName());
}

void KAdapterHSFinder::execute(const QString &path, const QImage &image, double minimumPercentage,
                               double widthFactor, double heightFactor, QVector<double> &results)
{
    QMutexLocker lock(&m_mutex);
    if (path.isEmpty() || !inVisionFolder(path))
        return;
    // Comes after the path test, so a refused path leaves the caller's list untouched.
    results.resize(100);

    // Held in a member because the kit is given a bare pointer into these pixels, which must stay
    // valid through both searches.
    m_input = KAdapterHS::greyForKit(image);
    const int width = m_input.width(), height = m_input.height();
    if (m_grayImage->GetWidth() != width || m_grayImage->GetHeight() != height)
        m_grayImage->SetSize(width, height);
    // Set on each run, even at an unchanged size, because the pixels may lie elsewhere. The row
    // length is passed separately since QImage pads rows: a converted row 1001 pixels wide takes
    // 1004 bytes.
    m_grayImage->SetRawImagePointer(m_input.constBits(), m_input.bytesPerLine());

    m_locator.SetMinimumModelPercentage(minimumPercentage);
    // Integer halves: a width of 1001 gives 500. With width 1280 and factor 0.5 the tool sits at
    // 640 and is 640 wide.
    m_locator.SetToolPositionX(width / 2);
    m_locator.SetToolPositionY(height / 2);
    m_locator.SetToolWidth(width * widthFactor);
    m_locator.SetToolHeight(height * heightFactor);
    m_locator.LoadModelDatabase(path.toUtf8().constData());
    m_locator.Execute();

    if (m_locator.GetInstanceCount() <= 0) {
        // The flag is shared with the line search below: after one logged failure of either kind,
        // both stay quiet until a line is found.
        if (!m_lineReportedFailure) {
            qDebug().noquote() << QStringLiteral("无法识别!");
            m_lineReportedFailure = true;
        }
        return;
    }
    results[0] = m_locator.GetInstanceTranslationX(0);
    results[1] = m_locator.GetInstanceTranslationY(0);
    results[2] = m_locator.GetInstanceRotation(0);
    results[3] = m_locator.GetInstanceScaleFactor(0);

    m_lineFinder.SetToolWidth(m_lineToolWidth);
    m_lineFinder.SetToolHeight(m_lineToolHeight);
    // The kit gets the opposite sign of the stored angle, while results[12] reports it as stored:
    // 15 goes in as -15 and comes back as 15.
    m_lineFinder.SetToolRotation(-m_lineToolRotation);
    m_lineFinder.SetToolGuidelineOffset(0);
    m_lineFinder.SetToolPositionX(m_lineToolCentre.x());
    m_lineFinder.SetToolPositionY(m_lineToolCentre.y());
    // The pose in entries 0 to 3 is already written, so the caller still gets the part. The centre
    // counts as unset when both coordinates are zero; (0, 25) is searched.
    if (m_lineToolWidth == 0 || m_lineToolHeight == 0 || (m_lineToolCentre.x() == 0 && m_lineToolCentre.y() == 0))
        return;

    m_lineFinder.SetMinimumLinePercentage(minimumPercentage);
    // The scene name belongs to the model just loaded, so it has to be passed again after each
    // load.
    m_lineFinder.SetInputModelScene(m_locator.GetModel(0)->GetName());
    m_lineFinder.Execute();

    if (m_lineFinder.GetFound()) {
        m_lineReportedFailure = false;
        const HSPoint start = m_lineFinder.GetOutputLineStart();
        const HSPoint end = m_lineFinder.GetOutputLineEnd();
        results[4] = start.GetWorldX();
        results[5] = start.GetWorldY();
        results[6] = end.GetWorldX();
        results[7] = end.GetWorldY();
        results[8] = m_lineFinder.GetFitQuality();
        results[9] = m_lineFinder.GetMatchQuality();
        results[10] = m_lineFinder.GetAverageContrast();
        results[11] = m_lineFinder.GetOutputLineAngle();
        results[12] = m_lineToolRotation;
        return;
    }
    const QString message = QLatin1Char('[') + QString::number(m_lineFinder.GetMessageCount()) + QLatin1Char(']')
                            + m_lineFinder.GetMessageDescription(0);
    if (!m_lineReportedFailure) {
        // Callers must check the size before indexing: this failure returns an empty list, whereas
        // a repeated one leaves 100 entries with the pose filled in.
        results.clear();
        m_lineReportedFailure = true;
        qInfo().noquote() << message;
    }
}

void KAdapterHSFinder::inspect(const std::function<void(const HSLocator &, const HSLineFinder &)> &read) const
{
    // The callback runs with the mutex held. It must not call back into a method that locks,
    // because a plain QMutex is not recursive and the thread would block on itself.
    QMutexLocker lock(&m_mutex);
    read(m_locator, m_lineFinder);
}
