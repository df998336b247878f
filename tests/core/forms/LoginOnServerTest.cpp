/*
 * Logs a staff user in on a server's database with names and a password that use characters
 * outside ASCII, and checks that the login and a payment entered afterwards keep the user name
 * unshortened. The login window is replaced by a callback, so LoginUser runs without a dialog.
 */
#include "core/FrmData.h"
#include "core/PasswordHash.h"
#include "core/forms/LoginUser.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"

#include <gtest/gtest.h>

namespace {

using LoginOnServer = ServerDataModuleTest;

// A staff user whose name and full name fill their columns with letters and
// signs of Windows-1251 logs in on a server's database with a password of
// Cyrillic letters; the payment the user then enters names the user whole.
TEST_F(LoginOnServer, AStaffUserWithNamesAtTheirLimitLogsInAndNamesThePayments)
{
    const QString letters = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№«»—€");
    QString name, fullName;
    // The string of 71 characters repeats: the first 100 go to name and the next 150 to fullName.
    // Putting name in front then makes a full name of 250 characters.
    for (int i = 0; i < 250; ++i)
        (i < 100 ? name : fullName) += letters.at(i % letters.size());
    fullName = name + fullName.left(150);
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME, PASS, USER_LEVEL) "
                                                          "values (1, :name, :full_name, :pass, 0)"));
        q.setParam(QStringLiteral("name"), name);
        q.setParam(QStringLiteral("full_name"), fullName);
        q.setParam(QStringLiteral("pass"), HashPassword(QStringLiteral("пароль€")));
        q.execute();
        m_data.CommitWork();
    }
    QStringList shown;
    // Answers with the first entry and the right password, and keeps the list it was offered for
    // the check below.
    const TEnterPassWindow window = [&](const QStringList &fullNames, int, bool) {
        shown = fullNames;
        TEnterPassAnswer answer;
        answer.result = TEnterPassAnswer::Ok;
        answer.index = 0;
        answer.password = QStringLiteral("пароль€");
        return answer;
    };
    ASSERT_EQ(LoginUser(m_data, {}, false, window), LoginOk);
    EXPECT_EQ(shown, QStringList{fullName});
    EXPECT_EQ(m_data.UserName, name);
    EXPECT_EQ(m_data.UserFullName, fullName);

    fb::Query(m_data.IBTransaction1, QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCNUM, DOCDATE, KURS) "
                                                    "values (1, 1, '2026-03-02', 1)"))
        .execute();
    fb::Query(m_data.IBTransaction1, QStringLiteral("insert into DOC_ACC_PLAT (ID_DOC, ID_PLAT, DOCDATE, SYMA, VID) "
                                                    "values (1, 1, '2026-03-02', 100, 1)"))
        .execute();
    m_data.CommitWork();
    fb::Connection other(ServerParams());
    fb::Transaction tr(other);
    // The insert gave no USER_NAME, so the name found here was filled in by the database. Reading
    // through a second connection shows that it was committed.
    fb::Query q(tr, QStringLiteral("select USER_NAME from DOC_ACC_PLAT"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), name);
}

} // namespace
