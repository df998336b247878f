/*
 * Keeps reports and their variables in the database, carries them to and from template files, and
 * strips RTF descriptions down to text. Export goes from a row of QSprReports through a ReportFile
 * to XML on disk; import runs the same path backwards and stores the variables through
 * SaveReportVar. Changes are made inside a TUnitOfWork that has to reach Commit, and import opens
 * one per file around the units of the single variables. The RTF conversion uses no database.
 */
#include "orders/ReportForms.h"

#include "platform/file/PrivateFile.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/ValueConv.h"
#include "core/Versions.h"
#include "platform/fb/Query.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cctype>

// The ID_VAL order also decides the order in an exported file. The numbers themselves are not
// carried over: variables 2 and 5 come back from an import as 1 and 2.
QList<TReportVarRow> LoadReportVars(fb::Transaction &transaction, int idForm)
{
    fb::Query q(transaction, QStringLiteral("select ID_FORM, ID_VAL, TIP_VAL, ID, NAME from SPR_REP_FORMS_VAL"
                                            " where ID_FORM = :id_form order by ID_VAL"));
    q.setParam(QStringLiteral("id_form"), idForm);
    q.execute();
    QList<TReportVarRow> rows;
    while (q.next())
        rows << TReportVarRow{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                              VarToStrDef(q.value(4))};
    return rows;
}

void SaveReportVar(fb::Transaction &transaction, TReportVarRow &row)
{
    TUnitOfWork unit(transaction);
    const bool insert = row.ID_VAL == 0;
    // The next number is sought among the rows of this ID_FORM only, so each report counts its
    // variables separately.
    const int idVal = insert ? NextMaxId(transaction, IdTable::SPR_REP_FORMS_VAL, IdColumn::ID_VAL,
                                         {{IdColumn::ID_FORM, row.ID_FORM}})
                             : row.ID_VAL;
    // Both statements use the same five parameter names, which lets one block of setParam calls
    // serve either; a parameter added to one must be added to the other.
    fb::Query q(transaction, insert ? QStringLiteral("insert into SPR_REP_FORMS_VAL (ID_FORM, ID_VAL, TIP_VAL, ID, NAME)"
                                                     " values (:id_form, :id_val, :tip_val, :id, :name)")
                                    : QStringLiteral("update SPR_REP_FORMS_VAL set TIP_VAL = :tip_val, ID = :id,"
                                                     " NAME = :name where ID_FORM = :id_form and ID_VAL = :id_val"));
    q.setParam(QStringLiteral("id_form"), row.ID_FORM);
    q.setParam(QStringLiteral("id_val"), idVal);
    q.setParam(QStringLiteral("tip_val"), row.TIP_VAL);
    q.setParam(QStringLiteral("id"), row.ID);
    q.setParam(QStringLiteral("name"), row.NAME);
    q.execute();
    unit.Commit();
    // Written back only after the commit: if anything above throws, a new row keeps ID_VAL 0 and
    // is still treated as new on the next try.
    row.ID_VAL = idVal;
}

void DeleteReportVar(fb::Transaction &transaction, int idForm, int idVal)
{
    TUnitOfWork unit(transaction);
    fb::Query q(transaction, QStringLiteral("delete from SPR_REP_FORMS_VAL where ID_FORM = :id_form and ID_VAL = :id_val"));
    q.setParam(QStringLiteral("id_form"), idForm);
    q.setParam(QStringLiteral("id_val"), idVal);
    q.execute();
    unit.Commit();
}

void DeleteReport(TFrmData &data, int row)
{
    // The key is read first, while the row is still in the dataset, because the delete of the
    // variables needs it.
    const int idForm = data.QSprReports.Key(row);
    TUnitOfWork unit(data.IBTransaction1);
    fb::Query q(data.IBTransaction1, QStringLiteral("delete from SPR_REP_FORMS_VAL where ID_FORM = :id_form"));
    q.setParam(QStringLiteral("id_form"), idForm);
    q.execute();
    // The report goes after its variables, so at no step do variables refer to a report already
    // deleted; one Commit covers both.
    data.QSprReports.Delete(row);
    unit.Commit();
}

