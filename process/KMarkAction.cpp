/*
 * Keeps the data zero in two properties and moves it between job file, motion card and platform
 * settings. Loading goes from file to properties to card and then updates the processing range;
 * saving reads the card first, so properties and file both follow the card. The same object is the
 * undo stack and serves as the shape factory.
 */
#include "process/KMarkAction.h"

#include "documents/JobFile.h"
#include "editor/KDrawingView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>

namespace {

const QString kDataZero = QStringLiteral("dataZero");
const QString kDataZeroX = QStringLiteral("dataZeroX");
const QString kDataZeroY = QStringLiteral("dataZeroY");
const QString kOverallOffset = QStringLiteral("overallOffset");

// The job file's root object; false when it does not open or decode.
bool readJobObject(const QString &fileName, QJsonObject &object)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return decodeJobFile(file.readAll(), object);
}

// Gives 0 when there is no card, the query fails or the reply is not a number, so a caller cannot
// tell these from a stored 0.
double cardVariable(const QString &name)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    QString reply;
    if (!card || !card->GetResponseText(name, reply))
        return 0;
    bool ok = false;
    const double value = reply.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

KMarkAction::KMarkAction(QObject *parent)
    : QUndoStack(parent)
{
    KDrawingView *view = KDrawingView::instance();
    connect(view, &KDrawingView::selectedCountChanged, this, &KMarkAction::updateList);
    connect(view, &KDrawingView::entitiesCountChanged, this, &KMarkAction::updateList);
}

KMarkAction *KMarkAction::instance()
{
    static KMarkAction *object = new KMarkAction();
    return object;
}

void KMarkAction::connectSeams()
{
    // A function is handed over instead of the object, so building the singleton, which also
    // connects to the drawing view, can wait until a factory is asked for.
    KShapeFactory::setProvider([]() -> KShapeFactory * { return instance(); });
}

double KMarkAction::dataZeroX() const { return m_dataZeroX; }
void KMarkAction::setDataZeroX(double value)
{
    if (m_dataZeroX == value)
        return;
    m_dataZeroX = value;
    emit dataZeroXChanged();
}

double KMarkAction::dataZeroY() const { return m_dataZeroY; }
void KMarkAction::setDataZeroY(double value)
{
    if (m_dataZeroY == value)
        return;
    m_dataZeroY = value;
    emit dataZeroYChanged();
}

bool KMarkAction::isJobFileName(const QString &fileName)
{
    // Only the ending counts, in either case: "JOB.VKC" passes and "job.vkc.bak" does not.
    return fileName.endsWith(QStringLiteral(".vkc"), Qt::CaseInsensitive)
        || fileName.endsWith(QStringLiteral(".vks"), Qt::CaseInsensitive);
}

QString KMarkAction::historyKey()
{
    return QStringLiteral("history");
}

QString KMarkAction::lastHistoryEntry()
{
    const QStringList history =
        QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).value(historyKey()).toStringList();
    return history.isEmpty() ? QString() : history.last();
}

void KMarkAction::setHistory(const QString &fileName)
{
    // Replaces the whole list with this one name, so the last entry read back is the one set here.
    QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).setValue(historyKey(), QStringList{fileName});
}

void KMarkAction::loadDataZero(const QString &fileName)
{
    QJsonObject job;
    if (!isJobFileName(fileName) || !readJobObject(fileName, job) || !job.contains(kDataZero))
        return;
    applyDataZero(job.value(kDataZero).toObject());
}

bool KMarkAction::saveDataZero(const QString &fileName)
{
    if (!isJobFileName(fileName))
        return false;
    // The card is read before the file is written, so both properties may change even when the
    // write then fails.
    return setJobFileMember(fileName, kDataZero, dataZeroFromCard());
}

void KMarkAction::loadOverallOffset(const QString &fileName)
{
    QJsonObject job;
    if (!isJobFileName(fileName) || !readJobObject(fileName, job))
        return;
    CUserParaConfig::instance()->loadJobOffsets(job);
}

bool KMarkAction::saveOverallOffset(const QString &fileName)
{
    return isJobFileName(fileName) && CUserParaConfig::instance()->saveJobOffsets(fileName);
}

// A missing key keeps its current coordinate, while a key that holds no number gives 0. With (1,
// 2) current, an object holding only dataZeroX 5 sends (5, 2) to the motion manager.
void KMarkAction::applyDataZero(const QJsonObject &object)
{
    if (object.contains(kDataZeroX))
        setDataZeroX(object.value(kDataZeroX).toDouble(0));
    if (object.contains(kDataZeroY))
        setDataZeroY(object.value(kDataZeroY).toDouble(0));
    CMotionControlManager::instance()->setRelZeroByCoord(m_dataZeroX, m_dataZeroY);
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setUpdateProceArange(false);
    platform->updateProcArange();
}

QJsonObject KMarkAction::dataZeroFromCard()
{
    setDataZeroX(cardVariable(QStringLiteral("P110")));
    setDataZeroY(cardVariable(QStringLiteral("P210")));
    return QJsonObject{{kDataZeroX, m_dataZeroX}, {kDataZeroY, m_dataZeroY}};
}

void KMarkAction::saveJsonFile(QString fileNames)
{
    QJsonObject job;
    if (!readJobObject(fileNames, job))
        return;
    // The name is relative, so the file lands in the working directory; an earlier one is replaced
    // only at commit, so a failed write leaves it whole.
    QSaveFile out(QStringLiteral("Test.json"));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(job).toJson(QJsonDocument::Indented));
        out.commit();
    }
}
