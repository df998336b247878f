/*
 * Carries out the settings export and import, reporting to the window through the callbacks of
 * ObmenContext. An export reads the database into a document, packs it into the exchange folder
 * and then, by vidObmen, stops there, uploads it by FTP or hands it to the cloud. An import first
 * counts the other sessions, then gets the archive where it has to, and a common last step reads
 * it and replaces the settings. Cloud answers may come after the call has returned, so their
 * handlers hold copies of the fields and the context. A path that returns early must have called
 * done or left that to a cloud handler.
 */
#include "exchange/ObmenRun.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/Log.h"
#include "core/MsgBox.h"
#include "exchange/SettingsImport.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace exchange {

namespace {

void setStatus(const ObmenContext &context, const QString &text)
{
    // The callback is optional: a context without one runs the exchange silently.
    if (context.status)
        context.status(text);
}

void setProgress(const ObmenContext &context, int position, int maximum = ProgressSteps)
{
    if (context.progress)
        context.progress(position, maximum);
}

// Scales the bytes to thousandths for the bar: 3 of 4 million bytes gives 750 of 1000. The
// returned function keeps a reference to context, so it must not outlive it; here it is passed
// straight into calls whose result is awaited.
TransferProgress transferProgress(const ObmenContext &context)
{
    return [&context](qint64 done, qint64 total) {
        // A total of zero or less gives no share to show and would break the division, so the bar
        // stays where it is.
        if (total > 0)
            setProgress(context, int(done * 1000 / total), 1000);
    };
}

QString lines(MsgId first, MsgId second)
{
    return msg(first) + QLatin1Char('\n') + msg(second);
}


QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ArchiveError(msg(MsgId::ExchangeFileNotFound) + path);
    // Checked before reading, so that an oversized file is refused without being loaded; a file of
    // exactly MaxDownloadSize still passes.
    if (file.size() > MaxDownloadSize)
        throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
    return file.readAll();
}

// Compares canonical paths, so that links, ".." and relative spellings of one file come out equal.
// The canonical path of a missing file is empty, and the first test keeps two missing files from
// counting as the same one.
bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Fetches the archive from the repository into the folder; false when it
// did not come.
bool fetch(const ObmenFields &fields, const ObmenContext &context, const QString &archivePath)
{
    try {
        QByteArray bytes;
        // With outVid 1 the bytes come by FTP; otherwise httpAddress decides, and an address
        // naming a file on this machine is read directly without any connection.
        if (fields.outVid == 1) {
            setStatus(context, msg(MsgId::ExchangeConnectingFtp));
            setStatus(context, msg(MsgId::ExchangeLoadingFile));
            bytes = FtpDownload(fields.download, transferProgress(context));
            setStatus(context, msg(MsgId::ExchangeDownloadDoneClosing));
        } else if (const std::optional<QString> file = LocalFileOf(fields.httpAddress)) {
            bytes = readFile(*file);
        } else {
            setStatus(context, msg(MsgId::ExchangeConnectingServer));
            setStatus(context, msg(MsgId::ExchangeDownloading));
            bytes = HttpGet(fields.httpAddress, fields.allowPlainHttp, transferProgress(context));
        }
        // Written only when the bytes are complete: a failed download throws earlier and goes to
        // the handlers below, which turn it into false for RunImport.
        SaveArchive(archivePath, bytes);
        setProgress(context, 0);
        return true;
    } catch (const TransferError &e) {
        // A server that could not be reached gets the general FTP message first; the reason itself
        // is reported in either case.
        if (e.notConnected() && fields.vidObmen == 1 && fields.outVid == 1)
            ShowMessage(msg(MsgId::ExchangeFtpError));
        ReportError(e);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    return false;
}

// Names the report templates the archive carries and asks whether they may
// replace the database's; true when it carries none.
bool confirmReports(const SettingsDocument &document)
{
    const ArchiveElement *reports = document.find(*FindArchiveTable(u"spr_rep_forms"));
    if (!reports || reports->rowCount() == 0)
        return true;
    const int name = reports->table().attrIndex(u"form_name");
    QStringList names;
    // At most ten names are listed to keep the question readable. With 12 templates it shows ten
    // names and "...", while the count passed to the message is still 12.
    for (int row = 0; row < reports->rowCount() && row < 10; ++row)
        names << QLatin1Char('"') + reports->value(row, name) + QLatin1Char('"');
    if (reports->rowCount() > 10)
        names << QStringLiteral("...");
    return AskQuestion(msgFormat(MsgId::ExchangeConfirmReports, reports->rowCount(), names.join(QStringLiteral(", ")))) ==
           MsgAnswer::Yes;
}

} // namespace