ReportFile ReportFileOfRow(TFrmData &data, int row)
{
    const TDataModuleQuery &q = data.QSprReports;
    ReportFile file;
    file.name = VarToStrDef(q.FieldByName(row, QStringLiteral("FORM_NAME")));
    file.body = q.FieldByName(row, QStringLiteral("FORM_BODY")).toByteArray();
    file.tip = q.FieldByName(row, QStringLiteral("FORM_TIP")).toInt();
    file.idx = q.FieldByName(row, QStringLiteral("IDX")).toInt();
    file.komment = VarToStrDef(q.FieldByName(row, QStringLiteral("KOMMENT")));
    file.userLevel = q.FieldByName(row, QStringLiteral("USER_LEVEL")).toInt();
    file.img = q.FieldByName(row, QStringLiteral("IMG")).toByteArray();
    // The dataset's key is the ID_FORM the variables hang on. ID_VAL is dropped here, since the
    // file numbers them anew.
    for (const TReportVarRow &v : LoadReportVars(data.IBTransaction1, q.Key(row)))
        file.vars << ReportFileVar{v.TIP_VAL, v.ID, v.NAME};
    return file;
}

void ExportReportFile(TFrmData &data, int row, const QString &fileName)
{
    const QByteArray xml = WriteReportFile(ReportFileOfRow(data, row), ProgramVersion);
    // Write reports failure through its result: an empty text means success, anything else is the
    // reason.
    if (const QString reason = privatefile::Write(fileName, xml); !reason.isEmpty())
        throw ReportFileError(fileName + QStringLiteral(": ") + reason);
}

int ImportReportFiles(TFrmData &data, const QStringList &fileNames)
{
    struct Reopen
    {
        // The destructor reopens the dataset on a normal return and on an exception alike. It is
        // declared outside the loop, so a failing file's unit of work is destroyed before the
        // reopening.
        TDataModuleQuery &query;
        ~Reopen() { query.Open(); }
    } reopen{data.QSprReports};
    int count = 0;
    for (const QString &fileName : fileNames) {
        ReportFile report;
        // Reading and parsing finish before the unit of work begins, so an unreadable file changes
        // nothing in the database. The parser does not know the file name, hence the prefix; the
        // text of a FileError is passed on unchanged.
        try {
            // A file past the bound is refused before it is read into memory.
            if (QFileInfo(fileName).size() > kMaxReportFileBytes)
                throw ReportFileError(msgFormat(MsgId::ReportFileTooLarge, QString::number(kMaxReportFileBytes)));
            report = ReadReportFile(LoadFileToStr(fileName));
        } catch (const ReportFileError &e) {
            throw ReportFileError(fileName + QStringLiteral(": ") + e.message());
        } catch (const FileError &e) {
            throw ReportFileError(QString::fromUtf8(e.what()));
        }
        TUnitOfWork unit(data.IBTransaction1);
        QVariantMap values{{QStringLiteral("FORM_BODY"), report.body},
                           {QStringLiteral("IDX"), report.idx},
                           {QStringLiteral("FORM_NAME"), report.name},
                           {QStringLiteral("FORM_TIP"), report.tip},
                           {QStringLiteral("KOMMENT"), report.komment},
                           {QStringLiteral("USER_LEVEL"), report.userLevel}};
        // Without a description the IMG column is left out of the insert altogether.
        if (!report.img.isEmpty())
            values.insert(QStringLiteral("IMG"), report.img);
        const int idForm = data.QSprReports.Insert(values);
        for (const ReportFileVar &v : report.vars) {
            // ID_VAL 0 makes SaveReportVar insert and number the variable, so file order becomes
            // 1, 2, and so on.
            TReportVarRow row{idForm, 0, v.tipVal, v.id, v.name};
            SaveReportVar(data.IBTransaction1, row);
        }
        unit.Commit();
        ++count;
    }
    return count;
}

