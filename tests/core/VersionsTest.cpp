/*
 * Covers the version numbers and the path of a signed installer from a file into the spr_versions
 * table and back to disk. DistrTest keeps one database for the suite; for each test it makes a new
 * key pair, registers the public half as the publisher's and opens a transaction that its helpers
 * and the tested functions share. installer() builds file contents with a signed trailer, while
 * storeRow() and setDbVersion() put the database into the state a test needs. StoreDistr,
 * GetDbVersionWithDistr and ExtractDistr are then judged by the rows, files and message boxes they
 * leave.
 */
#include "core/Consts.h"
#include "core/MsgBox.h"
#include "core/Version.h"
#include "core/Versions.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace {

TEST(VersionsTest, VersionTextsAndNumbers)
{
    struct Case
    {
        const char *text;
        qint64 number;
    };
    const Case toNumber[] = {
        {"4.1.1.62", 4010162},
        {"4.0.0.1", 4000001},
        {"0.0.0.0", 0},
        {"4.1.1.123", 4010223}, // the same number as 4.1.2.23
        {"4.1.2.23", 4010223},
        {"2147.0.0.0", 2147000000},
        {"4.1.1", 0},
        {"4.1.1.23.5", 0},
        {"4..1.1", 0},
        {"4.1.1.", 0},
        {"4.1.x.1", 0},
        {"4.1.-1.1", 0},
        {" 4.1.1.1", 0},
        {"4.1.1.99999999999", 0},
        {"", 0},
    };
    for (const Case &c : toNumber)
        EXPECT_EQ(VersionToNumber(QString::fromLatin1(c.text)), c.number) << c.text;

    const Case toText[] = {{"4.1.1.62", 4010162}, {"4.1.2.23", 4010223}, {"0.0.0.0", 0}, {"3.2.1.0", 3020100},
                           {"12.99.99.99", 12999999}};
    for (const Case &c : toText) {
        EXPECT_EQ(NumberToVersion(c.number), QString::fromLatin1(c.text)) << c.number;
        EXPECT_EQ(VersionToNumber(NumberToVersion(c.number)), c.number);
    }
}

TEST(VersionsTest, ProgramVersionIsTheBuiltOne)
{
    EXPECT_EQ(ProgramVersion, QString::fromLatin1(zb::kProgramVersion));
    EXPECT_EQ(ProgramVersionNumber, zb::kProgramVersionNumber);
    // Ties the two constants together: the number must be the one that the text converts to.
    EXPECT_EQ(VersionToNumber(ProgramVersion), ProgramVersionNumber);
}

// The installer store on a database of the suite, emptied for each test, with
// a publisher key made for the test.
class DistrTest : public DataModuleTest
{
protected:
    // The database is built once and outlives the transactions of the single tests, so SetUp has
    // to clear what an earlier test left.
    static void SetUpTestSuite() { m_db = std::make_unique<TempDatabase>(basaScript()); }
    static void TearDownTestSuite() { m_db.reset(); }

    void SetUp() override
    {
        DataModuleTest::SetUp();
        // sodium_init returns 1 when the library is already initialised, as it is from the second
        // test on; only a negative result is a failure. It has to come before the key pair is
        // made.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(m_public, m_secret);
        trustKey(m_public);
        m_tr = std::make_unique<fb::Transaction>(m_db->connection());
        // The delete is committed by setDbVersion below, so other connections see the empty table
        // too.
        fb::Query(*m_tr, QStringLiteral("delete from spr_versions")).execute();
        setDbVersion(ProgramVersion);
    }
    void TearDown() override
    {
        // The transaction goes first, while the suite's database and the base fixture are still
        // up.
        m_tr.reset();
        DataModuleTest::TearDown();
    }