std::optional<QString> LocalFileOf(const QString &address)
{
    const QString text = address.trimmed();
    const QUrl url(text);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (QDir::isAbsolutePath(text) && !text.contains(QLatin1String("://")))
        return text;
    return std::nullopt;
}

RepositoryPlace PlaceOf(const QString &address)
{
    // Tested before the scheme, because a drive letter would otherwise be taken for one and the
    // file would end up as Web. An address with no scheme at all does count as Web.
    if (LocalFileOf(address))
        return RepositoryPlace::File;
    const QString scheme = QUrl(address.trimmed()).scheme().toLower();
    return scheme == QLatin1String("ftp") || scheme == QLatin1String("ftps") ? RepositoryPlace::Ftp
                                                                             : RepositoryPlace::Web;
}

FtpPlace FtpPlaceOf(const QString &address)
{
    const QUrl url(address.trimmed());
    FtpPlace place;
    place.server = url.scheme().toLower() + QStringLiteral("://") + url.host();
    // QUrl gives -1 when the address names no port; the server text then has none either.
    if (url.port() != -1)
        place.server += QLatin1Char(':') + QString::number(url.port());
    const QString path = url.path(QUrl::FullyDecoded);
    // Keeps everything up to the last slash, so a folder must be written with its closing slash:
    // "/a/b" gives "/a/". Without any slash the index is -1 and the folder comes out empty.
    place.folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    place.user = url.userName(QUrl::FullyDecoded);
    place.password = url.password(QUrl::FullyDecoded);
    return place;
}

