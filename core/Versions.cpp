/*
 * Converts four-part dotted versions to single numbers and back, and carries a signed installer
 * between the Setup folder and the spr_versions table. StoreDistr goes from file to table and
 * ExtractDistr from table to file; both pass the bytes through VerifyDistr before writing them
 * anywhere. The trailer layout is known only to splitDistr, which the version reading and the
 * signature check share. A stored installer is found by text: the generator's number, turned into
 * dotted form, must equal the ver column exactly.
 */
#include "core/Versions.h"

#include "platform/file/PrivateFile.h"
#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/MsgBox.h"
#include "core/Version.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <algorithm>

// The extern declarations in the header give these two constants external linkage. This one is
// built during start-up, so static initialisers in other source files must not rely on it.
const QString ProgramVersion = QString::fromLatin1(zb::kProgramVersion);
const qint64 ProgramVersionNumber = zb::kProgramVersionNumber;

namespace {

const QString kProgCode = QStringLiteral("Zelko_Bauart4_start");
const QByteArray kDistrMarker = QByteArrayLiteral("ZB4DIST1");
constexpr qsizetype kLengthSize = 4;
constexpr qsizetype kSignatureSize = crypto_sign_BYTES;

struct DistrParts
{
    QByteArray version;
    // Runs from the first byte through the length field, so the signature covers the version text
    // and its length as well.
    QByteArray signedPart;
    QByteArray signature;
};

// Splits an installer into its signed part, version and signature; false
// when it carries no well-formed trailer.
bool splitDistr(const QByteArray &installer, DistrParts &parts)
{
    // The shortest possible trailer, with an empty version: 4 + 64 + 8 = 76 bytes. Anything
    // shorter would make the offsets below negative.
    const qsizetype tail = kLengthSize + kSignatureSize + kDistrMarker.size();
    if (installer.size() < tail || !installer.endsWith(kDistrMarker))
        return false;
    // Offsets count back from the end. In an installer of 1000 bytes the signature starts at 928
    // and the length field at 924; a version text of 7 bytes then starts at 917.
    const qsizetype signatureAt = installer.size() - kDistrMarker.size() - kSignatureSize;
    const auto *length = reinterpret_cast<const unsigned char *>(installer.constData() + signatureAt - kLengthSize);
    // Joined byte by byte, so the result depends on neither the machine's byte order nor
    // alignment: 07 00 00 00 gives 7.
    const quint32 versionSize = quint32(length[0]) | quint32(length[1]) << 8 | quint32(length[2]) << 16 |
                                quint32(length[3]) << 24;
    if (versionSize > quint32(signatureAt - kLengthSize))
        return false;
    parts.version = installer.mid(signatureAt - kLengthSize - versionSize, versionSize);
    parts.signedPart = installer.left(signatureAt);
    parts.signature = installer.mid(signatureAt, kSignatureSize);
    return true;
}

} // namespace

qint64 VersionToNumber(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    qint64 number = 0;
    for (const QString &part : parts) {
        // toInt alone would also take a sign or surrounding blanks. The split keeps empty parts,
        // so "1..2.3" does have four and is refused here.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return 0;
        bool ok = false;
        const int value = part.toInt(&ok);
        // Only digits get this far, so what fails is a part too large for an int.
        if (!ok)
            return 0;
        // ((a*100 + b)*100 + c)*100 + d
        number = number * 100 + value;
    }
    return number;
}

