/*
 * Keeps the user's event scripts in the table SPR_EVENTS and carries them between databases as XML
 * module files. The form and the editor work on a TEventScriptRow: LoadEventScript fills it,
 * SaveEventScript writes it back, and the body keeps the encoding it was read in on the whole way.
 * Writes are done inside a TUnitOfWork whose Commit is the last step, so an exception on the way
 * leaves the unit uncommitted. Export goes from the stored row through EventModuleXml to a file.
 * Import goes the other way through loadModuleFile and ReadEventModule, and touches the database
 * after the last file has been read.
 */
#include "orders/EventScriptsModule.h"

#include "platform/file/PrivateFile.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/ValueConv.h"
#include "core/Versions.h"
#include "orders/EventScripts.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/guard/XmlGuard.h"

#include <QFile>
#include <QXmlStreamWriter>

namespace {

const QString kRoot = QStringLiteral("Moduls_Zelko");
const QString kEvent = QStringLiteral("event");

// Reads the stored state, not the edited one, so SaveEventScript has to call it before its update.
// A key without a row answers false, which makes switching on such a script count as an activation
// that needs the right.
bool wasActive(fb::Transaction &transaction, int idEvent)
{
    fb::Query q(transaction, QStringLiteral("select IS_ACT from SPR_EVENTS where ID_EVENT = :id"));
    q.setParam(QStringLiteral("id"), idEvent);
    q.execute();
    return q.next() && q.value(0).toString() == QLatin1String("T");
}

// Binds the eight parameters that the insert and the update name alike; a column added to one
// statement has to be added to the other and here. The body is turned back into bytes in the row's
// own coding, so an untouched Windows-1251 script does not become UTF-8 by being saved.
void bindRow(fb::Query &q, const TEventScriptRow &row)
{
    q.setParam(QStringLiteral("ID_EVENT"), row.ID_EVENT);
    q.setParam(QStringLiteral("VID"), row.VID);
    q.setParam(QStringLiteral("IDX"), row.IDX);
    q.setParam(QStringLiteral("IS_ACT"), row.IS_ACT);
    q.setParam(QStringLiteral("NAME"), row.NAME);
    q.setParam(QStringLiteral("BODY"), EventBodyBytes(row.BODY, row.BODY_CODING));
    q.setParam(QStringLiteral("ID_LANG"), row.ID_LANG);
    q.setParam(QStringLiteral("NEW_ID_STATUS"), row.NEW_ID_STATUS);
}

// The row's ID_EVENT is overwritten with the new key whatever it held. That is why the parameter
// is not const: the caller finds the key of the inserted script in its own row afterwards.
void insertRow(fb::Transaction &transaction, TEventScriptRow &row)
{
    row.ID_EVENT = NextMaxId(transaction, IdTable::SPR_EVENTS, IdColumn::ID_EVENT);
    fb::Query q(transaction, QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY, ID_LANG, "
                                            "NEW_ID_STATUS) values (:ID_EVENT, :VID, :IDX, :IS_ACT, :NAME, :BODY, "
                                            ":ID_LANG, :NEW_ID_STATUS)"));
    bindRow(q, row);
    q.execute();
}

// The file's bytes, refused by its size before any is read: a file too large
// to be a module might be too large to hold. At most one byte past the bound
// is read from a file that grows meanwhile or tells no size, which the
// reader then refuses.
QByteArray loadModuleFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
    if (file.size() > MaxEventModuleBytes)
        throw TEventModuleError(msg(MsgId::UiIllegalFileFormat));
    QByteArray data;
    data.reserve(file.size());
    while (data.size() <= MaxEventModuleBytes) {
        // A chunk has at most 1 MiB (1 << 20) and the sum stops one byte past the bound. A file of
        // 2.5 MiB comes as 1, 1 and 0.5 MiB, and then an empty chunk ends the loop. With exactly
        // MaxEventModuleBytes read, one more byte is asked for: if it comes, the data is too long
        // and the loop ends by its condition.
        const QByteArray chunk = file.read(qMin<qint64>(1 << 20, MaxEventModuleBytes + 1 - data.size()));
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    // QFile::read gives an empty array at the end of the file and on an error alike. Without this
    // check a file that broke off in the middle would be passed on as if it were whole.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
    return data;
}

} // namespace