namespace {

// An export stopped by an error: the error is shown and the run ends unsent.
void exportFailed(const ObmenContext &context, const std::exception &e, const std::function<void(bool)> &done)
{
    setStatus(context, QString());
    ReportError(e);
    done(false);
}

// The shared ending of the file, FTP and cloud exports, so that the three close with the same
// message and log entry.
void exportFinished(const ObmenContext &context, const std::function<void(bool)> &done)
{
    setStatus(context, QString());
    ShowMessage(msg(MsgId::ExportFinished));
    WriteLog(msg(MsgId::ExchangeExportDone));
    done(true);
}

// The export once the cloud, when it is the way, is there.
void exportArchive(const ObmenFields &fields, const ObmenContext &context, std::function<void(bool)> done)
{
    try {
        QDir().mkpath(fields.localPath);
        const QString archivePath = ArchivePathIn(fields.localPath);
        setStatus(context, msg(MsgId::ExchangeCreatingFile));
        WriteLog(msg(MsgId::ExchangeCreatingFile));
        ExportOptions options;
        options.movePred = fields.movePred;
        options.moveRep = fields.moveRep;
        options.version = context.programVersion;
        // The tables are read one by one while other workstations may change
        // them: one view of the database keeps the archive one state of it
        // (no price without its material, no material without its prices).
        fb::Transaction snapshot(context.transaction->connection(),
                                 {fb::TransactionOptions::Snapshot, false, true});
        const SettingsDocument document =
            ExportSettings(snapshot, options, [&context](int position, const QString &text) {
                setProgress(context, position);
                setStatus(context, text);
            });
        // The document now holds what was read, so the snapshot ends before the slower packing and
        // sending and does not stay open meanwhile.
        snapshot.commit();
        if (context.commitWork)
            context.commitWork();
        setProgress(context, ProgressSteps);
        setStatus(context, msg(MsgId::ExchangeWritingFile));
        const QByteArray xml = WriteDocument(document);
        setStatus(context, msg(MsgId::ExchangeArchiving));
        const QByteArray zip = PackArchive(xml);
        // The archive is saved whichever way was chosen; for kind 0 this is the whole delivery,
        // and neither branch below applies.
        SaveArchive(archivePath, zip);
        // The bar starts again from zero, since an upload counts its own bytes on another scale.
        setProgress(context, 0);

        if (fields.vidObmen == 1) {
            setStatus(context, msg(MsgId::ExchangeConnectingFtp));
            // Catches transfer failures alone; other exceptions go on to the outer handler. Both
            // ways call done(false) and return, so exportFinished is not reached after a failure.
            try {
                setStatus(context, msg(MsgId::ExchangeDeletingOldFile));
                setStatus(context, msg(MsgId::ExchangeStartSending));
                FtpUpload(fields.upload, zip, transferProgress(context));
                setStatus(context, msg(MsgId::ExchangeSentClosing));
            } catch (const TransferError &e) {
                // The archive stays in the folder; the upload's failure is said, not hidden.
                setStatus(context, QString());
                ReportError(e, msg(MsgId::ExchangeFtpError));
                done(false);
                return;
            }
        } else if (fields.vidObmen == 2) {
            setStatus(context, msg(MsgId::ExchangeSendingToCloud));
            // The window answers while the cloud takes the archive.
            context.cloud->Publish(zip, context.window, [context, done](int version) {
                // The handler needs its own try, as the outer one no longer covers it once
                // exportArchive has returned.
                try {
                    if (version < 1) {
                        ShowMessage(msg(MsgId::ExchangeSendError));
                    } else {
                        const QDateTime now = QDateTime::currentDateTime();
                        // These are the same two constants a cloud import sets: the version
                        // number, and the time at which this database met it.
                        SetSprConst(*context.transaction, QStringLiteral("NSTR_VER"), QLatin1Char('I'), {}, version, 0, {});
                        SetSprConst(*context.transaction, QStringLiteral("NSTR_DATETIME"), QLatin1Char('D'), {}, 0, 0, now);
                        if (context.settingsVersionChanged)
                            context.settingsVersionChanged(version);
                    }
                } catch (const std::exception &e) {
                    exportFailed(context, e, done);
                    return;
                }
                exportFinished(context, done);
            });
            // Leaves the ending to the handler; going on to exportFinished would announce the
            // export and call done too early, and then a second time.
            return;
        }
    } catch (const std::exception &e) {
        exportFailed(context, e, done);
        return;
    }
    exportFinished(context, done);
}

} // namespace

void RunExport(const ObmenFields &fields, const ObmenContext &context, std::function<void(bool)> done)
{
    // Only the cloud has to be asked for its connection first; the other kinds run to their end
    // within this call.
    if (fields.vidObmen != 2) {
        exportArchive(fields, context, std::move(done));
        return;
    }
    // The ending is passed in as a parameter so that the same refusal serves both a missing cloud
    // client and a later answer of not connected.
    const auto unavailable = [](const std::function<void(bool)> &end) {
        ShowMessage(lines(MsgId::ExchangeCloudUnavailable, MsgId::ExchangeSetUpCloud));
        end(false);
    };
    if (!context.cloud) {
        unavailable(done);
        return;
    }
    // Everything is captured by copy, since the answer may come when the caller's fields and
    // context are gone.
    context.cloud->Connected(context.window, [fields, context, done, unavailable](bool connected) {
        if (connected)
            exportArchive(fields, context, done);
        else
            unavailable(done);
    });
}

