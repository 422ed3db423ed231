#pragma once

#include <QJsonObject>
#include <QString>
#include <QUndoStack>

// Back-end of the marking screens (QML "markAction"): opens, creates and saves
// job files and drawings, and keeps the job's data zero. Edits go through the
// editor dispatcher's stack; this object's own undo stack stays unused.
class KMarkAction : public QUndoStack
{
    Q_OBJECT
    Q_PROPERTY(double dataZeroX READ dataZeroX WRITE setDataZeroX NOTIFY dataZeroXChanged)
    Q_PROPERTY(double dataZeroY READ dataZeroY WRITE setDataZeroY NOTIFY dataZeroYChanged)

public:
    explicit KMarkAction(QObject *parent = nullptr);
    static KMarkAction *instance();

    double dataZeroX() const;
    void setDataZeroX(double value);
    double dataZeroY() const;
    void setDataZeroY(double value);

    // The job's "dataZero" and "overallOffset" members. Reading skips a file
    // that does not decode; writing goes only into job files and answers
    // whether the member was written (a file that does not decode stays as it was).
    void loadDataZero(const QString &fileName);
    bool saveDataZero(const QString &fileName);
    void loadOverallOffset(const QString &fileName);
    bool saveOverallOffset(const QString &fileName);
    // Takes "dataZeroX"/"dataZeroY" present in the object and sets the card's
    // relative zero to them.
    void applyDataZero(const QJsonObject &object);
    // The card's relative zero (variables P110, P210) as a "dataZero" object.
    QJsonObject dataZeroFromCard();

    // ".jqc" or ".jqs", in any case.
    static bool isJobFileName(const QString &fileName);
    // The settings key holding the last file opened or saved here.
    static QString historyKey();
    static QString lastHistoryEntry();

public slots:
    bool openFile(QString fileName);
    bool openFile() { return openFile(QString()); }
    bool saveFile(bool saveAs);
    void newFile();
    void saveJsonFile(QString fileNames);
    void autoOptim();
    void loadSetup() {}
    void saveSetup() {}

signals:
    void dataZeroXChanged();
    void dataZeroYChanged();
    void updateList();
    void updateDrills();

private:
    bool openFileSteps(const QString &fileName);
    static void setHistory(const QString &fileName);
    static void clearUseSwitches();

    double m_dataZeroX = 0;
    double m_dataZeroY = 0;
};
