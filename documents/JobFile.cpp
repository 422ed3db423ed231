#include "documents/JobFile.h"

#include "documents/EntityCodec.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/KReadMonitor.h"
#include "settings/KCurseManager.h"
#include "settings/KProcessParameter.h"
#include "settings/KUserSetting.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

#include <cmath>

std::function<QJsonObject()> jobExtendsWriter;
std::function<void(const QJsonObject &)> jobExtendsReader;

namespace {

const QString EntsKey = QStringLiteral("ents");
const QString ProcessParameterKey = QStringLiteral("processParameter");
const QString CursePointsKey = QStringLiteral("cursePoints");
const QString ExtendsKey = QStringLiteral("extends");

// Opens the target, then builds the object and streams it into the file. The
// file is replaced only once every byte is written; on any failure the
// previous file stays as it was.
template <typename Build>
bool writeJobFile(const QString &path, Build build)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QCborStreamWriter writer(&file);
    QCborValue::fromJsonValue(build()).toCbor(writer);
    // commit() flushes without looking at the result: flush here, so that a
    // failing last write (disk full, size limit) is seen.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The first CBOR item of data, when it is a well-formed map.
bool decodeJobMap(const QByteArray &data, QCborMap &map)
{
    QCborParserError error;
    const QCborValue top = QCborValue::fromCbor(data, &error);
    // A truncated map still comes back as a map, with the error set.
    if (error.error != QCborError::NoError || !top.isMap())
        return false;
    map = top.toMap();
    return true;
}

bool readJobFile(const QString &path, QCborMap &map)
{
    // A device or pipe never ends and a file beyond a byte array's reach cannot
    // be one of ours (100 000 entities take 20 MB).
    static constexpr qint64 MaxJobFileSize = qint64(1) << 30;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxJobFileSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return decodeJobMap(file.readAll(), map);
}

} // namespace

void resetJobExtendsHooks()
{
    jobExtendsWriter = nullptr;
    jobExtendsReader = nullptr;
}

QJsonObject cubeSettingsToJson()
{
    const KUserSetting *settings = KUserSetting::instance();
    QJsonObject object;
    object.insert(QStringLiteral("isCutCube"), settings->isCutCube());
    object.insert(QStringLiteral("cubeHalfType"), settings->cubeHalfType());
    object.insert(QStringLiteral("cubeRadius"), settings->cubeRadius());
    return object;
}

void cubeSettingsFromJson(const QJsonObject &object)
{
    KUserSetting *settings = KUserSetting::instance();
    // The setters store and notify only on a change.
    settings->setIsCutCube(object.value(QStringLiteral("isCutCube")).toBool(false));
    settings->setCubeHalfType(object.value(QStringLiteral("cubeHalfType")).toBool(false));
    const double radius = object.value(QStringLiteral("cubeRadius")).toDouble(0);
    settings->setCubeRadius(std::isfinite(radius) ? radius : 0.0);
}

QByteArray encodeJobFile(const QJsonObject &object)
{
    return QCborValue::fromJsonValue(object).toCbor();
}

bool decodeJobFile(const QByteArray &data, QJsonObject &object)
{
    QCborMap map;
    if (!decodeJobMap(data, map))
        return false;
    object = map.toJsonObject();
    return true;
}

bool saveJobFile(const QString &path, KDocument *document)
{
    if (!document)
        document = KDocumentManager::instance()->currentDocument();
    if (!document)
        return false;
    return writeJobFile(path, [document] {
        QJsonArray ents;
        for (const KEntityHandle &entity : document->sortedEntities())
            ents.append(entityToJson(entity));
        QJsonArray cursePoints;
        KCurseManager::instance()->encode(cursePoints);
        QJsonObject object;
        object.insert(EntsKey, ents);
        object.insert(ProcessParameterKey, KProcessParameter::instance()->toJson());
        object.insert(CursePointsKey, cursePoints);
        object.insert(ExtendsKey, jobExtendsWriter ? jobExtendsWriter() : QJsonObject());
        return object;
    });
}

bool loadJobFileEntities(const QString &path, KDocument *document, QCborMap *settings)
{
    // Members are taken from the map one by one: turning each entity into a
    // JSON object on its own is cheaper than converting the whole map first.
    QCborMap map;
    if (!readJobFile(path, map))
        return false;

    KReadMonitor *monitor = KReadMonitor::current();
    KDocumentManager *manager = KDocumentManager::instance();
    if (map.contains(EntsKey)) {
        const QCborArray ents = map.value(EntsKey).toArray();
        const qsizetype count = ents.size();
        for (qsizetype i = 0; i < count; ++i) {
            if (monitor && i % 1024 == 0) {
                if (monitor->cancelled())
                    return false;
                monitor->setRatio(double(i) / double(count));
            }
            const KEntityHandle entity = entityFromJson(ents.at(i).toMap().toJsonObject());
            if (!entity)
                continue;
            if (document) {
                document->addEntity(entity);
                entity->setOrder(document->topLevelCount());
            } else {
                manager->addEntity(entity); // creates a document when there is none
                entity->setOrder(manager->topLevelCount());
            }
        }
    }
    if (settings) {
        map.remove(EntsKey);
        *settings = map;
    }
    return true;
}

void applyJobFileSettings(const QCborMap &settings)
{
    if (settings.contains(ProcessParameterKey))
        KProcessParameter::instance()->fromJson(settings.value(ProcessParameterKey).toMap().toJsonObject());
    if (settings.contains(CursePointsKey))
        KCurseManager::instance()->decode(settings.value(CursePointsKey).toArray().toJsonArray());
    if (settings.contains(ExtendsKey) && jobExtendsReader)
        jobExtendsReader(settings.value(ExtendsKey).toMap().toJsonObject());
}

bool loadJobFile(const QString &path, KDocument *document)
{
    QCborMap settings;
    if (!loadJobFileEntities(path, document, &settings))
        return false;
    applyJobFileSettings(settings);
    return true;
}

bool setJobFileMember(const QString &path, const QString &key, const QJsonValue &value)
{
    QCborMap map;
    if (!readJobFile(path, map))
        return false;
    QJsonObject object = map.toJsonObject();
    object.insert(key, value);
    return writeJobFile(path, [&object] { return object; });
}
