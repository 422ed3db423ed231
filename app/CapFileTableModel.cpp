/*
 * Keeps the list of coil task files and brings them into the single editor document one at a time.
 * loadIntoEditor() is the shared way in: addFile() runs it for each chosen path and measures the
 * drawing for a new row, updateFile() runs it for the current row. Counts, sizes and areas are
 * stored as text, so calculations read them back through number(). updateArea() computes one row's
 * area, and updateAllCutArea() passes the sum of all rows to CapPara.
 */
#include "app/CapFileTableModel.h"

#include "automation/CapPara.h"
#include "automation/KMarkTagBackup.h"
#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CutPreView.h"
#include "jobedit/FilePreView.h"
#include "jobedit/KBlockModelView.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "process/KMarkAction.h"
#include "settings/KUserSetting.h"
#include "vision/CMarkLocatorAction.h"

#include <QDebug>
#include <QSettings>

#include <cmath>

namespace {

QString formatted(const char *format, double a)
{
    return QString::fromStdString(formatC(format, a));
}

bool layersFollowRelation()
{
    return CUserParaConfig::instance()->layerRelation() == 0;
}

void moveAllToLayerOne()
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->selectAll();
    dispatch->setLayerIndex(1);
}

} // namespace

CapFileTableModel::CapFileTableModel(QObject *parent)
    : TextRowListModel({"NoRole", "FileRole", "TotalRole", "ResidueRole", "SizeRole", "AreaRole"}, parent)
{
}

CapFileTableModel *CapFileTableModel::instance()
{
    static CapFileTableModel model;
    return &model;
}

void CapFileTableModel::connectSeams()
{
    KCoilTaskTable::setProvider([]() -> KCoilTaskTable * { return instance(); });
}

void CapFileTableModel::setCurrentIndex(int value)
{
    // An unchanged value emits nothing, so bindings that write the index back cannot loop.
    if (m_currentIndex == value)
        return;
    m_currentIndex = value;
    emit currentIndexChanged();
}

void CapFileTableModel::setAddFileMode(bool value)
{
    if (m_addFileMode == value)
        return;
    m_addFileMode = value;
    emit addFileModeChanged();
}

void CapFileTableModel::setTaskText(int row, int field, const QString &text)
{
    // field counts from 0 in the column order of the constructor; anything outside the six columns
    // is ignored.
    if (field >= 0 && field <= AreaRole - kFirstRole)
        setField(row, text, kFirstRole + field);
}

void CapFileTableModel::append(const QString &No, const QString &file, const QString &total, const QString &residue,
                               const QString &size, const QString &area)
{
    appendRow({No, file, total, residue, size, area});
}

bool CapFileTableModel::loadIntoEditor(const QString &path)
{
    CutPreView::instance()->deletePreView();
    // The mark reset below clears the tags of the drawing in place; a file
    // that does not open must leave that drawing as it was.
    const KMarkTagBackup tags;
    CMarkLocatorAction::instance()->resetData();

    KDocument *document = KDocumentManager::instance()->documentAt(0);
    QString message;
    // A missing document counts as a failed open, so the tags are restored in that case as well.
    const bool opened = document && document->openFile(path, &message);
    qInfo().noquote() << message.trimmed();
    if (!opened) {
        tags.restore();
        return false;
    }

    KActionDispatch *dispatch = KActionDispatch::instance();
    // The task's drawing is the job on screen now: its title, its save and
    // its layer set-up name its own file.
    dispatch->takeReadFile(path);
    CUserParaConfig *config = CUserParaConfig::instance();
    if (config->optimizeVerts())
        dispatch->optPlinesVertsCount(config->pointEqualTol(), config->pointEqualTol());
    LayerParameter::instance()->loadLayerPara(path);
    return true;
}

void CapFileTableModel::repaintPreviews()
{
    KBlockModelView::instance()->update();
    FilePreView::instance()->fitAll();
}

