/*
 * Chooses a reader or writer by file name, and looks into the file itself when the suffix says
 * nothing of its content. The DXF, DWG, Gerber and drill helpers parse first and then hand their
 * entities to the document in a batch. Job settings and messages about assumptions go through
 * followUp(), which runs them at once or queues them for the caller, so that a read can run on a
 * worker. The last part extends the open dialog's filter with the kinds the dispatch also takes.
 */
#include "documents/DocumentFiles.h"

#include "common/KNotifyChannel.h"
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

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <memory>

namespace {

// The text after the last "." (the whole path when it has none).
QString suffixOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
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
    // Runs on every way out of the scope, so a failed load or save leaves no hook installed
    // either.
    ~JobHooks() { resetJobExtendsHooks(); }
};

// Readers that give a list add it in list order, numbered after what is there,
// the index built in one pass.
void addEntities(KDocument *document, const QList<KEntityHandle> &entities)
{
    // With 5 top-level entities present, a list of A, null, B numbers A as 6 and B as 7; a null
    // handle uses up no number.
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
    // Entities and note are delivered whatever ok says, so a false result can still leave entities
    // in the document.
    addEntities(document, entities);
    if (note)
        *note = skipped.message();
    return ok;
}

// Runs f now, or leaves it to the opening thread.
void followUp(KReadFollowUps *followUps, std::function<void()> f)
{
    if (followUps)
        followUps->push_back(std::move(f));
    else
        f();
}

// What a reader had to assume goes to the message area, once per file.
void sayAssumptions(const QString &path, const QStringList &assumptions, KReadFollowUps *followUps)
{
    if (assumptions.isEmpty())
        return;
    // Captured by value, because a queued function runs after the reader has returned and its own
    // strings are gone.
    followUp(followUps, [path, assumptions]() {
        const QString name = QFileInfo(path).fileName();
        for (const QString &text : assumptions)
            emit KNotifyChannel::instance()->notifyMessage(name + QStringLiteral(": ") + text);
    });
}

bool readGerber(KDocument *document, const QString &path, KReadFollowUps *followUps)
{
    GerberFileInterface gerber;
    if (!gerber.readFile(path))
        return false;
    sayAssumptions(path, gerber.assumptions(), followUps);
    addEntities(document, gerber.toEntities());
    return true;
}

bool readDrill(KDocument *document, const QString &path, KReadFollowUps *followUps)
{
    KDrillFormat format;
    format.units = KDrillFormat::Metric;
    format.zeros = KDrillFormat::LeadingZerosPresent;
    format.integerDigits = 3;
    format.decimalDigits = 3;
    // The board's Gerber layers beside the file stand in for what it leaves unsaid.
    KDrillFormat board;
    const bool boardKnown = boardFormatBeside(path, &board);
    KDrillData *raw = nullptr;
    QStringList assumptions;
    // The board format is passed only when one was found; otherwise the reader gets null and has
    // just the metric 3.3 format set above.
    const bool ok = readDrillFile(raw, path, false, format, boardKnown ? &board : nullptr, &assumptions);
    // Takes ownership before ok is looked at, so data handed back by a failed read is freed too.
    const std::unique_ptr<KDrillData> data(raw);
    if (ok) {
        sayAssumptions(path, assumptions, followUps);
        addEntities(document, drillToEntities(data.get()));
    }
    return ok;
}

// Suffixes that say nothing of the content.
bool suffixSaysNothing(const QString &path)
{
    // QFileInfo looks at the file name alone, so a dot in a folder name does not count as a suffix
    // here. "board" and "holes.TXT" both give true.
    const QFileInfo info(path);
    return info.suffix().isEmpty() || info.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

enum class Content { Unknown, Gerber, Drill };

// Gerber by its parameters or operation codes, Excellon by its header, unit
// lines or tool definitions; the start of the file decides.
Content sniffContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Content::Unknown;
    // The first 64 KiB are enough to decide, and Latin-1 turns each byte into one character, so
    // binary content cannot break the decoding.
    const QString head = QString::fromLatin1(file.read(64 * 1024));
    // "D01*" and "D1*" match, but "D10*" does not, since the star must follow the digit 1, 2 or 3
    // directly.
    static const QRegularExpression gerber(QStringLiteral("%(FS|MO|AD|AM|LN|IN)|D0?[123]\\*"));
    // The multiline option lets ^ and $ match at every line, and \s* takes up a carriage return
    // before the line end. "T1C0.8" at the start of a line is enough.
    static const QRegularExpression drill(
        QStringLiteral("^(M48|(INCH|METRIC)(,|\\s*$)|M7[12]\\s*$|T\\d+C[\\d.]+)"), QRegularExpression::MultilineOption);
    // Tested first, so a file that fits both patterns is read as Gerber.
    if (gerber.match(head).hasMatch())
        return Content::Gerber;
    if (drill.match(head).hasMatch())
        return Content::Drill;
    return Content::Unknown;
}

} // namespace

