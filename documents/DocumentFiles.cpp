#include "documents/DocumentFiles.h"

#include "documents/DrillImport.h"
#include "documents/DxfDwgImport.h"
#include "documents/GerberFileInterface.h"
#include "documents/JobFile.h"
#include "documents/KAiImport.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/KDxfImport.h"
#include "documents/KPltImport.h"
#include "documents/KSkippedRecords.h"
#include "documents/TextCodecDetection.h"

#include <QTextCodec>

#include <memory>

namespace {

// The text after the last "." (the whole path when it has none).
QString suffixOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

bool endsWith(const QString &path, const char *end)
{
    return path.endsWith(QLatin1String(end), Qt::CaseInsensitive);
}

bool suffixIn(const QString &path, const QStringList &suffixes)
{
    return suffixes.contains(suffixOf(path), Qt::CaseInsensitive);
}

// The job hooks are process-wide: installed for exactly one load or save.
struct JobHooks
{
    JobHooks(bool reading)
    {
        if (reading)
            jobExtendsReader = cubeSettingsFromJson;
        else
            jobExtendsWriter = cubeSettingsToJson;
    }
    ~JobHooks() { resetJobExtendsHooks(); }
};

// Readers that give a list add it in list order, numbered after what is there,
// the index built in one pass.
void addEntities(KDocument *document, const QList<KEntityHandle> &entities)
{
    int order = document->topLevelCount();
    for (const KEntityHandle &entity : entities)
        if (!entity.isNull())
            entity->setOrder(++order);
    document->addEntities(entities);
}

bool readDxf(KDocument *document, const QString &path, QString *note)
{
    KDxfImport import(document);
    const QTextCodec *codec = detectTextCodec(path);
    import.setTextCodec(codec ? codec->name() : QByteArrayLiteral("UTF-8"));
    const bool ok = import.read(path);
    // What was read goes in even when the reading stopped early: the scratch
    // document is dropped then anyway.
    import.commitEntities();
    if (note)
        *note = import.skipped().message();
    return ok && !import.failed();
}

bool readDwg(KDocument *document, const QString &path, QString *note)
{
    QList<KEntityHandle> entities;
    KSkippedRecords skipped;
    const bool ok = importDxfDwg(path, entities, &skipped);
    addEntities(document, entities);
    if (note)
        *note = skipped.message();
    return ok;
}

bool readGerber(KDocument *document, const QString &path)
{
    GerberFileInterface gerber;
    if (!gerber.readFile(path))
        return false;
    addEntities(document, gerber.toEntities());
    return true;
}

bool readDrill(KDocument *document, const QString &path)
{
    KDrillFormat format;
    format.units = KDrillFormat::Metric;
    format.zeros = KDrillFormat::LeadingZerosPresent;
    format.integerDigits = 3;
    format.decimalDigits = 3;
    KDrillData *raw = nullptr;
    const bool ok = readDrillFile(raw, path, false, format);
    const std::unique_ptr<KDrillData> data(raw);
    if (ok)
        addEntities(document, drillToEntities(data.get()));
    return ok;
}

} // namespace

bool readDocumentFile(KDocument *document, const QString &path, QString *note)
{
    if (note)
        note->clear();
    if (!document)
        return false;
    if (endsWith(path, ".dxf"))
        return readDxf(document, path, note);
    if (endsWith(path, ".dwg"))
        return readDwg(document, path, note);
    const KDocumentManager *manager = KDocumentManager::instance();
    if (suffixIn(path, manager->jobSuffixes())) {
        JobHooks hooks(true);
        return loadJobFile(path, document);
    }
    if (endsWith(path, ".ai"))
        return KAiImport(document).importFile(path);
    if (endsWith(path, ".plt"))
        return KPltImport(document).importFile(path);
    if (suffixIn(path, manager->gerberSuffixes()))
        return readGerber(document, path);
    if (suffixIn(path, manager->drillSuffixes()))
        return readDrill(document, path);
    return false;
}

bool writeDocumentFile(KDocument *document, const QString &path)
{
    if (!document)
        return false;
    if (suffixIn(path, KDocumentManager::instance()->jobSuffixes())) {
        JobHooks hooks(false);
        return saveJobFile(path, document);
    }
    if (endsWith(path, ".dxf"))
        return KDocument::exportDxf(path, document);
    return false;
}
