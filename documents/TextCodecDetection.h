#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The first of UTF-8, GB2312, GBK, GB18030 and UTF-16 in which the whole file
// is valid; null when the file cannot be read or none fits.
QTextCodec *detectTextCodec(const QString &path);

// The name of the candidate chosen for the bytes ("UTF-8" ... "UTF-16"), or
// an empty name when none fits.
QByteArray detectTextCodecName(const QByteArray &bytes);
