/*
 * Tests the staff reference book against a real database: the text form of a user's rights, adding
 * the first user, storing a password, and the rule that someone must keep right 1. The fixture
 * tests open the book on spr_sotr, act through its actions or Book, and read the stored row back.
 * A NextModal handler is set up before the action that opens its dialog, since the action does not
 * return until the dialog closes. Boxes records the messages shown and gives the queued answers.
 * The last two tests use a second connection as another workstation.
 */
#include "core/Messages.h"
#include "core/PasswordHash.h"
#include "core/forms/FrmSprSotr.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

class StaffBook : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        BuildUserLaws();
        // All rights are granted, so a refusal in a test comes from the rule under test and not
        // from the current user's own rights.
        m_data.Rights.fill(true);
    }
    // Finds the tree item of a right by the id in its UserRole data. Top-level items are groups
    // and are skipped, so a group cannot be taken for a right. Gives nullptr when no item has the
    // id.
    QTreeWidgetItem *right(TFrmESprSotr &dialog, int id)
    {
        for (QTreeWidgetItemIterator it(dialog.VSTLaws); *it; ++it)
            if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toInt() == id)
                return *it;
        return nullptr;
    }
};

} // namespace

TEST(StaffLaw, FlagsBeyondTheStoredStringStayGrantedAndUncataloguedRightsAreStoredGranted)
{
    // Flags count from 1 and characters from 0: "1010" sets flags 1 and 3 and clears 2 and 4. With
    // the 26 zeros the string is 30 long, so flag 30 is the last one it decides.
    const TLawFlags flags = LawToFlags(QStringLiteral("1010") + QString(26, QLatin1Char('0')));
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[2]);
    EXPECT_TRUE(flags[3]);
    EXPECT_FALSE(flags[30]);
    EXPECT_TRUE(flags[31]) << "beyond the 30 stored characters";
    EXPECT_TRUE(flags[100]);
    // Flag n is written at position n-1, and a right not listed is written as '1'. Flag 1 gives
    // '0' and the unlisted 2 and 3 give "11", hence "011"; flags 45 and 46 land at positions 44
    // and 45 as "10".
    const QString law = FlagsToLaw({{1, false}, {45, true}, {46, false}});
    EXPECT_EQ(law.size(), 100);
    EXPECT_EQ(law.left(3), QStringLiteral("011"));
    EXPECT_EQ(law.mid(44, 2), QStringLiteral("10"));
}

TEST_F(StaffBook, TheFirstUserNeedsNoRightAndOpensWithEveryRight)
{
    // With no rights at all, the add below can succeed only because the table is still empty.
    m_data.Rights.fill(false);
    TFrmSprSotr book(m_data);
    book.Book->Open();
    QString law;
    NextModal<TFrmESprSotr> ok([&](TFrmESprSotr &dialog) {
        dialog.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Иванов"));
        // Groups follow their rights.
        QTreeWidgetItem *r46 = right(dialog, 46);
        ASSERT_TRUE(r46);
        EXPECT_EQ(r46->parent()->checkState(0), Qt::Checked);
        r46->setCheckState(0, Qt::Unchecked);
        // One cleared right among checked ones leaves its group partly checked.
        EXPECT_EQ(r46->parent()->checkState(0), Qt::PartiallyChecked);
        // Taken before the dialog closes, to be compared with what reaches the table.
        law = dialog.Law();
        dialog.accept();
    });
    book.Pane->AAdd->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select law from spr_sotr where id_sotr = 1")), law);
    EXPECT_EQ(law.at(45), QLatin1Char('0'));
    // Right 46 sits at index 45 and is the only zero, so all other positions were stored as
    // granted.
    EXPECT_EQ(law.count(QLatin1Char('0')), 1);
    EXPECT_EQ(scalar(QStringLiteral("select user_level from spr_sotr")), 0);

    // The rights are still cleared, but the table now has a row, so the exception for the first
    // user is over. The callback returns true, so it is not what refuses.
    EXPECT_FALSE(book.Book->Add([](Dataset &) { return true; })) << "a second user needs right 1";
}

TEST_F(StaffBook, APasswordIsStoredProtectedAndOnlyWhenTypedTwiceAlike)
{
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (1, 'Иванов', '1')"));
    TFrmSprSotr book(m_data);
    book.Book->Open();
    NextModal<TFrmModPass> differ([&](TFrmModPass &dialog) {
        dialog.EPass1->setText(QStringLiteral("секрет"));
        dialog.EPass2->setText(QStringLiteral("секрет2"));
        dialog.accept();
        // Two different entries give a message and leave the dialog open, so the same handler can
        // correct the second field and accept again.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::PasswordsDiffer)});
        dialog.EPass2->setText(QStringLiteral("секрет"));
        dialog.accept();
    });
    book.ASetPass->trigger();
    const QString stored = scalar(QStringLiteral("select pass from spr_sotr where id_sotr = 1")).toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    // The stored text is a hash, so it is checked through CheckPassword and not by comparing
    // strings.
    EXPECT_EQ(CheckPassword(QStringLiteral("секрет"), stored), PasswordCheck::Match);
    EXPECT_FALSE(stored.contains(QStringLiteral("секрет")));
    EXPECT_EQ(book.Book->CurrentKey(), 1);
    EXPECT_EQ(book.Book->List.fieldIndex(QStringLiteral("PASS")), -1) << "the list never holds a password";
}