namespace {

// The sessions of other workstations attached to the database.
int otherUsers(const ObmenContext &context)
{
    // The program's own readers neither attach nor let go while they are counted.
    std::unique_lock<std::mutex> held;
    // The lock lives to the end of the function and so spans both counts. A reader attaching
    // between them would be subtracted without having been counted, and could hide another
    // workstation.
    if (context.holdOwnAttachments)
        held = context.holdOwnAttachments();
    int others = OtherAttachments(*context.transaction);
    // With 3 attachments found and 2 of them the program's own, 1 is left, which is enough to stop
    // an import.
    if (context.ownAttachments)
        others -= context.ownAttachments();
    return others;
}

// The import of the archive in the folder.
void importArchive(const ObmenFields &fields, int mode, const ObmenContext &context, const QString &archivePath,
                   const std::function<void(bool)> &done)
{
    // Reached when an archive chosen by path or expected in the folder is not there; the database
    // has not been changed yet.
    if (!QFile::exists(archivePath)) {
        ShowMessage(msg(MsgId::ExchangeFileNotFound) + archivePath);
        ShowMessage(msg(MsgId::ExchangeNotLoaded));
        done(false);
        return;
    }
    ImportResult result;
    try {
        setStatus(context, msg(MsgId::ExchangeUnpacking));
        const QByteArray zip = readFile(archivePath);
        // The archive is unpacked into the memory as it is read.
        setStatus(context, msg(MsgId::ExchangeLoadingIntoMemory));
        SettingsDocument document;
        try {
            // The cloud password is given in mode 2 only; in the other modes the archive is read
            // with a null one.
            document = ReadArchive(zip, mode == 2 ? fields.cloudPassword : QString());
        } catch (const ArchiveError &e) {
            setStatus(context, QString());
            ReportError(e);
            ShowMessage(msg(MsgId::ExchangeNotLoaded));
            done(false);
            return;
        }
        // What the session has pending is published first: the import runs in
        // a transaction of its own.
        if (context.commitWork)
            context.commitWork();
        ImportOptions options;
        options.movePred = fields.movePred;
        options.moveRep = fields.moveRep;
        options.moveBlank = fields.moveBlank;
        // The archive installed with the program, read where it lies or copied from there.
        const std::optional<QString> copied = fields.vidObmen == 1 ? LocalFileOf(fields.httpAddress) : std::nullopt;
        options.trusted = !context.trustedArchive.isEmpty() && mode == 1 &&
                          sameFile(copied.value_or(archivePath), context.trustedArchive);
        if (fields.vidObmen == 2 && context.cloud)
            options.cloudCoefficient = context.cloud->PriceCoefficient();
        // Report templates from elsewhere replace the database's only when the user agrees.
        if (options.moveRep && !options.trusted && !confirmReports(document))
            options.moveRep = false;
        // Another workstation may have attached while the archive came or
        // the user was asked.
        if (otherUsers(context) > 0) {
            setStatus(context, QString());
            WriteLog(msg(MsgId::ExchangeUsersAttached));
            ShowMessage(msg(MsgId::ExchangeUsersAttached));
            ShowMessage(msg(MsgId::ExchangeNotLoaded));
            done(false);
            return;
        }
        // Given the connection rather than the session's transaction. An exception from here goes
        // to the handler below and ends the run as not loaded.
        result = ImportSettings(context.transaction->connection(), document, options,
                                [&context](int position, const QString &text) {
                                    setProgress(context, position);
                                    setStatus(context, text);
                                });
        setProgress(context, 0);
    } catch (const std::exception &e) {
        setStatus(context, QString());
        ReportError(e);
        ShowMessage(msg(MsgId::ExchangeNotLoaded));
        done(false);
        return;
    }

    setStatus(context, QString());
    WriteLog(msg(MsgId::ExchangeOperationDone));
    // The settings are in: what fails after this is said, and they stay.
    RunReported([&] {
        if (context.afterImport)
            context.afterImport();
        if (fields.vidObmen == 2 && context.cloud) {
            const int version = context.cloud->Version();
            SetSprConst(*context.transaction, QStringLiteral("NSTR_VER"), QLatin1Char('I'), {}, version, 0, {});
            SetSprConst(*context.transaction, QStringLiteral("NSTR_DATETIME"), QLatin1Char('D'), {}, 0, 0,
                        QDateTime::currentDateTime());
            if (context.settingsVersionChanged)
                context.settingsVersionChanged(version);
        }
        // The result of RunReported is not looked at: even when a step above fails, the run goes
        // on to done(true), because the settings have been replaced.
        return true;
    });
    ShowMessage(msg(MsgId::ExchangeOperationDone));
    // Said only when the import did switch scripts off, so that the user learns why they no longer
    // run.
    if (result.eventsSwitchedOff > 0)
        ShowInfo(msg(MsgId::ExchangeScriptsInactive));
    done(true);
}

} // namespace

