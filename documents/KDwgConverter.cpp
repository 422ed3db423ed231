#include "documents/KDwgConverter.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

constexpr int DefaultTimeoutMs = 120000;
constexpr int LastVersion = 18;    // AC1032
constexpr int LastError = 14;      // BAD_CODE_PARSED
constexpr int UnknownError = 1;    // BAD_UNKNOWN

} // namespace

QString KDwgConverter::nodeProgram()
{
    const QString node = qEnvironmentVariable("VARNOK_NODE");
    return node.isEmpty() ? QStringLiteral("node") : node;
}

QString KDwgConverter::scriptPath()
{
    const QString script = qEnvironmentVariable("VARNOK_DWG2DXF");
    return script.isEmpty() ? QStringLiteral(VARNOK_DWG2DXF_SCRIPT) : script;
}

int KDwgConverter::timeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VARNOK_DWG2DXF_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : DefaultTimeoutMs;
}

KDwgConverter::Result KDwgConverter::convert(const QString &dwgPath, const QString &dxfPath)
{
    Result result;
    result.error = UnknownError;
    const QString script = scriptPath();
    if (!QFileInfo(script).isFile()) {
        result.message = QStringLiteral("DWG converter script %1 not found: run tools/install-deps").arg(script);
        qWarning().noquote() << result.message;
        return result;
    }

    QProcess process;
    process.setProgram(nodeProgram());
    process.setArguments({script, dwgPath, dxfPath});
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        result.message = QStringLiteral("DWG converter: cannot run %1 (%2): install nodejs")
                             .arg(nodeProgram(), process.errorString());
        qWarning().noquote() << result.message;
        return result;
    }
    if (!process.waitForFinished(timeoutMs())) {
        process.kill();
        process.waitForFinished(-1);
        result.message = QStringLiteral("DWG converter: no result within %1 ms").arg(timeoutMs());
        qWarning().noquote() << result.message;
        return result;
    }

    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression report(QStringLiteral("^version (\\d+) error (\\d+)$"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = report.match(out);
    if (m.hasMatch()) {
        result.version = qBound(0, m.captured(1).toInt(), LastVersion);
        result.error = qBound(0, m.captured(2).toInt(), LastError);
    }
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && m.hasMatch()
        && QFileInfo(dxfPath).isFile();
    if (!result.ok) {
        const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        result.message = QStringLiteral("DWG converter failed (exit %1)%2%3")
                             .arg(process.exitCode())
                             .arg(err.isEmpty() ? QString() : QStringLiteral(": "), err.left(500));
        qWarning().noquote() << result.message;
    }
    return result;
}