TEventScriptRow LoadEventScript(fb::Transaction &transaction, int idEvent)
{
    fb::Query q(transaction, QStringLiteral("select * from SPR_EVENTS where ID_EVENT = :id"));
    q.setParam(QStringLiteral("id"), idEvent);
    q.execute();
    if (!q.next())
        throw fb::Error(QStringLiteral("SPR_EVENTS has no row %1").arg(idEvent));
    TEventScriptRow row;
    row.ID_EVENT = q.value(QStringLiteral("ID_EVENT")).toInt();
    row.VID = q.value(QStringLiteral("VID")).toInt();
    row.IDX = q.value(QStringLiteral("IDX")).toInt();
    row.IS_ACT = q.value(QStringLiteral("IS_ACT")).toString();
    row.NAME = q.value(QStringLiteral("NAME")).toString();
    // The coding found while reading goes into the same row, where bindRow and EventModuleXml pick
    // it up again. Reading the body without it would leave the default, UTF-8, and a stored
    // Windows-1251 body would change its bytes on the next save.
    row.BODY = EventBodyText(q.value(QStringLiteral("BODY")), &row.BODY_CODING);
    // Stays a QVariant, unlike NEW_ID_STATUS below: toInt would turn a null into 0 and the next
    // save would store that 0.
    row.ID_LANG = q.value(QStringLiteral("ID_LANG"));
    row.NEW_ID_STATUS = q.value(QStringLiteral("NEW_ID_STATUS")).toInt();
    return row;
}

bool SaveEventScript(TFrmData &data, TEventScriptRow &row, int oldId)
{
    fb::Transaction &transaction = data.IBTransaction1;
    // A row is new when neither key is known. For a changed row the old key wins: a script
    // renumbered from 7 to 12 comes with ID_EVENT 12 and oldId 7, so the update looks for 7 and
    // sets 12. With oldId 0 the row's own key serves for both.
    const bool isNew = row.ID_EVENT == 0 && oldId == 0;
    const int key = oldId != 0 ? oldId : row.ID_EVENT;
    // The right is asked for the step from inactive to active. Saving a script that is already
    // active, or switching one off, passes without it. The stored state is read here, ahead of the
    // update that would replace it, and the refusal comes before the unit of work starts.
    const bool activates = row.IS_ACT == QLatin1String("T") && (isNew || !wasActive(transaction, key));
    if (activates && !data.Rights[Right::EventSetup]) {
        ShowMessage(msg(MsgId::NoRightForOperation));
        return false;
    }
    TUnitOfWork unit(transaction);
    if (isNew) {
        insertRow(transaction, row);
    } else {
        fb::Query q(transaction, QStringLiteral("update SPR_EVENTS set ID_EVENT = :ID_EVENT, VID = :VID, IDX = :IDX, "
                                                "IS_ACT = :IS_ACT, NAME = :NAME, BODY = :BODY, ID_LANG = :ID_LANG, "
                                                "NEW_ID_STATUS = :NEW_ID_STATUS where ID_EVENT = :OLD_ID"));
        bindRow(q, row);
        q.setParam(QStringLiteral("OLD_ID"), key);
        q.execute();
        // An update that finds no row is no error to the database. The script may have been
        // deleted by someone else while it was being edited, so the count is checked before Commit
        // and the caller learns that nothing was saved.
        if (q.rowsAffected() != 1)
            throw fb::Error(QStringLiteral("SPR_EVENTS has no row %1").arg(key));
    }
    unit.Commit();
    return true;
}

// A key without a row deletes nothing and is not reported, unlike in SaveEventScript: the script
// is gone either way.
void DeleteEventScript(fb::Transaction &transaction, int idEvent)
{
    TUnitOfWork unit(transaction);
    fb::Query q(transaction, QStringLiteral("delete from SPR_EVENTS where ID_EVENT = :id"));
    q.setParam(QStringLiteral("id"), idEvent);
    q.execute();
    unit.Commit();
}

QList<TEventScriptListRow> ListEventScripts(fb::Transaction &transaction, int vid)
{
    QString filter;
    // Three forms of one query: 0 has no condition, 200 becomes "between 200 and 299", and 201
    // becomes "= 201". The parameters below are bound under the same conditions, since a form
    // without :lo or :hi has nothing to bind them to. The body is not selected, so a reader of the
    // list loads it separately by key.
    if (vid != 0)
        filter = vid % 100 == 0 ? QStringLiteral(" where s.VID between :lo and :hi") : QStringLiteral(" where s.VID = :lo");
    fb::Query q(transaction, QStringLiteral("select s.ID_EVENT, s.VID, s.IDX, s.IS_ACT, s.NAME from SPR_EVENTS s") +
                                 filter + QStringLiteral(" order by s.VID, s.IDX"));
    if (vid != 0)
        q.setParam(QStringLiteral("lo"), vid);
    if (vid != 0 && vid % 100 == 0)
        q.setParam(QStringLiteral("hi"), vid + 99);
    q.execute();
    QList<TEventScriptListRow> rows;
    while (q.next())
        rows << TEventScriptListRow{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
                                    q.value(4).toString()};
    return rows;
}

