#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

// A report moved between databases: the ".xmlb" template file, an XML
// document whose root "Отчет" carries the SPR_REP_FORMS row and whose "var"
// children carry its SPR_REP_FORMS_VAL rows.
struct ReportFileVar
{
    int tipVal = 0;
    int id = 0;
    QString name;
};

struct ReportFile
{
    QString name;        // FORM_NAME
    QByteArray body;     // FORM_BODY
    int tip = 0;         // FORM_TIP
    int idx = 0;
    QString komment;
    int userLevel = 0;
    QByteArray img;      // the rich-text description
    QList<ReportFileVar> vars;
};

class ReportFileError : public std::runtime_error
{
public:
    explicit ReportFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The document with the attributes "Наименование", "ВерсияПО" (version),
// "Шаблон" (the body in Base64), "Тип", "idx", "komment", "user_level",
// "img" (Base64) in that order, then one "var" per variable with "id_val"
// (1, 2, ... in order), "tip_val", "id" and "name".
QByteArray WriteReportFile(const ReportFile &report, const QString &version);

// The largest template file read: room for the largest template in Base64
// beside a description with pictures of several times its size.
constexpr qsizetype kMaxReportFileBytes = 64 * 1024 * 1024;

// Reads a template file: missing or unreadable numbers are 0 and missing
// texts empty; "ВерсияПО", "id_val" and children other than "var" are
// ignored. Throws ReportFileError with the XML reader's message for a file
// that is not XML or has no root "Отчет", and with the Base64 reader's
// ("Base64ToStr: illegal input length!") for a body or description that is
// not Base64. A file larger than kMaxReportFileBytes, or holding a document
// type declaration (whose entities would multiply it), is refused unread.
ReportFile ReadReportFile(const QByteArray &bytes);

// The file name offered for a report: its name with "/", "\" and ":" made "_".
QString ReportFileName(const QString &formName);
