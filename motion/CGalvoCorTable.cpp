/*
 * Holds a grid of theoretical and actual galvo points and carries it between text file, memory and
 * card. initGrid lays out an ideal grid, load overwrites it with the file's points, save writes it
 * out, interpolate maps a nominal position to an actual one, and cardText turns the deviations
 * into integers for the card. loadCorTableToCard chains the steps for one head through a temporary
 * file. It works on the shared instance, which afterwards holds that head's table, and filePath
 * follows the last path tried by load or save.
 */
#include "motion/CGalvoCorTable.h"

#include "common/CLocaleFormat.h"
#include "common/KDailyLog.h"
#include "common/ProgramFolder.h"
#include "common/SaturatedInt.h"
#include "common/TMessageBox.h"
#include "machineparams/GalvoSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QList>
#include <cmath>

namespace {

// A field as a number; one that is no finite number reads 0.
double number(const QByteArray &field)
{
    bool ok = false;
    const double v = field.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// The shortest "%.*g" text that reads back as the same double: 100 stays
// "100" and 655.35 is not cut to "655".
std::string shortest(double v)
{
    // Seventeen digits always read back exactly, so this is the fallback. 0.1 starts as
    // "0.10000000000000001" and is replaced by "0.1" at precision 1; 100 starts as "100", and the
    // longer "1e+02" is rejected.
    std::string best = formatC("%.17g", v);
    for (int precision = 1; precision < 17; ++precision) {
        const std::string text = formatC("%.*g", precision, v);
        if (text.size() < best.size() && parseDoubleC(text.c_str()) == v)
            best = text;
    }
    return best;
}

// One line of a table file without its line end.
QByteArray readLine(QFile &file)
{
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

void logWarning(const QString &text)
{
    KDailyLog::writeWarning(text);
    qWarning().noquote() << text;
}

void reportLoadFailure()
{
    const QString loadFailure = QCoreApplication::translate("CGalvoCorTable", "振镜校正文件加载失败！");
    KDailyLog::writeWarning(loadFailure);
    TMessageBox::warning(QString(), loadFailure);
    qWarning().noquote() << loadFailure;
}

} // namespace

CGalvoCorTable::CGalvoCorTable() : filePath(programFolder())
{
}

CGalvoCorTable *CGalvoCorTable::instance()
{
    static CGalvoCorTable table;
    return &table;
}

void CGalvoCorTable::clear()
{
    fieldSize = 0.0;
    calibFactor = 0.0;
    rows = 0;
    cols = 0;
    points.clear();
}

void CGalvoCorTable::initGrid(double fieldSize, double calibFactor, int rows, int cols)
{
    this->fieldSize = fieldSize;
    this->calibFactor = calibFactor;
    this->rows = rows;
    this->cols = cols;
    points.clear();
    if (rows < 1 || cols < 1)
        return;
    // One column has no spacing: its points lie on the left edge.
    const double step = cols > 1 ? fieldSize / (cols - 1) : 0.0;
    const double half = fieldSize / 2;
    points.reserve(rows * cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            GalvoCorPoint p;
            // Numbers run from 1, row by row from the top left. With a field of 100 and 3 by 3
            // points, step and half are both 50: point 1 lies at (-50, 50), point 5 at (0, 0),
            // point 9 at (50, -50). The column step also spaces the rows.
            p.index = r * cols + c + 1;
            p.theoryX = p.actualX = c * step - half;
            p.theoryY = p.actualY = (rows - 1 - r) * step - half;
            points.append(p);
        }
    }
}

// Only a bare name is placed in the program folder: "StdCor.txt" gets the folder in front, while
// "tables\a.txt" just becomes "tables/a.txt".
QString CGalvoCorTable::resolvePath(const QString &path)
{
    QString resolved = path;
    resolved.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\')))
        resolved = programFolder() + QLatin1Char('/') + resolved;
    return resolved;
}

bool CGalvoCorTable::load(const QString &path)
{
    filePath = resolvePath(path);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning(filePath + QCoreApplication::translate("CGalvoCorTable", "文件加载失败！") + file.errorString());
        return false;
    }
    // Cleared only once the file is open: a file that cannot be opened leaves the previous table
    // in place, a refused header leaves an empty one.
    clear();

    const QList<QByteArray> header = readLine(file).split(',');
    if (header.size() < 4)
        return false;
    const double size = number(header[0]);
    const double factor = number(header[1]);
    // Counts stay doubles until their range is checked, because converting a double too large for
    // int is undefined. A count of "3.7" reads as 3.
    const double rowCount = std::trunc(number(header[2]));
    const double colCount = std::trunc(number(header[3]));
    // A damaged header is refused: repairing it would overwrite a measured
    // table with an identity grid. Counts are bounded so that no header can
    // exhaust memory.
    if (!(std::fabs(size) >= 0.001) || !(std::fabs(factor) >= 0.001) || rowCount < 1 || rowCount > maxCount
        || colCount < 1 || colCount > maxCount)
        return false;
    // The ideal grid comes first so that a point the file does not list keeps actual equal to
    // theory, that is, no correction.
    initGrid(size, factor, int(rowCount), int(colCount));

    while (!file.atEnd()) {
        const QList<QByteArray> fields = readLine(file).split(',');
        // A line with too few fields, an empty one included, fails the load, and points already
        // read stay in the table.
        if (fields.size() < 5)
            return false;
        bool ok = false;
        const int n = fields[0].trimmed().toInt(&ok);
        // Lines with an unknown point number are skipped; if a number occurs twice, the later line
        // wins.
        if (!ok || n < 1 || n > points.size())
            continue;
        GalvoCorPoint &p = points[n - 1];
        p.theoryX = number(fields[1]);
        p.theoryY = number(fields[2]);
        p.actualX = number(fields[3]);
        p.actualY = number(fields[4]);
    }
    return true;
}

