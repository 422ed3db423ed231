/*
 * Holds values for the window's look, checks passwords and number input, and decides whether the
 * program may close. Setters store a value and signal only when it changed. The service password
 * is kept in the program settings as a salted hash; a plain value found there or in the defaults
 * file is compared once and then replaced by its hash. Refusals are reported through one warning
 * box with a single button.
 */
#include "app/uiStyle.h"

#include "common/KInteraction.h"
#include "common/ProgramFolder.h"
#include "layers/CArrayProcess.h"
#include "process/CProcessAction.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>

#include <cmath>

namespace {

// Both the first part of a stored hash and the mark by which passwordChecked() recognises one:
// with another text here, hashes already stored would be taken for plain passwords.
const char hashScheme[] = "pbkdf2-sha256";
// Used for new hashes only; a check takes the count from the stored text, so a change here leaves
// older hashes valid.
constexpr int hashIterations = 60000;
// Must stay a multiple of 4, as the salt is filled in 32-bit words.
constexpr int saltBytes = 16;
// Stored keys of another length are rejected, so a change here invalidates hashes already saved.
constexpr int keyBytes = 32;

// Compares without leaving early, so the time tells nothing of where they differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Starting from the lengths keeps a mere prefix from matching: 3 against 4 bytes gives 7, and
    // the loop only adds bits.
    int diff = a.size() ^ b.size();
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i)
        diff |= a.at(i) ^ b.at(i);
    return diff == 0;
}

QSettings programSettings()
{
    // QSettings cannot be copied, so it is returned as a temporary built in place; a named local
    // would not compile.
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
}

} // namespace

uiStyle::uiStyle(QObject *parent)
    : QObject(parent)
{
    const QString icon = programFolder() + QStringLiteral("/app.ico");
    m_hasIconPath = QFileInfo::exists(icon);
    m_appIconPath = m_hasIconPath ? icon : QStringLiteral("./pic/app.ico");
}

QString uiStyle::windowColor() const
{
    QMutexLocker lock(&m_windowColorMutex);
    return m_windowColor;
}

void uiStyle::setWindowColor(const QString &color)
{
    {
        QMutexLocker lock(&m_windowColorMutex);
        if (m_windowColor == color)
            return;
        m_windowColor = color;
    }
    // Signalled after the lock is released, so a slot can read the color without meeting the lock
    // held above.
    emit windowColorChanged();
}

QString uiStyle::appIconPath() const
{
    QMutexLocker lock(&m_appIconPathMutex);
    return m_appIconPath;
}

void uiStyle::setAppIconPath(const QString &path)
{
    {
        QMutexLocker lock(&m_appIconPathMutex);
        if (m_appIconPath == path)
            return;
        m_appIconPath = path;
    }
    emit appIconPathChanged();
}

void uiStyle::setHasIconPath(bool has)
{
    if (m_hasIconPath == has)
        return;
    m_hasIconPath = has;
    emit hasIconPathChanged();
}

void uiStyle::setOemID(int id)
{
    if (m_oemID == id)
        return;
    m_oemID = id;
    emit oemIDChanged();
}

QString uiStyle::passwordKey()
{
    return QStringLiteral("security/servicePassword");
}

QString uiStyle::defaultsFile()
{
    return programFolder() + QStringLiteral("/defaults.ini");
}

QString uiStyle::hashPassword(const QString &password)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), saltBytes / 4);
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              hashIterations, keyBytes);
    // Base64 has no $, so splitting there gives back exactly four parts: scheme, count, 24
    // characters of salt and 44 of key.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(hashScheme))
        .arg(hashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool uiStyle::matchesHash(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(hashScheme))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // A damaged count must neither hang the check nor pass it.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
    if (salt.isEmpty() || key.size() != keyBytes)
        return false;
    return sameBytes(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                         iterations, keyBytes),
                     key);
}

bool uiStyle::passwordChecked(const QString &inputPassword)
{
    QSettings settings = programSettings();
    QString stored = settings.value(passwordKey()).toString();
    const bool hashed = stored.startsWith(QLatin1String(hashScheme) + QLatin1Char('$'));
    bool right = false;
    if (hashed) {
        right = matchesHash(inputPassword, stored);
    } else {
        // A plain value, or none yet: the defaults file's; kept only hashed.
        if (stored.isEmpty())
            stored = QSettings(defaultsFile(), QSettings::IniFormat).value(QStringLiteral("passwords/service")).toString();
        if (!stored.isEmpty()) {
            right = sameBytes(inputPassword.toUtf8(), stored.toUtf8());
            // Done even when the input was wrong: what is hashed is the stored value, and later
            // checks no longer need the defaults file.
            settings.setValue(passwordKey(), hashPassword(stored));
            settings.sync();
        }
    }
    // Also reached when no password is stored anywhere; every input is then refused.
    if (!right)
        warnWrongPassword();
    return right;
}

bool uiStyle::passwordChecked(const QString &inputPassword, const QString &password)
{
    if (sameBytes(inputPassword.toUtf8(), password.toUtf8()))
        return true;
    warnWrongPassword();
    return false;
}

bool uiStyle::inputChecked(double input, double inputMin, double inputMax, const QString &strWarning)
{
    // An emptied field arrives as NaN, which no comparison below catches.
    if (std::isnan(input)) {
        warn(strWarning.isEmpty() ? tr("输入值无效！请重新输入！") : strWarning);
        return false;
    }
    bool result = true;
    QString text = strWarning;
    // The margin absorbs rounding: with a minimum of 0, -0.0000005 passes and -0.00001 is refused.
    if (inputMin - input > 1e-6) {
        if (text.isEmpty())
            text = tr("输入值超过最小允许范围！请重新输入！");
        warn(text);
        result = false;
    }
    if (input - inputMax > 1e-6) {
        if (text.isEmpty())
            text = tr("输入值超过最大允许范围！请重新输入！");
        warn(text);
        result = false;
    }
    return result;
}

bool uiStyle::inputChecked(double input, double inputMin, double inputMax)
{
    return inputChecked(input, inputMin, inputMax, QString());
}

bool uiStyle::isClosedSoftware()
{
    CProcessAction *process = CProcessAction::instance();
    // The array process is asked only in array mode, and only when the first test fails.
    const bool idle = process->startBtn() || (process->arrayProcessMode() && CArrayProcess::instance()->startBtn());
    if (!idle) {
        warn(tr("正在加工，不能退出！"));
        return false;
    }
    // The answer is a place in the button list, not a button code: 0 is the first entry, so yes
    // must stay ahead of no.
    return KInteraction::askWithButtons(QMessageBox::Warning, QString(), tr("软件是否要退出？"),
                                        {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}})
        == 0;
}

void uiStyle::warnWrongPassword()
{
    warn(tr("密码输入错误！请重新输入。"));
}

void uiStyle::warn(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text, {{QMessageBox::Ok, tr("确定")}});
}
