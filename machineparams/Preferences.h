#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTranslator>

#include <atomic>
#include <functional>

class StoreCheck;

// Moves the machine parameter groups between the parameter store (VarnokFile) and
// the objects that hold them (QML "preferences"): a load hands each section of
// a table to its manager's fromJson, a save writes the whole table from the
// back-ends' toJson. A save returns whether the table really reached the store;
// a failed one is logged and leaves the owner's isSave flag set.
//
// It also moves the layer parameter sets ("layerParameter/<name>.json" in the
// working folder, which is the data folder) and installs the translators.
class Preferences : public QObject
{
    Q_OBJECT
    // The arc step of the cutter's chord fallback, in micrometres (20 after
    // construction); the cutter divides it by 1000.
    Q_PROPERTY(double arcStep READ arcStep WRITE setArcStep NOTIFY arcStepChanged)

public:
    explicit Preferences(QObject *parent = nullptr);
    static Preferences *instance();

    static constexpr int TranslatorCount = 4;

    // Start-up of the parameter groups in the working folder: notes whether
    // "VarnokCut.db" exists, opens the store, fills a new store
    // (createDefaultTables), then loadAll and loadTranslators. True when the
    // store was new.
    // A store that exists but does not read (StoreCheck) is named in one box
    // before anything is written: the operator keeps it aside and starts on
    // the first-run defaults (a file that does not read is moved aside and
    // the store made anew; a file whose tables do not read is copied and
    // only those tables get their defaults), or quits: then nothing is
    // opened, false is returned and operatorQuit() is set.
    bool startUp();
    bool operatorQuit() const { return m_operatorQuit; }
    // First run: every table from its legacy file in the working folder when
    // that holds a JSON object, else from the objects' current values.
    void createDefaultTables();
    // Tables 0 to 6 into their managers; the layer parameters load with the
    // translators.
    void loadAll();
    // The four translators when the user configuration's language is 0 (each
    // installed whether or not its file loaded), Qt's own translation of its
    // dialogs and buttons for the program's language, then
    // loadLayerParameters.
    void loadTranslators();
    void removeTranslators();
    // The four translators in the order they are installed.
    QList<QTranslator *> translators();
    // Qt's own texts (file dialogs, standard buttons) in the program's
    // language; empty when the system holds no translation for it.
    QTranslator *qtTranslator() { return &m_qtTranslator; }
    // The base name of Qt's translation for a language setting: Chinese for
    // every setting but 0, English.
    static QString qtTranslationName(int language);

    // Table 1's sections into their managers: galvo, camera, platform, laser, motor.
    void loadDeviceParameters();
    // Table 2's sections: "userParaConfig", "galvoCalib", "powerCheck".
    void loadUserParaConfig();
    // Table 6's "fly2DCutParameter", then "flyCutParameter".
    void loadFlyParameters();
    // Table 5's "globalParameter" into CGlobalParaManager.
    void loadGlobalParameters();

    // The set named by LayerParameter's addFileName ("默认参数" when empty)
    // into CLayerParaManager. A set file that is missing or empty is created
    // as a copy of the default set and nothing is loaded.
    void loadLayerParameters();
    // The current layers into the default set while that is missing or empty,
    // else into the set named by cutFileName. Logs "层参数保存成功" and clears
    // LayerParameter's isSave when it was set. The file is replaced whole or
    // not at all; a failed write logs nothing and keeps isSave.
    bool saveLayerParameters();

    // A set name that stays inside the set folder: not blank, no "/", "\" or NUL.
    static bool isValidSetName(const QString &name);

    double arcStep() const { return m_arcStep.load(); }
    void setArcStep(double value);