    // The key is raw bytes, so it is kept in the settings as Base64 text. A later call replaces
    // the key set before.
    static void trustKey(const unsigned char *key)
    {
        RegWriteSubkeyStr(QStringLiteral("Install"), QStringLiteral("distr_public_key"),
                          QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(key), crypto_sign_PUBLICKEYBYTES).toBase64()));
    }

    // An installer as the publisher signs it.
    QByteArray installer(const QByteArray &payload, const QByteArray &version, const unsigned char *secret = nullptr) const
    {
        QByteArray data = payload + version;
        const quint32 n = quint32(version.size());
        data.append(char(n & 0xff)).append(char(n >> 8 & 0xff)).append(char(n >> 16 & 0xff)).append(char(n >> 24));
        unsigned char signature[crypto_sign_BYTES];
        // The signature covers payload, version and length, so none of them can change without
        // breaking it; the end mark is added afterwards. A null secret means the fixture's own
        // key.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(data.constData()),
                             static_cast<unsigned long long>(data.size()), secret ? secret : m_secret);
        return data + QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES) + QByteArrayLiteral("ZB4DIST1");
    }

    // Missing folders are created and an existing file is truncated. A failed ASSERT leaves only
    // this helper, not the calling test. The data is flushed when the QFile goes out of scope.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // The database keeps its version as a number in the generator gen_ver. commitRetaining
    // publishes the change and leaves m_tr usable for the next call.
    void setDbVersion(const QString &version)
    {
        fb::Query(*m_tr, QStringLiteral("SET GENERATOR gen_ver TO %1").arg(VersionToNumber(version))).execute();
        m_tr->commitRetaining();
    }

    // Reads through the shared transaction and so sees changes made in it even before they are
    // committed.
    QStringList storedVersions()
    {
        fb::Query query(*m_tr, QStringLiteral("select ver from spr_versions where prog_code = 'Zelko_Bauart4_start'"));
        query.execute();
        QStringList versions;
        while (query.next())
            versions << query.value(0).toString();
        return versions;
    }

    // Leaves exactly one row. The version and the body are not compared, which lets a test store a
    // body that was signed for another version or altered.
    void storeRow(const QString &version, const QByteArray &body)
    {
        fb::Query(*m_tr, QStringLiteral("delete from spr_versions")).execute();
        fb::Query insert(*m_tr, QStringLiteral("insert into spr_versions (prog_code, ver, body, fdatetime) "
                                               "values ('Zelko_Bauart4_start', :ver, :body, current_timestamp)"));
        insert.setParam(QStringLiteral("ver"), version);
        insert.setParam(QStringLiteral("body"), body);
        insert.execute();
        m_tr->commitRetaining();
    }

    unsigned char m_public[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES];
    static std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<fb::Transaction> m_tr;
};
std::unique_ptr<TempDatabase> DistrTest::m_db;

TEST_F(DistrTest, FileVersionComesFromTheInstallersTrailer)
{
    const QString path = DistrFilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Orvanex/Setup/Zelko_Bauart4_start_setup.exe")));
    EXPECT_EQ(GetFileVersionStr(path), QString());
    writeFile(path, installer("#!/bin/sh\n", " 4.2.0.7 "));
    EXPECT_EQ(GetFileVersionStr(path), QStringLiteral("4.2.0.7"));
    writeFile(path, "no trailer at all");
    EXPECT_EQ(GetFileVersionStr(path), QString());
    // The end mark is right, but the four length bytes are all 0xff and claim a version of
    // 4294967295 bytes. Only 12 bytes stand before them, so the result has to be empty.
    writeFile(path, QByteArray(80, '\xff') + "ZB4DIST1");
    EXPECT_EQ(GetFileVersionStr(path), QString());
}

TEST_F(DistrTest, SignedInstallerOfTheRunningVersionIsStoredOnceAndTheFileConsumed)
{
    const QString path = DistrFilePath();
    const QByteArray body = installer("installer v1", ProgramVersion.toLatin1());
    // The older row must be gone afterwards: the store replaces it and does not add a second one.
    storeRow(QStringLiteral("3.9.0.0"), "older");
    writeFile(path, body);
    StoreDistr(*m_tr);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(storedVersions(), QStringList{ProgramVersion});

    // A second start of the same version finds it stored: the file only goes.
    writeFile(path, installer("installer v2", ProgramVersion.toLatin1()));
    StoreDistr(*m_tr);
    EXPECT_FALSE(QFile::exists(path));
    // The body still being the first installer's shows that the second file was removed without
    // being stored.
    fb::Query query(*m_tr, QStringLiteral("select body from spr_versions"));
    query.execute();
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toByteArray(), body);
}

// Two workstations starting the new version at once: the second one's insert
// fails after its delete (a trigger forces the failure here). The stored
// installer stays, nothing of the attempt is published by the next commit,
// and the file waits for the next start.
TEST_F(DistrTest, AFailedReplacementKeepsTheStoredInstallerAndTheFile)
{
    // The trigger stays in the suite's database, but it raises its exception only while the
    // session variable is '1', so other tests can insert as usual.
    fb::ScriptRunner(m_db->connection())
        .run(QStringLiteral("CREATE OR ALTER EXCEPTION E_TEST_FAIL 'forced failure';\n"
                            "SET TERM ^ ;\n"
                            "CREATE OR ALTER TRIGGER T_TEST_FAIL FOR SPR_VERSIONS BEFORE INSERT AS\n"
                            "begin\n"
                            "  if (rdb$get_context('USER_SESSION', 'TEST_FAIL') = '1') then exception e_test_fail;\n"
                            "end ^\n"
                            "SET TERM ; ^\n"));
    // The variable belongs to the session, so it has to be set on the connection that StoreDistr
    // uses. The call sits in a select, and fetching the row makes it run.
    const auto failInserts = [&](bool fail) {
        fb::Query query(*m_tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'TEST_FAIL', :v) from rdb$database"));
        query.setParam(QStringLiteral("v"), fail ? QStringLiteral("1") : QString());
        query.execute();
        query.next();
    };
    const QString path = DistrFilePath();
    storeRow(QStringLiteral("3.9.0.0"), "older");
    const QByteArray body = installer("installer", ProgramVersion.toLatin1());
    writeFile(path, body);

    failInserts(true);
    EXPECT_THROW(StoreDistr(*m_tr), fb::Error);
    failInserts(false);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(storedVersions(), QStringList{QStringLiteral("3.9.0.0")});
    // Had the failed attempt left its delete pending, this commit would make it permanent.
    m_tr->commitRetaining();
    {
        // A second connection sees committed data only, so it shows what another workstation would
        // find.
        fb::Connection other(m_db->params());
        fb::Transaction otherTr(other);
        fb::Query query(otherTr, QStringLiteral("select ver, body from spr_versions"));
        query.execute();
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("3.9.0.0"));
        EXPECT_EQ(query.value(1).toByteArray(), QByteArray("older"));
        EXPECT_FALSE(query.next());
    }

    // The next start stores it.
    StoreDistr(*m_tr);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(storedVersions(), QStringList{ProgramVersion});
}

