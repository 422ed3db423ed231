#include "machineparams/Preferences.h"

#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/JQFile.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

Preferences::Preferences(QObject *parent)
    : QObject(parent)
{
}

Preferences *Preferences::instance()
{
    static Preferences preferences;
    return &preferences;
}

bool Preferences::writeTable(int index, const QJsonObject &object)
{
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (JQFile::instance()->writeJson(text, index))
        return true;
    qWarning().noquote() << tr("参数保存失败：") + JQFile::tableName(index);
    return false;
}

QJsonObject Preferences::readTable(int index)
{
    QString text;
    JQFile::instance()->readJson(text, index);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool Preferences::saveGlobalParameters()
{
    CGlobalParameter *global = CGlobalParameter::instance();
    QJsonObject object;
    object.insert(QStringLiteral("globalParameter"), global->toJson());
    if (!writeTable(5, object))
        return false;
    if (global->isSave()) {
        qInfo().noquote() << tr("全局参数保存成功");
        global->setIsSave(false);
    }
    return true;
}

void Preferences::loadGlobalParameters()
{
    const QJsonObject object = readTable(5);
    if (object.contains(QStringLiteral("globalParameter")))
        CGlobalParaManager::instance()->fromJson(object.value(QStringLiteral("globalParameter")).toObject());
}