bool CGalvoCorTable::save(const QString &path)
{
    filePath = resolvePath(path);
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logWarning(filePath + QCoreApplication::translate("CGalvoCorTable", "文件写入失败！") + file.errorString());
        return false;
    }
    std::string text = shortest(fieldSize) + ',' + shortest(calibFactor) + formatC(",%d,%d\n", rows, cols);
    for (const GalvoCorPoint &p : qAsConst(points))
        text += formatC("%d,%.3f,%.3f,%.3f,%.3f\n", p.index, p.theoryX, p.theoryY, p.actualX, p.actualY);
    // The flush brings out errors that appear only when buffered data reaches the file, so they
    // count as a failed save.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        logWarning(filePath + QCoreApplication::translate("CGalvoCorTable", "文件写入失败！") + file.errorString());
        return false;
    }
    return true;
}

bool CGalvoCorTable::interpolate(double x, double y, double *outX, double *outY) const
{
    if (rows < 2 || cols < 2 || points.size() != rows * cols || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const GalvoCorPoint &first = points.first();
    const GalvoCorPoint &last = points.last();
    const double rowStep = (first.theoryY - last.theoryY) / (rows - 1);
    const double colStep = (last.theoryX - first.theoryX) / (cols - 1);
    // A grid whose corners coincide has no cells.
    if (!std::isfinite(rowStep) || !std::isfinite(colStep) || rowStep == 0 || colStep == 0)
        return false;

    // Fractional row, counted from the top, and column, clamped so that a position outside the
    // grid takes the value at its edge. On the 3 by 3 grid of field 100, (25, 25) gives fy = 2 -
    // 75/50 = 0.5 and fx = 75/50 = 1.5, so the result is the mean of points 2, 3, 5 and 6.
    const double fy = qBound(0.0, (rows - 1) - (y - last.theoryY) / rowStep, double(rows - 1));
    const double fx = qBound(0.0, (x - first.theoryX) / colStep, double(cols - 1));
    const int r = int(fy);
    const int c = int(fx);
    const double ax = fx - c;
    const double ay = fy - r;
    // On the last column or row the neighbour is the point itself; its weight is 0 there, and the
    // index stays inside the grid.
    const int c1 = c + 1 < cols ? c + 1 : c;
    const int r1 = r + 1 < rows ? r + 1 : r;
    const GalvoCorPoint &a = points[r * cols + c];
    const GalvoCorPoint &b = points[r * cols + c1];
    const GalvoCorPoint &cc = points[r1 * cols + c];
    const GalvoCorPoint &d = points[r1 * cols + c1];
    if (outX)
        *outX = (1 - ay) * ((1 - ax) * a.actualX + ax * b.actualX) + ay * ((1 - ax) * cc.actualX + ax * d.actualX);
    if (outY)
        *outY = (1 - ay) * ((1 - ax) * a.actualY + ax * b.actualY) + ay * ((1 - ax) * cc.actualY + ax * d.actualY);
    return true;
}

// Replaces the shared instance's table with the ideal grid, so a table loaded earlier has to be
// loaded again.
bool CGalvoCorTable::initStdCorFile(double fieldSize, double calibFactor)
{
    CGalvoCorTable *table = instance();
    table->initGrid(fieldSize, calibFactor, 3, 3);
    return table->save(QStringLiteral("StdCor.txt"));
}

QByteArray CGalvoCorTable::cardText(int head) const
{
    // Field 100 and factor 600 give start -30000 and extent 60000; trunc cuts fractions towards
    // zero.
    const int start = saturatedInt(std::trunc(-(fieldSize * 0.5) * calibFactor));
    const int extent = saturatedInt(std::trunc(calibFactor * fieldSize));
    std::string text = formatC("T:D2,%d,%d,%d,%d,%d,%d,%d\r\n", head, rows, cols, start, start, extent, extent);
    for (const bool yBlock : {false, true}) {
        text += yBlock ? "[Y]\r\n" : "[X]\r\n";
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const int i = r * cols + c;
                double error = 0.0;
                if (i < points.size()) {
                    const GalvoCorPoint &p = points[i];
                    // The sign is theory minus actual: a point meant for 50 that lies at 50.2
                    // gives -0.2, which factor 600 turns into -120.
                    error = yBlock ? p.theoryY - p.actualY : p.theoryX - p.actualX;
                }
                if (c)
                    text += ',';
                text += formatC("%d", saturatedInt(std::round(error * calibFactor)));
            }
            text += "\r\n";
        }
    }
    return QByteArray(text.data(), int(text.size()));
}

bool CGalvoCorTable::loadCorTableToCard(int head)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // Any head other than 1 takes the second file.
    const QString path = head == 1 ? galvo->ownFile() : galvo->ownFile2();
    CGalvoCorTable *table = instance();
    if (!table->load(path)) {
        reportLoadFailure();
        return false;
    }

    const QString cardFile = programFolder() + QStringLiteral("/CorTable.txt");
    bool ok = false;
    {
        // The block closes the file before the card is asked to download it.
        QFile file(cardFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QByteArray text = table->cardText(head);
            ok = file.write(text) == text.size() && file.flush();
        }
    }
    if (ok) {
        HIMCCBase *card = CMotionControlManager::instance()->card();
        ok = card && card->FileDownload(cardFile);
    }
    // Removed whether or not the download worked, so FileDownload must be done with the file when
    // it returns.
    QFile::remove(cardFile);
    if (!ok)
        reportLoadFailure();
    return ok;
}