TEST_F(DistrTest, InstallerOfAnotherVersionOrUnsignedIsNotStored)
{
    const QString path = DistrFilePath();
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES];
    unsigned char otherSecret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPublic, otherSecret);
    const QByteArray cases[] = {
        installer("next", "9.0.0.0"),                                  // another version: kept for its own program
        installer("forged", ProgramVersion.toLatin1(), otherSecret),   // someone else's signature
        installer("x", ProgramVersion.toLatin1()).replace("x", "y"),  // changed after signing
    };
    // Each file has to stay on disk and leave the table empty; the next pass overwrites it.
    for (const QByteArray &file : cases) {
        writeFile(path, file);
        StoreDistr(*m_tr);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(storedVersions().isEmpty());
    }
    // Without a publisher key nothing is trusted.
    RegWriteSubkeyStr(QStringLiteral("Install"), QStringLiteral("distr_public_key"), QString());
    // The file is correctly signed for the running version, so the missing key alone keeps it out.
    writeFile(path, installer("good", ProgramVersion.toLatin1()));
    StoreDistr(*m_tr);
    EXPECT_TRUE(storedVersions().isEmpty());
}

TEST_F(DistrTest, InstallerOfTheDatabasesVersionIsOffered)
{
    EXPECT_EQ(GetDbVersionWithDistr(*m_tr), QString());
    storeRow(QStringLiteral("4.5.0.2"), installer("i", "4.5.0.2"));
    // The row exists, but the database is still at the program's version from SetUp, so there is
    // nothing to offer.
    EXPECT_EQ(GetDbVersionWithDistr(*m_tr), QString());
    setDbVersion(QStringLiteral("4.5.0.2"));
    EXPECT_EQ(GetDbVersionWithDistr(*m_tr), QStringLiteral("4.5.0.2"));
    // Once the database moves on, the stored installer no longer matches and is not offered.
    setDbVersion(QStringLiteral("4.5.0.3"));
    EXPECT_EQ(GetDbVersionWithDistr(*m_tr), QString());
}

TEST_F(DistrTest, ExtractedInstallerIsWrittenOnlyWhenSignedAndNeverStarted)
{
    setDbVersion(QStringLiteral("4.5.0.2"));
    const QString path = DistrFilePath();
    MsgRecorder boxes;
    // With no installer stored, the answer is false and the user sees no message.
    EXPECT_FALSE(ExtractDistr(*m_tr));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Signed for another version and relabelled in the database.
    storeRow(QStringLiteral("4.5.0.2"), installer("old", "4.0.0.0"));
    // The row's label matches the database, but the signed trailer says 4.0.0.0. The trailer
    // decides, and the warning names the version that was wanted.
    EXPECT_FALSE(ExtractDistr(*m_tr));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("4.5.0.2")));

    QByteArray tampered = installer("payload", "4.5.0.2");
    // One payload byte changes while version, length and end mark stay intact, so only the
    // signature check can notice it.
    tampered[1] = 'X';
    storeRow(QStringLiteral("4.5.0.2"), tampered);
    EXPECT_FALSE(ExtractDistr(*m_tr));
    EXPECT_FALSE(QFile::exists(path));

    const QByteArray body = installer("payload", "4.5.0.2");
    storeRow(QStringLiteral("4.5.0.2"), body);
    // An older file already at the path has to be replaced completely, which the comparison with
    // the body shows.
    writeFile(path, "stale file");
    // Earlier refusals showed boxes too; clearing them makes the count below cover this call
    // alone.
    boxes.clear();
    EXPECT_TRUE(ExtractDistr(*m_tr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    // The file gets no execute permission; the message only tells the user where it was written.
    EXPECT_FALSE(QFileInfo(path).isExecutable());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(path));
}

} // namespace
