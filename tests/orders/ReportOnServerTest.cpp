/*
 * Sends a large stored report template through the database, an export file and an import, and
 * compares what comes back. The contents are built in memory, inserted through the reports book,
 * written to a temporary file, read back from it and imported as a second record. That record is
 * compared field by field with the first, and then its largest fields and its name once more over
 * a separate connection.
 */
#include "core/MsgBox.h"
#include "orders/ReportFile.h"
#include "orders/ReportForms.h"

#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ReportOnServer = ServerDataModuleTest;

// A report template of 1 MB and more (a page of many bands of Cyrillic
// text) with a long rich-text description, kept in a server's database:
// written by the reports book, exported to its file and imported from it
// again over the program's connection, it comes back byte for byte.
TEST_F(ReportOnServer, ALargeReportTemplateGoesThroughItsFileAndBackWhole)
{
    QByteArray body = "<report><page name='Page1'>";
    for (int band = 0; body.size() < 1024 * 1024; ++band)
        body += "<band type='data' height='20'><text x='0' y='0' w='300' h='20'>Строка " + QByteArray::number(band) +
                " — подоконник, отлив, откос «Премиум» №" + QByteArray::number(band) + "</text></band>";
    body += "</page></report>";
    QByteArray img = "{\\rtf1 ";
    while (img.size() < 200 * 1024)
        img += "\\'ce\\'ef\\'e8\\'f1\\'e0\\'ed\\'e8\\'e5 ";
    img += "}";
    // In UTF-8 each of these letters takes two bytes, so the 250 letters make 500 bytes.
    const QString name = QString(100, QChar(0x0416)) + QString(150, QChar(0x044F)); // 250 letters
    m_data.Rights.fill(true);
    m_data.UserName = QStringLiteral("petrov");
    m_data.QSprReports.Open();
    const int id = m_data.QSprReports.Insert({{"FORM_NAME", name},
                                              {"FORM_TIP", 1},
                                              {"IDX", 3},
                                              {"USER_LEVEL", 2},
                                              {"KOMMENT", QString(70000, QChar(0x0411))},
                                              {"IMG", img},
                                              {"FORM_BODY", body}});

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.xmlb"));
    // The book is addressed by row, so Locate turns the record's id into its row first.
    ExportReportFile(m_data, m_data.QSprReports.Locate(id), file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const ReportFile read = ReadReportFile(written.readAll());
    EXPECT_EQ(read.name, name);
    // Compared inside EXPECT_TRUE, since a failing EXPECT_EQ would print both values, here over a
    // megabyte each.
    EXPECT_TRUE(read.body == body);
    EXPECT_TRUE(read.img == img);

    ASSERT_EQ(ImportReportFiles(m_data, {file}), 1);
    // The copy is expected under the next id; a negative row would mean that it is not there.
    const int copy = m_data.QSprReports.Locate(id + 1);
    ASSERT_GE(copy, 0);
    for (const char *field : {"FORM_NAME", "FORM_TIP", "IDX", "USER_LEVEL", "KOMMENT", "IMG", "FORM_BODY"})
        EXPECT_EQ(m_data.QSprReports.FieldByName(copy, QString::fromLatin1(field)),
                  m_data.QSprReports.FieldByName(m_data.QSprReports.Locate(id), QString::fromLatin1(field)))
            << field;
    // As another workstation reads it.
    fb::Connection other(ServerParams());
    // Another connection sees committed rows only, so finding the copy here also shows that the
    // import was committed.
    fb::Transaction tr(other);
    fb::Query q(tr, QStringLiteral("select form_body, img, form_name from spr_rep_forms where id_form = :id"));
    q.setParam(QStringLiteral("id"), id + 1);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toByteArray() == body);
    EXPECT_TRUE(q.value(1).toByteArray() == img);
    EXPECT_EQ(q.value(2).toString(), name);
}

} // namespace
