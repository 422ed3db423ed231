/*
 * Shows the split warnings and converts numbers to and from their C-locale text, so that computed
 * values can match the boundary lists.
 */
#include "jobedit/KSplitMessage.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"

#include <QCoreApplication>

void KSplitMessage::warn(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text,
                                 {{QMessageBox::Ok, QCoreApplication::translate("KSplitMessage", "确定")}});
}

QString KSplitMessage::filled(const QString &format, double a, double b)
{
    return QString::fromStdString(formatC(format.toUtf8().constData(), a, b));
}

QString KSplitMessage::boundaryText(double value)
{
    return QString::fromStdString(formatC("%.3f", value));
}

double KSplitMessage::rounded(double value)
{
    // Going through the text gives exactly the number a boundary list would yield: 1.23456 becomes
    // "1.235" and then 1.235.
    return parseDoubleC(formatC("%.3f", value).c_str());
}