bool readDocumentFile(KDocument *document, const QString &path, QString *note, KReadFollowUps *followUps)
{
    // Cleared before anything else, because only the DXF and DWG readers fill it; after the
    // others, or a failure here, no old text remains.
    if (note)
        note->clear();
    if (!document)
        return false;
    // From here the first matching suffix decides for good: when its reader fails, the result is
    // false and no other reader is tried.
    if (hasFileSuffix(path, ".dxf"))
        return readDxf(document, path, note);
    if (hasFileSuffix(path, ".dwg"))
        return readDwg(document, path, note);
    const KDocumentManager *manager = KDocumentManager::instance();
    if (suffixIn(path, manager->jobSuffixes())) {
        // The hooks are process-wide: installed on the thread the settings live on.
        auto settings = std::make_shared<QCborMap>();
        // The map is shared with the queued function, which may run after this call has ended. A
        // failed load returns before anything is queued, so no settings are applied.
        if (!loadJobFileEntities(path, document, settings.get()))
            return false;
        followUp(followUps, [settings]() {
            JobHooks hooks(true);
            applyJobFileSettings(*settings);
        });
        return true;
    }
    if (hasFileSuffix(path, ".ai"))
        return KAiImport(document).importFile(path);
    if (suffixIn(path, KPltImport::fileSuffixes()))
        return KPltImport(document).importFile(path);
    if (suffixIn(path, manager->gerberSuffixes()))
        return readGerber(document, path, followUps);
    if (suffixIn(path, manager->drillSuffixes()))
        return readDrill(document, path, followUps);
    // A ".txt" file gets here only when none of the suffix lists above names it; otherwise it went
    // to that reader without a look at its content.
    if (suffixSaysNothing(path)) {
        switch (sniffContent(path)) {
        case Content::Gerber:
            return readGerber(document, path, followUps);
        case Content::Drill:
            return readDrill(document, path, followUps);
        case Content::Unknown:
            break;
        }
    }
    return false;
}

bool writeDocumentFile(KDocument *document, const QString &path)
{
    if (!document)
        return false;
    if (suffixIn(path, KDocumentManager::instance()->jobSuffixes())) {
        // Lives until saveJobFile() has returned, so the writer hook is in place for the whole
        // save.
        JobHooks hooks(false);
        return saveJobFile(path, document);
    }
    if (hasFileSuffix(path, ".dxf"))
        return KDocument::exportDxf(path, document);
    return false;
}

namespace {

QStringList patternsOf(const QStringList &suffixes)
{
    QStringList patterns;
    // "dwg" gives "*.dwg" and "*.DWG"; a mixed-case spelling is not listed.
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix.toLower() << QStringLiteral("*.") + suffix.toUpper();
    return patterns;
}

} // namespace

QString withImportFilters(const QString &filter)
{
    const KDocumentManager *manager = KDocumentManager::instance();
    const QList<QPair<QString, QStringList>> kinds = {
        {QStringLiteral("DWG files"), patternsOf({QStringLiteral("dwg")})},
        {QStringLiteral("Gerber files"), patternsOf(manager->gerberSuffixes())},
        {QStringLiteral("Drill files"), patternsOf(manager->drillSuffixes() + QStringList{QStringLiteral("txt")})},
    };
    // Splitting gives at least one group even for an empty filter, so first() below is valid.
    QStringList groups = filter.split(QStringLiteral(";;"));
    QString &all = groups.first();
    // The last pair of parentheses holds the patterns, so a name with parentheses of its own stays
    // whole. Without a ")" close is -1 and the test below leaves the group alone.
    const int close = all.lastIndexOf(QLatin1Char(')'));
    const int open = all.lastIndexOf(QLatin1Char('('), close);
    if (open >= 0 && close > open) {
        QStringList patterns = all.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const auto &kind : kinds)
            for (const QString &pattern : kind.second)
                if (!patterns.contains(pattern))
                    patterns.append(pattern);
        // Writes through the reference into groups, keeping the name and whatever follows the ")".
        // The reference must not be used further down, where appending may move the strings.
        all = all.left(open + 1) + patterns.join(QLatin1Char(' ')) + all.mid(close);
    }
    // A filter that ends in ";;" keeps its empty last group last.
    const bool emptyLast = groups.size() > 1 && groups.last().isEmpty();
    // Taken off for now so that the new groups go before it; "A (*);;" has two groups, the second
    // empty. A lone empty group stays, which keeps cbegin() + 1 within the list.
    if (emptyLast)
        groups.removeLast();
    for (const auto &kind : kinds) {
        // The first group is left out of the search, as it was extended above. A kind the caller
        // already lists under the same name is not added twice.
        const bool listed = std::any_of(groups.cbegin() + 1, groups.cend(),
                                        [&](const QString &g) { return g.startsWith(kind.first); });
        if (!listed)
            groups.append(kind.first + QStringLiteral(" (") + kind.second.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    // The empty group put back makes join() end the filter in ";;" again.
    if (emptyLast)
        groups.append(QString());
    return groups.join(QStringLiteral(";;"));
}

bool hasFileSuffix(const QString &path, const char *suffix)
{
    // The dot belongs to the suffix given, so a file named just "dxf" does not match ".dxf",
    // whereas suffixIn() would accept a bare name equal to a listed suffix.
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}
