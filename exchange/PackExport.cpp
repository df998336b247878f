/*
 * Builds an order package archive in memory and writes finished bytes to disk. MakePackArchive
 * goes from document to XML to zip, reading the database through the caller's transaction; its
 * result is what SaveWhole stores.
 */
#include "exchange/PackExport.h"

#include "core/Messages.h"
#include "exchange/PackArchive.h"
#include "platform/file/PrivateFile.h"

namespace exchange {

QByteArray MakePackArchive(fb::Transaction &transaction, const PackExportRequest &request, const PackProgress &progress)
{
    const QByteArray xml = WritePackXml(MakePackDocument(transaction, request.header, request.content, progress));
    if (progress)
        progress(msg(MsgId::PackageSendCompressing));
    return PackZip(PackBaseName(request.targetPath), xml, request.password);
}

void SaveWhole(const QString &path, const QByteArray &bytes)
{
    const QString error = privatefile::Write(path, bytes);
    if (!error.isEmpty())
        throw PackError(msgFormat(MsgId::PackSaveError, path, error));
}

QStringList RotateRecipients(const QString &typed, const QStringList &remembered)
{
    QStringList out;
    const QString t = typed.trimmed();
    if (!t.isEmpty())
        out << t;
    // Remembered entries are compared untrimmed; with eleven in the list the rest drop off.
    for (const QString &r : remembered)
        if (r != t && !r.isEmpty() && out.size() < 11)
            out << r;
    return out;
}

} // namespace exchange