QString NumberToVersion(qint64 number)
{
    const qint64 a = number / 1000000;
    qint64 r = number - a * 1000000;
    const qint64 b = r / 10000;
    r -= b * 10000;
    const qint64 c = r / 100;
    const qint64 d = r - c * 100;
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

QString GetFileVersionStr(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    DistrParts parts;
    if (!splitDistr(file.readAll(), parts))
        return QString();
    return QString::fromLatin1(parts.version).trimmed();
}

bool VerifyDistr(const QByteArray &installer, const QString &version)
{
    // A repeated call returns 1, so only a negative result means failure.
    if (sodium_init() < 0)
        return false;
    const auto key = QByteArray::fromBase64Encoding(InstallDistrPublicKey().trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // The verification call takes no key length and reads a fixed number of bytes, so the size
    // must be right beforehand.
    if (!key || key.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    DistrParts parts;
    // The version is part of the signed bytes, so a correctly signed installer of another version
    // is refused here too.
    if (!splitDistr(installer, parts) || QString::fromLatin1(parts.version).trimmed() != version)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(parts.signature.constData()),
                                       reinterpret_cast<const unsigned char *>(parts.signedPart.constData()),
                                       static_cast<unsigned long long>(parts.signedPart.size()),
                                       reinterpret_cast<const unsigned char *>(key.decoded.constData())) == 0;
}

QString DistrFilePath()
{
    return GetDataFolder() + QStringLiteral("Setup/Zelko_Bauart4_start_setup.exe");
}

QString GetDbVersionWithDistr(fb::Transaction &transaction)
{
    QString version;
    try {
        // A step of 0 reads the generator without moving it; any other step would change the
        // database's version.
        fb::Query query(transaction, QStringLiteral("select gen_id(gen_ver,0) base_ver from rdb$database"));
        query.execute();
        if (!query.next())
            return QString();
        version = NumberToVersion(query.value(QStringLiteral("BASE_VER")).toLongLong());
    } catch (const fb::Error &) {
        // A failure to read the generator counts as "no version". Errors of the second query are
        // not caught here and reach the caller.
        return QString();
    }
    fb::Query query(transaction, QStringLiteral("select count(*) as distr_exists from spr_versions "
                                                "where prog_code = :prog_code and ver = :ver"));
    query.setParam(QStringLiteral("prog_code"), kProgCode);
    query.setParam(QStringLiteral("ver"), version);
    query.execute();
    return query.next() && query.value(QStringLiteral("DISTR_EXISTS")).toLongLong() > 0 ? version : QString();
}

bool ExtractDistr(fb::Transaction &transaction)
{
    try {
        const QString version = GetDbVersionWithDistr(transaction);
        if (version.isEmpty())
            return false;
        fb::Query query(transaction, QStringLiteral("select body from spr_versions where prog_code = :prog_code and ver = :ver"));
        query.setParam(QStringLiteral("prog_code"), kProgCode);
        query.setParam(QStringLiteral("ver"), version);
        query.execute();
        if (!query.next())
            return false;
        const QByteArray body = query.value(QStringLiteral("BODY")).toByteArray();
        query.close();
        // Anyone who may write to the database could have put it there: it
        // reaches the disk only with the publisher's signature on it.
        if (!VerifyDistr(body, version)) {
            WriteLogCode(QLatin1Char('E'), QStringLiteral("The installer of version %1 in the database is not signed by the publisher; it is not extracted")
                            .arg(version));
            ShowWarning(QStringLiteral("Установщик версии %1 из базы данных не подписан издателем программы и не будет сохранен.")
                            .arg(version));
            return false;
        }
        const QString path = DistrFilePath();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        // Write reports success by an empty reason.
        if (const QString reason = privatefile::Write(path, body); !reason.isEmpty()) {
            WriteLogCode(QLatin1Char('E'), path + QStringLiteral(": ") + reason);
            return false;
        }
        ShowInfo(QStringLiteral("Установщик версии %1 сохранен в файле %2. Запустите его, чтобы обновить программу.")
                     .arg(version, QDir::toNativeSeparators(path)));
        return true;
    } catch (const fb::Error &e) {
        WriteLogCode(QLatin1Char('E'), e.message());
        return false;
    }
}

void StoreDistr(fb::Transaction &transaction)
{
    const QString path = DistrFilePath();
    if (!QFile::exists(path))
        return;
    const QString version = GetFileVersionStr(path);
    if (version != ProgramVersion)
        return;
    // The check runs on the same bytes that are inserted below, not on those GetFileVersionStr
    // read earlier.
    const QByteArray body = LoadFileToStr(path);
    if (!VerifyDistr(body, version)) {
        WriteLogCode(QLatin1Char('E'), QStringLiteral("The installer %1 is not signed by the publisher; it is not stored in the database").arg(path));
        return;
    }
    fb::Query exists(transaction, QStringLiteral("select count(*) as distr_exists from spr_versions "
                                                 "where prog_code = :prog_code and ver = :ver"));
    exists.setParam(QStringLiteral("prog_code"), kProgCode);
    exists.setParam(QStringLiteral("ver"), version);
    exists.execute();
    if (exists.next() && exists.value(QStringLiteral("DISTR_EXISTS")).toLongLong() == 0) {
        exists.close();
        // The old installer goes only together with the new one's arrival.
        TUnitOfWork unit(transaction);
        // Has no condition on ver, so every stored version of this program goes and one row
        // remains after the insert.
        fb::Query remove(transaction, QStringLiteral("delete from spr_versions where prog_code = :prog_code"));
        remove.setParam(QStringLiteral("prog_code"), kProgCode);
        remove.execute();
        fb::Query insert(transaction, QStringLiteral("insert into spr_versions (prog_code, ver, body, fdatetime) "
                                                     "values (:prog_code, :ver, :body, :fdatetime)"));
        insert.setParam(QStringLiteral("prog_code"), kProgCode);
        insert.setParam(QStringLiteral("ver"), version);
        insert.setParam(QStringLiteral("body"), body);
        insert.setParam(QStringLiteral("fdatetime"), QDateTime::currentDateTime());
        insert.execute();
        unit.Commit();
    }
    // Also reached when the table already held this version; the file is then simply no longer
    // needed.
    QFile::remove(path);
}