void CapFileTableModel::addFile()
{
    const QStringList paths = KInteraction::openFileNames(tr("打开文件"), QString(),
                                                          QStringLiteral("All Files(*.vkc *.dxf)"));
    // The question about the present drawing is asked once for the whole batch, before the first
    // file is read.
    if (paths.isEmpty() || !KMarkAction::instance()->mayReplaceDrawing())
        return;
    QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).setValue(QStringLiteral("history"), paths);

    KActionDispatch *dispatch = KActionDispatch::instance();
    CDataModelManger *blocks = CDataModelManger::instance();
    bool loaded = false;
    for (const QString &path : paths) {
        // Taken from the rows present, so a file that is skipped uses up no number: with 3 rows, a
        // failed file and the good one after it both get "4".
        const QString number = QString::number(rowCount() + 1);
        // Each way out of this pass has to switch the mode off again, the two continue branches
        // included.
        setAddFileMode(true);
        if (!loadIntoEditor(path)) {
            setAddFileMode(false);
            continue;
        }
        loaded = true;
        // Moving a block job to layer 1 would take its frames off the block
        // layer, and the check below would queue it as a plain drawing.
        if (layersFollowRelation() && !blocks->splitBlockModel())
            moveAllToLayerOne();
        KUserSetting::instance()->recordRecentFile(path);
        blocks->decodeBlockList(true);
        // Asked again now that the blocks are decoded. A block job gets no row, yet it stays in
        // the editor and counts as loaded.
        if (blocks->splitBlockModel()) {
            setAddFileMode(false);
            continue;
        }
        if (layersFollowRelation())
            moveAllToLayerOne();
        dispatch->selectAll();
        if (CapPara::instance()->rotate() && !path.endsWith(QLatin1String(".vkc")))
            CapPara::turnSelection();
        // Measures the selection, so it has to come after selectAll() and any turn, and before
        // reset(). The size in the row is therefore that of the turned drawing.
        const QRectF box = dispatch->getSelectedBox();
        // Width comes first because updateArea() reads it from before the '*'; 120.5 by 80 is
        // stored as "120.500*80.000".
        const QString size = QString::fromStdString(formatC("%.3f*%.3f", box.width(), box.height()));
        repaintPreviews();
        dispatch->reset();
        append(number, path, QStringLiteral("0"), QStringLiteral("0"), size, QStringLiteral("0.000"));
        setCurrentIndex(rowCount() - 1);
        setAddFileMode(false);
    }
    // The last file read is on screen as the coil preparation left it.
    if (loaded)
        dispatch->setDrawingUnmodified();
    updateAllCutArea();
}

void CapFileTableModel::updateFile()
{
    // Without a valid current row the editor keeps what it shows.
    if (!hasRow(m_currentIndex))
        return;
    const QString path = field(m_currentIndex, FileRole);
    if (!KMarkAction::instance()->mayReplaceDrawing() || !loadIntoEditor(path))
        return;
    KActionDispatch *dispatch = KActionDispatch::instance();
    CDataModelManger *blocks = CDataModelManger::instance();
    if (!blocks->splitBlockModel() && layersFollowRelation())
        moveAllToLayerOne();
    blocks->decodeBlockList(true);
    if (CapPara::instance()->rotate() && !path.endsWith(QLatin1String(".vks"))) {
        dispatch->selectAll();
        CapPara::turnSelection();
        dispatch->reset();
    }
    dispatch->setDrawingUnmodified();
    repaintPreviews();
    updateAllCutArea();
}

double CapFileTableModel::number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

void CapFileTableModel::updateArea()
{
    if (!hasRow(m_currentIndex))
        return;
    const QString size = field(m_currentIndex, SizeRole);
    // "120.500*80.000" yields 120.5. Without a '*' the index is -1, left() returns the whole text,
    // and that is read as the width.
    const double width = number(size.left(size.lastIndexOf(QLatin1Char('*'))));
    const double remaining = number(field(m_currentIndex, ResidueRole));
    const CapPara *para = CapPara::instance();
    // For 10 remaining, width 120.5, margins 5 and 4.5 and coil width 1000 this is 10 * 130 * 1000
    // / 1000000 = 1.3, stored as "1.300". Only this row changes; the total follows with
    // updateAllCutArea().
    const double area = remaining * (width + para->backMargin() + para->frontMargin()) * para->coilWidth() / 1000000.0;
    setField(m_currentIndex, formatted("%.3f", std::isfinite(area) ? area : 0.0), AreaRole);
}

