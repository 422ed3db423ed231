/*
 * Keeps the card's logging variables I5..I8 and the user configuration's debug-log mode in step,
 * and exports the card's log files. At start-up init connects to the setting, then reads the card
 * and stores the mode found there. Later the direction turns: a changed setting is sent to the
 * card, but only while update is set. setDebugLogSetting has to run before init, or nothing is
 * followed. Commands go through the motion manager's card, while the export calls the bound
 * library directly.
 */
#include "motion/MccLog.h"

#include "common/KInteraction.h"
#include "common/ProgramFolder.h"
#include "machineparams/CUserParaManager.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The index is shared with the columns of modeValues and with on[] in mccLogInit, so the order
// must match in all three.
const char *const variableNames[4] = {"I5", "I6", "I7", "I8"};

// The values of I5..I8 for each mode; anything but 0 and 1 is "no log".
const char *const modeValues[3][4] = {
    {"5000", "150000", "1", "1"},
    {"0", "0", "1", "0"},
    {"0", "0", "0", "0"},
};

// Folds every other number into 2, so the result is a valid row of modeValues: -1 or 7 gives 2.
int knownMode(int mode)
{
    return mode == 0 || mode == 1 ? mode : 2;
}

// The card's log slot: the export always reads the first card.
constexpr int uploadSlot = 1;

// A local static is built on first use, so the hooks can be plugged in whatever the order of
// static initialisation.
MccLog::DebugLogSetting &debugLogSetting()
{
    static MccLog::DebugLogSetting setting;
    return setting;
}

int settingMode()
{
    // Calling an empty std::function throws, hence the test.
    const MccLog::DebugLogSetting &setting = debugLogSetting();
    return setting.mode ? setting.mode() : 2;
}

} // namespace

// The texts are only marked for translation here; tr() looks them up when the box is shown.
const MccLog::LogFile MccLog::logFiles[4] = {
    {"lastcnc.txt", 5, QT_TRANSLATE_NOOP("MccLog", "获取lastcnc失败,请检查上传路径是否正确！")},
    {"dbglog.txt", 6, QT_TRANSLATE_NOOP("MccLog", "获取dbgLog失败,请检查上传路径是否正确！")},
    {"lastcmd.txt", 7, QT_TRANSLATE_NOOP("MccLog", "获取lastcmd失败,请检查上传路径是否正确！")},
    {"upload.cfg", 1, QT_TRANSLATE_NOOP("MccLog", "获取upload失败")},
};

MccLog::MccLog(QObject *parent)
    : QObject(parent)
{
}

MccLog *MccLog::instance()
{
    static MccLog log;
    return &log;
}

void MccLog::setDebugLogSetting(const DebugLogSetting &setting)
{
    debugLogSetting() = setting;
}

void MccLog::init()
{
    MccLog *log = instance();
    // Taken before following starts, so a first save that leaves the mode alone sends nothing.
    log->m_seenMode = settingMode();
    if (debugLogSetting().follow)
        debugLogSetting().follow(log);
    log->mccLogInit();
}

QString MccLog::logInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_logInfo;
}

void MccLog::setLogInfo(const QString &value)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_logInfo == value)
            return;
        m_logInfo = value;
    }
    // Emitted after the lock is released: a directly connected slot that reads logInfo would
    // otherwise deadlock on the mutex.
    emit logInfoChanged();
}

void MccLog::setUpdate(bool value)
{
    // exchange sets and returns the old value in one step, so the signal comes only on a real
    // change.
    if (m_update.exchange(value) == value)
        return;
    emit updateChanged();
}

bool MccLog::send(const QString &command)
{
    return CMotionControlManager::instance()->card()->SendCommand(command);
}

void MccLog::sendMode(int mode)
{
    // Mode 1 sends I5=0, I6=0, I7=1, I8=0 and then save.
    const int m = knownMode(mode);
    for (int i = 0; i < 4; ++i)
        send(QLatin1String(variableNames[i]) + QLatin1Char('=') + QLatin1String(modeValues[m][i]));
    send(QStringLiteral("save"));
}

void MccLog::onUseDebugLog()
{
    const int mode = settingMode();
    if (mode == m_seenMode)
        return; // a save that left the mode as it was
    // Noted even when nothing is sent, so a change made while update was clear is not sent by a
    // later save that leaves the mode alone.
    m_seenMode = mode;
    // Mode changes from elsewhere (loading the group) leave the card alone.
    if (!update())
        return;
    sendMode(mode);
    setUpdate(false);
}

