#pragma once

#include "vision/hexsight/HSModel.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The kit's model file: "VKHS", a version byte, then one CBOR map (see the
// kit's README). Reading is strict: any fault gives false.
class HSModelFile
{
public:
    struct Contents
    {
        QString databaseName;
        QString viewName;
        int width = 0, height = 0;
        std::vector<unsigned char> pixels; // packed rows
        std::vector<HSScene::EdgePath> outline;
        std::vector<HSModel::Data> models;
    };

    static constexpr int kMaximumModels = 100;
    static constexpr int kMaximumFeatures = 1000000;
    static constexpr int kMaximumSide = 16384;

    // The path a model file is written to: ".hdb" appended unless the file
    // name ends with it (any case).
    static QString writePath(const QString &path);
    // The path read: as given when that file exists, else with ".hdb".
    static QString readPath(const QString &path);

    static QByteArray encode(const Contents &contents);
    static bool decode(const QByteArray &bytes, Contents &contents);
    static bool read(const QString &path, Contents &contents);
};