void CapFileTableModel::updateAllCutArea()
{
    if (rowCount() == 0)
        return;
    double sum = 0.0;
    for (int r = 0; r < rowCount(); ++r)
        sum += number(field(r, AreaRole));
    // Rounding through the text removes floating-point residue, so 0.1 + 0.2 compares as 0.3 and
    // does not pass for a new area.
    const double rounded = number(formatted("%.3f", sum));
    CapPara *para = CapPara::instance();
    if (rounded != para->coilArea())
        para->setCoilArea(rounded);
}

bool CapFileTableModel::confirmed(const QString &question)
{
    // 0 is the position of the Yes button in the list, so that button has to stay first.
    return KInteraction::askWithButtons(QMessageBox::Warning, QString(), question,
                                        {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}})
        == 0;
}

void CapFileTableModel::deleteFile()
{
    if (rowCount() == 0 || !confirmed(QObject::tr("是否删除加工完成的文件？")))
        return;
    // r advances only when the row stays, because after a removal the next row has moved into
    // place r and must be tested too.
    for (int r = 0; r < rowCount();) {
        // The comparison is on the text: exactly "0" counts as finished, while "0.0" or an empty
        // field keeps the row.
        if (field(r, ResidueRole) == QLatin1String("0"))
            removeRowAt(r);
        else
            ++r;
    }
    renumber();
    // The current index is not adjusted, so this loads whichever file now stands at that place, or
    // nothing when the index lies past the end.
    updateFile();
    updateAllCutArea();
    if (rowCount() == 0)
        emptyEditor();
}

void CapFileTableModel::erasure(int idx)
{
    if (rowCount() == 0 || !confirmed(QObject::tr("点是则删除，点否取消操作")))
        return;
    removeRowAt(idx);
    renumber();
    updateFile();
    updateAllCutArea();
    if (rowCount() == 0)
        emptyEditor();
}

void CapFileTableModel::reset()
{
    if (rowCount() == 0)
        return;
    if (confirmed(QObject::tr("点'是'则重置，点'否'取消操作"))) {
        clear();
        emptyEditor();
    }
    updateAllCutArea();
}

void CapFileTableModel::moveUp(int idx)
{
    if (!hasRow(idx) || idx == 0)
        return;
    moveRowAt(idx, idx - 1);
    renumber();
}

void CapFileTableModel::moveDown(int idx)
{
    if (!hasRow(idx) || idx == rowCount() - 1)
        return;
    // The target is the row to insert in front of, counted before the move. Row 1 goes in front of
    // row 3 and ends up as row 2; idx + 1 would leave it where it is.
    moveRowAt(idx, idx + 2);
    renumber();
}

void CapFileTableModel::top(int idx)
{
    if (!hasRow(idx) || idx == 0)
        return;
    moveRowAt(idx, 0);
    renumber();
}

// These setters store the text alone; a new size or residue reaches the area column only through
// updateArea().
void CapFileTableModel::setTotal(int idx, const QVariant &value) { setField(idx, value, TotalRole); }
void CapFileTableModel::setResidue(int idx, const QVariant &value) { setField(idx, value, ResidueRole); }
void CapFileTableModel::setSize(int idx, const QVariant &value) { setField(idx, value, SizeRole); }
void CapFileTableModel::setArea(int idx, const QVariant &value) { setField(idx, value, AreaRole); }

// Here columnIndex selects the table row and rowIndex the field, counted from 0: getData(2, 1) is
// the file of the third row.
QString CapFileTableModel::getData(int columnIndex, int rowIndex) const
{
    if (rowIndex < 0 || rowIndex > AreaRole - kFirstRole)
        return QString();
    return field(columnIndex, kFirstRole + rowIndex);
}

void CapFileTableModel::renumber()
{
    for (int r = 0; r < rowCount(); ++r)
        setField(r, QString::number(r + 1), NoRole);
}

void CapFileTableModel::emptyEditor()
{
    // The rows are already gone at this point; if the drawing may not be replaced, it stays in the
    // editor with its file name.
    if (!KMarkAction::instance()->mayReplaceDrawing())
        return;
    KDocumentManager::instance()->clearEntities();
    // No file is on screen any more: a save asks for a name.
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->takeReadFile(QString());
    // Comes after the entities are cleared, so that the emptied drawing does not count as an
    // unsaved change.
    dispatch->setDrawingUnmodified();
    CutPreView::instance()->deletePreView();
    CMarkLocatorAction::instance()->resetData();
    KBlockModelView::instance()->update();
    FilePreView::instance()->onUpdate();
}