TEST_F(StaffBook, TheLastUserWhoDistributesRightsStays)
{
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (1, 'Иванов', '1')"));
    // User 2 lacks right 1, which leaves user 1 as its only holder.
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (2, 'Петров', '0')"));
    TFrmSprSotr book(m_data);
    book.Book->Open();
    ASSERT_TRUE(book.Book->Locate(1));
    EXPECT_FALSE(book.Book->Delete());
    // The refusal is the only message, so the check comes before the question whether to delete.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::StaffLastAdministrator)});

    NextModal<TFrmESprSotr> refuse([&](TFrmESprSotr &dialog) {
        right(dialog, 1)->setCheckState(0, Qt::Unchecked);
        // Drops the message of the refused delete, so the next comparison sees only what accept
        // shows.
        boxes.clear();
        dialog.accept();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::StaffLastAdministrator)});
        // The refused accept leaves the dialog open; rejecting it ends the modal call without
        // storing the cleared right.
        dialog.reject();
    });
    book.Pane->AMod->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select law from spr_sotr where id_sotr = 1")), QStringLiteral("1"));

    ASSERT_TRUE(book.Book->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(book.Book->Delete()) << "another user who lacks right 1 may go";
}

// Answering "Нет" after the check lets go of the user it counted on at once:
// another workstation changes that user without waiting for this one.
TEST_F(StaffBook, NoToTheQuestionReleasesTheUserTheCheckHeld)
{
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (1, 'Иванов', '1')"));
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (2, 'Петров', '1')"));
    TFrmSprSotr book(m_data);
    book.Book->Open();
    ASSERT_TRUE(book.Book->Locate(1));
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_FALSE(book.Book->Delete());
    // Only the question was shown: user 2 also has right 1, so the check passed and the answer
    // alone stopped the delete.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::AskDelete)});

    fb::Connection other(s_db->params());
    fb::Transaction tr(other);
    // This update would meet a lock conflict if the book's transaction still held the row of user
    // 2.
    EXPECT_NO_THROW(fb::Query(tr, QStringLiteral("update spr_sotr set law = '0' where id_sotr = 2")).execute());
    tr.commit();
    m_data.CommitWork();
    EXPECT_EQ(scalar(QStringLiteral("select list(id_sotr || ':' || law) from spr_sotr")).toString().toStdString(),
              "1:1,2:0");
}

// Two workstations at once each take right 1 from one of the two users who
// have it (here: this one deletes user 1, the other takes the right from
// user 2). Each sees the other user keep it; both changes together would
// leave no one who distributes rights. The one that checks second is refused.
TEST_F(StaffBook, TwoWorkstationsCannotTakeAwayBothLastAdministratorsAtOnce)
{
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (1, 'Иванов', '1')"));
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (2, 'Петров', '1')"));
    TFrmSprSotr book(m_data);
    book.Book->Open();

    // The other workstation checked first and is still storing its change.
    {
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        // Not committed until after the delete is tried, so the row of user 2 stays locked
        // meanwhile.
        fb::Query(tr, QStringLiteral("update spr_sotr set law = '0' where id_sotr = 2")).execute();
        ASSERT_TRUE(book.Book->Locate(1));
        boxes.queueAnswer(MsgAnswer::Yes);
        EXPECT_FALSE(book.Book->Delete());
        // The message is the lock conflict and not the last-administrator one: the check runs into
        // the locked row instead of counting on a right that is about to go.
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DbErrorLockConflict)});
        tr.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("select list(id_sotr || ':' || law) from spr_sotr")).toString().toStdString(),
              "1:1,2:0");

    // This one checks first: until its delete is stored the other cannot
    // take the right from the user it counted on.
    exec(QStringLiteral("update spr_sotr set law = '1' where id_sotr = 2"));
    m_data.CommitWork();
    book.Book->Open();
    ASSERT_TRUE(book.Book->Locate(1));
    bool refused = false;
    {
        // The handler runs while Delete waits for its answer, after the check and before the row
        // is removed. That is the moment when the other workstation tries its change.
        MsgHandlerScope answer([&](const MsgRequest &) {
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            try {
                fb::Query(tr, QStringLiteral("update spr_sotr set law = '0' where id_sotr = 2")).execute();
                // Reached only if the update got through; refused then stays false and the test
                // fails.
                tr.commit();
            } catch (const fb::Error &) {
                refused = true;
            }
            return MsgAnswer::Yes;
        });
        EXPECT_TRUE(book.Book->Delete());
    }
    EXPECT_TRUE(refused);
    // User 1 is gone and user 2 kept right 1, because the other workstation's update failed.
    EXPECT_EQ(scalar(QStringLiteral("select list(id_sotr || ':' || law) from spr_sotr")).toString().toStdString(), "2:1");
}