void RunImport(const ObmenFields &fields, int mode, const ObmenContext &context, std::function<void(bool)> done)
{
    QDir().mkpath(fields.localPath);
    // A kind 0 import may name its own archive, which is then read where it lies; in the other
    // cases it is the archive in the exchange folder.
    const QString archivePath = fields.vidObmen == 0 && !fields.archiveFile.isEmpty() ? fields.archiveFile
                                                                                      : ArchivePathIn(fields.localPath);
    bool ok = true;
    int others = 0;
    // The lambda returns true whatever the count is, so a false result means the counting itself
    // failed. That stops the import too, as unknown sessions could be attached.
    if (!RunReported([&] {
            others = otherUsers(context);
            return true;
        })) {
        ok = false;
    } else if (others > 0) {
        WriteLog(msg(MsgId::ExchangeUsersAttached));
        ShowMessage(msg(MsgId::ExchangeUsersAttached));
        // The question comes last in the chain, so the user is not asked about an import that
        // attached sessions would stop anyway. Modes 1 and 2 skip it.
        ok = false;
    } else if (mode == 0 &&
               AskQuestion(lines(MsgId::ExchangeOldWillBeDeleted, MsgId::ExchangeAskLoad)) != MsgAnswer::Yes) {
        ok = false;
    }
    // Done after the checks, so that a refused import leaves the earlier download in place.
    if (ok && fields.vidObmen == 1 && QFile::exists(archivePath))
        QFile::remove(archivePath);
    // Holds a copy of context because the cloud handler below uses it as well, possibly after
    // RunImport has returned.
    const auto notLoaded = [context](const std::function<void(bool)> &end) {
        setStatus(context, QString());
        ShowMessage(msg(MsgId::ExchangeNotLoaded));
        end(false);
    };
    if (!ok) {
        notLoaded(done);
        return;
    }
    if (fields.vidObmen == 2) {
        WriteLog(msg(MsgId::ExchangeLoadingFromCloud));
        setStatus(context, msg(MsgId::ExchangeConnectingCloud));
        // The window answers while the archive comes.
        const auto fetched = [fields, mode, context, archivePath, done, notLoaded](const QByteArray &bytes) {
            // An empty array stands both for a cloud that has nothing and for a missing cloud
            // client; it must not be saved over the archive in the folder.
            if (bytes.isEmpty()) {
                ShowMessage(msg(MsgId::ExchangeCloudGetError));
                setStatus(context, QString());
                done(false);
                return;
            }
            // Saving can fail when RunImport is no longer on the stack, so the error is reported
            // here instead of escaping into the cloud client.
            try {
                SaveArchive(archivePath, bytes);
                setProgress(context, 0);
            } catch (const std::exception &e) {
                ReportError(e);
                notLoaded(done);
                return;
            }
            // The saved file is read back from the folder, which lets a cloud archive take the
            // same path as one from a file or a server.
            importArchive(fields, mode, context, archivePath, done);
        };
        // Without a client the handler is called directly with no bytes, so that case ends with
        // the same message and one done(false).
        if (context.cloud)
            context.cloud->Fetch(context.window, fetched);
        else
            fetched(QByteArray());
        return;
    }
    // The fetch runs for kind 1 alone and blocks until the file is saved or has failed; kind 0
    // goes straight on to importArchive, which itself reports a missing file.
    if (fields.vidObmen == 1 && !fetch(fields, context, archivePath)) {
        notLoaded(done);
        return;
    }
    importArchive(fields, mode, context, archivePath, std::move(done));
}

} // namespace exchange
