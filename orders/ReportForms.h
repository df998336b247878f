#pragma once

#include "orders/ReportFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TFrmData;

namespace fb {
class Transaction;
}

// One user variable of a report (SPR_REP_FORMS_VAL). The only kind
// (TIP_VAL 1, "Тип группировки") takes an ID_TIP_GROUP of SPR_TIP_GROUP_MAT.
struct TReportVarRow
{
    int ID_FORM = 0;
    int ID_VAL = 0;
    int TIP_VAL = 1;
    int ID = 0;
    QString NAME;
};

// The variables of a report in ID_VAL order.
QList<TReportVarRow> LoadReportVars(fb::Transaction &transaction, int idForm);
// Writes the variable as a unit of work; a new one (ID_VAL 0) takes the next
// ID_VAL of its report, which is written back into it.
void SaveReportVar(fb::Transaction &transaction, TReportVarRow &row);
void DeleteReportVar(fb::Transaction &transaction, int idForm, int idVal);

// Deletes the report of the row of QSprReports together with its variables,
// as one unit of work.
void DeleteReport(TFrmData &data, int row);

// The report of the row of QSprReports with its variables, as a template
// file carries it.
ReportFile ReportFileOfRow(TFrmData &data, int row);
// Writes it to the file; the file is replaced only once it is complete.
// Throws ReportFileError when it cannot be written.
void ExportReportFile(TFrmData &data, int row, const QString &fileName);

// Reads the template files in turn, each into a new report (the next
// ID_FORM) with its variables numbered 1, 2, ... in file order, each file as
// one unit of work. A file that cannot be read stops the import with
// ReportFileError naming it; the reports of the files before it stay.
// QSprReports is reopened in every case. Answers the number of reports added.
int ImportReportFiles(TFrmData &data, const QStringList &fileNames);

// The text of a rich-text (RTF) description without its formatting:
// paragraphs become lines, font tables, pictures and other hidden groups
// are left out, "\'hh" is read in Windows-1251 and "\uN" as a Unicode
// character.
QString RtfToPlainText(const QByteArray &rtf);
