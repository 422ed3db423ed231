#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// Names of the card's 16 inputs and 16 outputs by port, for the IO status
// dialog (QML "statusIO"): a port is named after the function that the
// hardware configuration assigns to it, and is empty when none uses it.
class CStatusIO : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList inputIOName READ inputIOName WRITE setInputIOName NOTIFY inputIONameChanged)
    Q_PROPERTY(QStringList outputIOName READ outputIOName WRITE setOutputIOName NOTIFY outputIONameChanged)

public:
    static constexpr int PortCount = 16;

    explicit CStatusIO(QObject *parent = nullptr);
    static CStatusIO *instance();

    QStringList inputIOName() const;
    void setInputIOName(const QStringList &names);
    QStringList outputIOName() const;
    void setOutputIOName(const QStringList &names);

    // Rebuilds the input ("gpioInput") or output ("gpioOutput") names from the
    // parsed document of store table 0: all emptied, then port p of function j
    // gets function j's name. Ports outside 0..15 and functions without a name
    // are skipped; no signal (updateIO announces).
    void loadIONames(const QJsonObject &document, const QString &key);

public slots:
    // Reloads the hardware configuration from the store and announces both lists.
    void updateIO();

signals:
    void inputIONameChanged();
    void outputIONameChanged();

private:
    mutable QMutex m_inputIONameMutex;
    QStringList m_inputIOName;
    mutable QMutex m_outputIONameMutex;
    QStringList m_outputIOName;

public:
    // Takes the port names of every hardware table the parameter store reads.
    // Idempotent.
    static void connectSeams();
};