QByteArray EventModuleXml(const TEventScriptRow &row, const QString &version)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(kRoot);
    writer.writeStartElement(kEvent);
    writer.writeAttribute(QStringLiteral("name"), row.NAME);
    writer.writeAttribute(QStringLiteral("ver_prog"), version);
    // Base64 carries the body's bytes unchanged, also when they are Windows-1251, which could not
    // stand as they are in a document that has an encoding of its own. The key, the active flag
    // and ID_LANG are not written: they belong to the database the script comes from.
    writer.writeAttribute(QStringLiteral("body"), StrToBase64(EventBodyBytes(row.BODY, row.BODY_CODING)));
    writer.writeAttribute(QStringLiteral("idx"), QString::number(row.IDX));
    writer.writeAttribute(QStringLiteral("vid"), QString::number(row.VID));
    writer.writeAttribute(QStringLiteral("new_id_status"), QString::number(row.NEW_ID_STATUS));
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

void ExportEventModule(fb::Transaction &transaction, int idEvent, const QString &fileName)
{
    const QByteArray xml = EventModuleXml(LoadEventScript(transaction, idEvent), ProgramVersion);
    // What the import would refuse is not written: the script stays where it
    // is, and the file is left as it was.
    if (xml.size() > MaxEventModuleBytes)
        throw TEventModuleError(msgFormat(MsgId::EventModuleTooLarge, QString::number(MaxEventModuleBytes)));
    // Write answers with the reason of a failure, and an empty text means the file was written.
    if (const QString reason = privatefile::Write(fileName, xml); !reason.isEmpty())
        throw TEventModuleError(msg(MsgId::UiExportFileCreateError) + QStringLiteral(": ") + fileName +
                                QStringLiteral(": ") + reason);
}

QList<TEventScriptRow> ReadEventModule(const QByteArray &xml)
{
    // A module file comes from elsewhere: no entity may multiply it, and no
    // module holds more text than it may have bytes.
    xmlguard::Reader reader(xml, MaxEventModuleBytes);
    QList<TEventScriptRow> rows;
    // Asked anew after each reading step, as the reader can refuse at any point of the document. A
    // refusal is tested ahead of hasError below, so that it is reported as an illegal format and
    // not with the parser's own text.
    const auto refused = [&reader] { return reader.refusal() != xmlguard::Refusal::None; };
    if (!reader.readNextStartElement()) {
        if (refused())
            throw TEventModuleError(msg(MsgId::UiIllegalFileFormat));
        if (reader.hasError())
            throw TEventModuleError(reader.errorString());
        throw TEventModuleError(msg(MsgId::UiIllegalFileFormat));
    }
    if (reader.name() != kRoot)
        throw TEventModuleError(msg(MsgId::UiIllegalFileFormat));
    while (reader.readNextStartElement()) {
        if (reader.name() != kEvent) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = reader.attributes();
        TEventScriptRow row;
        row.NAME = a.value(QStringLiteral("name")).toString();
        try {
            row.BODY = EventBodyText(Base64ToStr(a.value(QStringLiteral("body")).toString()), &row.BODY_CODING);
        } catch (const ConvertError &e) {
            throw TEventModuleError(QString::fromUtf8(e.what()));
        }
        row.IDX = VarToIntDef(a.value(QStringLiteral("idx")).toString());
        row.VID = VarToIntDef(a.value(QStringLiteral("vid")).toString());
        row.NEW_ID_STATUS = VarToIntDef(a.value(QStringLiteral("new_id_status")).toString());
        row.IS_ACT = QStringLiteral("F");
        row.ID_LANG = 0;
        rows.append(row);
        // Moves past the end of this element. Otherwise the next readNextStartElement would meet
        // that end, answer false and finish the loop after the first script.
        reader.skipCurrentElement();
    }
    // The loop ends in the same way at the root's end, on a refusal and on broken XML. Without
    // these two checks a document cut in the middle would give the scripts read so far as if they
    // were all.
    if (refused())
        throw TEventModuleError(msg(MsgId::UiIllegalFileFormat));
    if (reader.hasError())
        throw TEventModuleError(reader.errorString());
    return rows;
}

// Reading and writing are kept apart: a bad third file stops the import while nothing of the first
// two has been inserted. No unit of work is open during the reading either.
int ImportEventModules(fb::Transaction &transaction, const QStringList &fileNames)
{
    QList<TEventScriptRow> rows;
    for (const QString &fileName : fileNames) {
        try {
            rows += ReadEventModule(loadModuleFile(fileName));
        } catch (const TEventModuleError &e) {
            throw TEventModuleError(fileName + QStringLiteral(": ") + e.message());
        } catch (const FileError &e) {
            // The texts of loadModuleFile's FileError already name the file, so no name is put in
            // front here, as it is for the reader's errors above.
            throw TEventModuleError(QString::fromUtf8(e.what()));
        }
    }
    TUnitOfWork unit(transaction);
    for (TEventScriptRow &row : rows)
        insertRow(transaction, row);
    unit.Commit();
    return static_cast<int>(rows.size());
}
