#pragma once

#include <QString>
#include <optional>
#include <vector>

class KImageView;
class QObject;
class QQmlApplicationEngine;

// Hands the services to the QML engine: the import path, the canvas as a
// singleton type, and one root-context property per service in a fixed
// order. The context owns none of them.
class QmlPublication
{
public:
    struct Row
    {
        const char *name;
        // The published object: the service's accessor, an object only QML
        // reaches (created here, on first reach), or the camera view.
        QObject *(*object)(std::optional<KImageView> &cameraView);
    };
    static const std::vector<Row> &rows();

    // The camera image view is created in cameraView at its row; it belongs
    // to the caller and must outlive the engine's use of it.
    static void publish(QQmlApplicationEngine &engine, std::optional<KImageView> &cameraView);

    // The curve editor's three objects are no root-context properties: its
    // page imports them as the singletons "KCurseManager", "KCurseDataModel"
    // and "KCurseView" of this module (1.0). publish() registers them; a
    // document loaded without publish() needs this first. Idempotent.
    static constexpr const char *curseModule = "Varnok.Curse";
    static void registerCurseEditor();

    // The module of the singleton type "KDrawingView" 1.0: the hardware
    // configuration's title, read once per process.
    static const QByteArray &moduleName();
    // "<program folder>/qml".
    static QString importPath();
};
