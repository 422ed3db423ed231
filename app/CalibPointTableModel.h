#pragma once

#include "app/TextRowListModel.h"

// Point table of a calibration dialog: number, theoretical and measured
// position, offset, and the colour of the row's text ("black" until the
// producer recolours it).
class CalibPointTableModel : public TextRowListModel
{
    Q_OBJECT

public:
    Q_INVOKABLE void append(const QString &No, const QString &theory, const QString &actual, const QString &offset);

protected:
    CalibPointTableModel(int placeholderRows, QObject *parent);

protected slots:
    void onAppend(const QString &No, const QString &theory, const QString &actual, const QString &offset);
    void onClear();
    // The placeholder rows in black, replacing whatever was there.
    void onInit();

private:
    const int m_placeholderRows;
};