    // A section whose object lies above the store ("userParaConfig",
    // "galvoCalib", "powerCheck", "CapParameter", "DualPlatformParameter",
    // "fly2DCutParameter", "flyCutParameter", and the layer set's
    // "layerParameter"): that object plugs in at start-up (its connectSeams)
    // its writer, its reader where no manager here reads the section, and the
    // isSave flag it holds for its table. The tables keep their files,
    // sections and order. Unplugged, a table's write keeps the section the
    // store holds, a load does not read it, and no success line is logged.
    struct SectionPlug
    {
        std::function<QJsonObject()> toJson;
        std::function<void(const QJsonObject &)> fromJson;
        std::function<bool()> isSave;
        std::function<void(bool)> setIsSave;
    };
    static void plugSection(const QString &key, SectionPlug plug);
    // The plugs of a section whose object is T::instance(): written by its
    // toJson; also holding the table's isSave flag; also reading the section
    // (its fromJson).
    template <typename T>
    static SectionPlug sectionWrittenBy()
    {
        SectionPlug plug;
        plug.toJson = [] { return T::instance()->toJson(); };
        return plug;
    }
    template <typename T>
    static SectionPlug sectionFlaggedBy()
    {
        SectionPlug plug = sectionWrittenBy<T>();
        plug.isSave = [] { return T::instance()->isSave(); };
        plug.setIsSave = [](bool value) { T::instance()->setIsSave(value); };
        return plug;
    }
    template <typename T>
    static SectionPlug sectionReadBy()
    {
        SectionPlug plug = sectionWrittenBy<T>();
        plug.fromJson = [](const QJsonObject &object) { T::instance()->fromJson(object); };
        return plug;
    }
    // The layer set's names, which the layer parameters hold. Unplugged: no
    // set is named, so none loads and none is saved.
    struct LayerSetNames
    {
        std::function<QString()> addFileName;
        std::function<void(const QString &)> setAddFileName;
        std::function<QString()> cutFileName;
    };
    static void plugLayerSetNames(LayerSetNames names);
    // The user configuration's language, which decides on the translators.
    // Unplugged: the language of CUserParaManager, which the configuration
    // copies on every load.
    static void plugLanguage(std::function<int()> language);

signals:
    void arcStepChanged();
    // The hardware table's document, read before the hardware configuration
    // takes it: its ports under key ("gpioInput", then "gpioOutput"), with
    // repeats dropped, for the status view's port names.
    void ioPortsRead(const QJsonObject &document, const QString &key);

public slots:
    // Table 0: {"hardwareConfig": CHardwareConfig::toJson()}; logs
    // "硬件配置参数保存成功" after every successful write.
    bool saveHardwareConfig();
    // Table 0 into the hardware configuration: repeated ports dropped from the
    // parsed document (inputs, then outputs), the status view's port names,
    // then CHardwareConfigManager. The stored text keeps its repeats.
    void loadHardwareConfig();
    void hardwareConfigInit();
    // Table 1 from the galvo, camera, platform, laser and motor back-ends; logs
    // "设备参数保存成功" and clears the galvo back-end's isSave when it was set.
    bool saveDeviceParameters();
    void deviceParaInit();
    // Table 2 from CUserParaConfig, CGalvoCalib and CPowerCheckNew; logs
    // "用户配置参数保存成功" and clears CUserParaConfig's isSave when it was set.
    bool saveUserParaConfig();
    void userParaConfigInit();
    // Table 5: {"globalParameter": CGlobalParameter::toJson()}.
    bool saveGlobalParameters();
    // Table 3: {"CapParameter": CapPara::toJson()}; logs "卷料参数保存成功" and
    // clears CapPara's isSave when it was set.
    bool saveCapParameters();
    // Table 3's "CapParameter" into CapParaManager.
    void capParaInit();
    // Table 4: {"DualPlatformParameter": DualPlatAutoProcess::toJson()}; logs
    // "双平台参数保存成功" and clears DualPlatAutoProcess's isSave when it was set.
    bool saveDualPlatformParameters();
    // Table 4's "DualPlatformParameter" into CDualPlatformParaManager.
    void dualPlatformInit();
    // Table 6 from Fly2DCutPara and FlyCutPara; logs "飞行参数保存成功" and
    // clears Fly2DCutPara's isSave when it was set.
    bool saveFlyParameters();
    void flyParaInit();
    // The layer set (loadLayerParameters), then table 5.
    void layerParaInit();

private:
    // The table's document built from its objects' toJson, sections in order;
    // keepStored: a section without a writer keeps what the store holds.
    QJsonObject tableDocument(int index, bool keepStored = true);
    // Each section of the document present for the table to its reader.
    void loadTable(int index, const QJsonObject &document);
    // Asks about a damaged store and keeps it aside; false to quit.
    bool keepDamagedStore(const StoreCheck &check);
    // A new table's object: its legacy file's when that holds a JSON object,
    // else the objects' current values.
    QJsonObject firstRunDocument(int index);
    // Indented JSON text of the table's object into the store; logs the failure.
    bool writeTable(int index, const QJsonObject &object);
    // The table's object; an empty object when the table holds no JSON object
    // (a text that does not parse is logged).
    QJsonObject readTable(int index);

    QTranslator m_translators[TranslatorCount];
    QTranslator m_qtTranslator;
    std::atomic<double> m_arcStep{20.0}; // read by the cutter thread
    bool m_operatorQuit = false;
};
