#pragma once

// Job files (.vkc, .vks, .vkm): one JSON object stored as one CBOR map with
// the members "ents" (the entities in processing order), "processParameter",
// "cursePoints" and "extends". Owners of further members ("layerParameter",
// "overallOffset", "dataZero") add them after a save with setJobFileMember.

#include <QByteArray>
#include <QCborMap>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

class KDocument;

// Process-wide hook slots around one load or save. The open and save dispatch
// installs the cube-setting hooks before the call and resets them after it.
// An empty std::function acts as the initial callable.
extern std::function<QJsonObject()> jobExtendsWriter;
extern std::function<void(const QJsonObject &)> jobExtendsReader;
// Back to the initial callables: the writer gives {}, the reader does nothing.
void resetJobExtendsHooks();

// The "extends" hooks of the open and save dispatch: "isCutCube",
// "cubeHalfType" and "cubeRadius" of the user settings. Reading stores a value
// (missing: false, false, 0) only when it differs, with the change signal.
QJsonObject cubeSettingsToJson();
void cubeSettingsFromJson(const QJsonObject &object);

// Writes the document (null: the manager's current one) after sorting and
// renumbering its entities 1..n. The file is replaced atomically: false, with
// the previous file left as it was, when anything cannot be written.
bool saveJobFile(const QString &path, KDocument *document = nullptr);
// Adds the file's entities to the document (null: the manager's current one),
// numbering them after those already there, then applies the process
// parameters, curves and "extends". False, with nothing applied, when the file
// cannot be read, is empty, holds no well-formed CBOR item or its first item is
// not a map. Anything after the first item is ignored.
bool loadJobFile(const QString &path, KDocument *document = nullptr);
// loadJobFile in two steps: the entities (the step a worker can take; a
// monitored read reports its ratio and stops, false, when cancelled), then
// the members beside them, on the thread the settings live on. settings gets
// the file's map without "ents".
bool loadJobFileEntities(const QString &path, KDocument *document, QCborMap *settings);
void applyJobFileSettings(const QCborMap &settings);
// Replaces one top-level member of an existing job file, rewriting it
// atomically. False, with nothing written, when the file cannot be read or
// does not decode to a map, or the new file cannot be written.
bool setJobFileMember(const QString &path, const QString &key, const QJsonValue &value);

// The encoding of the whole file: integral numbers as CBOR integers, the
// others as 64-bit floats.
QByteArray encodeJobFile(const QJsonObject &object);
// The first CBOR item of data as an object; false when there is no well-formed
// item or it is not a map.
bool decodeJobFile(const QByteArray &data, QJsonObject &object);