void MccLog::mccLogInit()
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    bool on[4];
    QString info;
    for (int i = 0; i < 4; ++i) {
        QString reply;
        // A card that does not answer says nothing about its mode: keep the stored one.
        if (!card->GetResponseText(QLatin1String(variableNames[i]), reply))
            return;
        reply = reply.trimmed();
        if (reply.isEmpty() || reply.startsWith(QLatin1String("[ERR")))
            return;
        // Tested before remove() below alters reply in place. Only the exact text "0.0000" counts
        // as off; "5000.0000" is on and is shown as 5000.
        on[i] = reply != QLatin1String("0.0000");
        info += QLatin1String(variableNames[i]) + QLatin1Char('=') + reply.remove(QStringLiteral(".0000"))
            + QLatin1Char('\n');
    }

    int mode;
    // Only on or off matters, not the size: I5=200 matches mode 0 just as 5000 does, provided the
    // other three are on.
    if (on[0] && on[1] && on[2] && on[3]) {
        mode = 0;
    } else if (!on[0] && !on[1] && on[2] && !on[3]) {
        mode = 1;
    } else {
        // A mix no mode stands for: switch the card's logging off.
        mode = 2;
        // Four zeros also land here and are sent again. The text below states the values sent;
        // they are not read back.
        sendMode(2);
        info = QStringLiteral("I5=0\nI6=0\nI7=0\nI8=0\n");
    }
    setLogInfo(info);

    // Set before store, which takes no argument and saves what the configuration holds.
    CUserParaManager::instance()->setUseDebugLog(mode);
    if (debugLogSetting().store)
        debugLogSetting().store();
}

void MccLog::mccReset()
{
    if (KInteraction::warning(QString(), tr("点击'是'软重启控制板卡,点击'否'则退出"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    send(QStringLiteral("Reset"));
}

void MccLog::clearLog()
{
    if (KInteraction::question(QString(), tr("点击'是'清除调试日志,点击'否'则退出"),
                               QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    send(QStringLiteral("dbg clear"));
    send(QStringLiteral("save"));
    send(QStringLiteral("Reset"));
}

void MccLog::exportLog()
{
    // Serves as a probe: when the command fails, the export ends before the operator is asked for
    // a folder.
    if (!send(QStringLiteral("ver")))
        return;
    send(QStringLiteral("save"));

    const QString folder = KInteraction::existingDirectory(tr("请选择存放日志文件夹"), programFolder());
    // A cancel ends the export: the files would otherwise land in the root folder.
    if (folder.isEmpty())
        return;

    QStringList paths;
    for (const LogFile &file : logFiles) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(file.name);
        paths << path;
        // Kept in a variable because constData points into it during the upload.
        const QByteArray local = QFile::encodeName(path);
        // With no bound library the pointer is null; -1 then takes the same path as a failed
        // upload, one box per file.
        const int result = MccBinding::mcc_file_upload
            ? MccBinding::mcc_file_upload(uploadSlot, local.constData(), file.mask, nullptr, nullptr)
            : -1;
        if (result != 0)
            KInteraction::warning(QString(), tr(file.failure), QMessageBox::Ok);
    }

    // The archiver runs on its own; its outcome is not awaited.
    const QString program = archiverProgram();
    // Without an archiver the uploaded files simply stay unpacked in the folder.
    if (program.isEmpty())
        return;
    // Arguments go as a list without a shell, so a folder name with spaces needs no quoting.
    QProcess::startDetached(program, archiverArguments(folder, paths, QDateTime::currentDateTime()), folder);
}

QString MccLog::archiverProgram()
{
    const QString beside = programFolder() + QStringLiteral("/7za");
    const QFileInfo info(beside);
    // A file that is present but not executable is passed over in favour of the one on PATH.
    if (info.isFile() && info.isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("7za"));
}

QStringList MccLog::archiverArguments(const QString &folder, const QStringList &paths, const QDateTime &when)
{
    // hh counts 24 hours here, so 14:07:09 ends the name in 140709.zip; two exports within one
    // second get the same name.
    const QString name = when.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".zip");
    return QStringList{QStringLiteral("a"), folder + QLatin1Char('/') + name} + paths;
}