// Walks the bytes once, with a stack entry for each open group. Visible text goes through put,
// which decides whether it is kept; control words it does not know are dropped with their number.
QString RtfToPlainText(const QByteArray &rtf)
{
    QString out;
    QStringDecoder cp1251("windows-1251");
    // Per open group: whether its text is hidden, and how many characters
    // follow a "\uN" as its stand-in for readers without Unicode.
    struct Group
    {
        bool hidden = false;
        int uc = 1;
    };
    // The bottom entry is never removed, so stack.last() stays valid even when the input has more
    // closing braces than opening ones.
    QList<Group> stack{Group{}};
    int skip = 0;
    const auto put = [&](const QString &text) {
        if (skip > 0) {
            --skip;
            return;
        }
        if (!stack.last().hidden)
            out += text;
    };
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '{') {
            // The inner group starts with a copy of the outer settings, so groups inside a hidden
            // one are hidden too; the closing brace brings the outer settings back.
            stack << stack.last();
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1)
                stack.removeLast();
            continue;
        }
        // Raw line breaks only wrap the RTF source; breaks in the text come from \par and \line.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            put(QString(cp1251.decode(QByteArray(1, c))));
            continue;
        }
        if (++i >= rtf.size())
            break;
        const char s = rtf.at(i);
        // "\'cf" gives the byte 0xCF, which is "П" in Windows-1251. Moving i by 2 puts it on the
        // last hex digit, and the loop's own step goes past it.
        if (s == '\'' && i + 2 < rtf.size()) {
            bool ok = false;
            const int code = rtf.mid(i + 1, 2).toInt(&ok, 16);
            i += 2;
            if (ok)
                put(QString(cp1251.decode(QByteArray(1, char(code)))));
            continue;
        }
        // "\*" marks a destination that a reader may skip if it does not know it; here the rest of
        // the group is always hidden.
        if (s == '*') {
            stack.last().hidden = true;
            continue;
        }
        // Control symbols are one character long and take no number. Escaped backslashes and
        // braces are text, "\~" becomes a plain blank, and others are dropped.
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            if (s == '\\' || s == '{' || s == '}')
                put(QString(QLatin1Char(s)));
            else if (s == '~')
                put(QStringLiteral(" "));
            continue;
        }
        qsizetype end = i;
        while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf.at(end))))
            ++end;
        const QByteArray word = rtf.mid(i, end - i);
        qsizetype numEnd = end;
        if (numEnd < rtf.size() && rtf.at(numEnd) == '-')
            ++numEnd;
        while (numEnd < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf.at(numEnd))))
            ++numEnd;
        const int param = rtf.mid(end, numEnd - end).toInt();
        // One blank after a control word is its delimiter, not text: in "\fs24 Hi" it is swallowed
        // and "Hi" remains. Otherwise i stays on the last character of the word or number, so that
        // the loop's step lands on the character after it.
        i = numEnd < rtf.size() && rtf.at(numEnd) == ' ' ? numEnd : numEnd - 1;
        static const QList<QByteArray> hidden{"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                                              "footer", "listtable", "listoverridetable", "generator"};
        if (hidden.contains(word)) {
            stack.last().hidden = true;
        } else if (word == "par" || word == "line") {
            put(QStringLiteral("\n"));
        } else if (word == "tab") {
            put(QStringLiteral("\t"));
        } else if (word == "uc") {
            stack.last().uc = param;
        } else if (word == "u") {
            // RTF writes N as a signed 16-bit number, so codes above 32767 come negative: -3913
            // stands for 61623.
            put(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            skip = stack.last().uc;
        }
    }
    return out.trimmed();
}
