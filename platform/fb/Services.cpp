#include "platform/fb/Services.h"

#include "platform/fb/Error.h"
#include "platform/fb/ParamBuffer.h"
#include "platform/fb/StaleErrno.h"

#include <ibase.h>

#include <QFile>

namespace fb {

namespace {

struct Target
{
    QByteArray service; // "service_mgr" or "host/port:service_mgr"
    QByteArray path;    // the database as the engine doing the work sees it
};

Target splitTarget(const QString &database)
{
    // A local path is absolute or relative; anything else before the first
    // colon is a server.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (database.startsWith(QLatin1Char('/')) || colon <= 0)
        return {QByteArrayLiteral("service_mgr"), QFile::encodeName(database)};
    return {database.left(colon).toUtf8() + ":service_mgr", QFile::encodeName(database.mid(colon + 1))};
}

class Service
{
public:
    Service(const QByteArray &name, const ConnectionParams &params)
    {
        ParamBuffer spb(isc_spb_version);
        spb.tag(isc_spb_current_version);
        if (!params.user.isEmpty())
            spb.string(isc_spb_user_name, params.user.toUtf8());
        if (!params.password.isEmpty())
            spb.string(isc_spb_password, params.password.toUtf8());
        ISC_STATUS_ARRAY status;
        clearStaleErrno();
        isc_service_attach(status, 0, name.constData(), &m_handle, spb.size(), spb.data());
        check(status);
    }

    ~Service()
    {
        ISC_STATUS_ARRAY status;
        clearStaleErrno();
        isc_service_detach(status, &m_handle);
    }

    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void run(const ParamBuffer &request, const LineCallback &onLine)
    {
        ISC_STATUS_ARRAY status;
        isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(request.size()), request.data());
        check(status);

        // One line per query until the service reports an empty one; a
        // failed service reports its error on the query.
        const char items[] = {isc_info_svc_line};
        char buffer[4096];
        for (;;) {
            isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            check(status);
            if (buffer[0] != isc_info_svc_line)
                throw Error(QStringLiteral("Unexpected answer from the service manager"));
            const int length = static_cast<int>(isc_vax_integer(buffer + 1, 2));
            if (length == 0)
                return;
            if (onLine)
                onLine(QString::fromUtf8(buffer + 3, length));
        }
    }

private:
    isc_svc_handle m_handle = 0;
};

} // namespace

void backupDatabase(const ConnectionParams &database, const QString &backupFile, const LineCallback &onLine)
{
    const Target target = splitTarget(database.database);
    ParamBuffer request;
    request.tag(isc_action_svc_backup)
        .longString(isc_spb_dbname, target.path)
        .longString(isc_spb_bkp_file, QFile::encodeName(backupFile))
        .tag(isc_spb_verbose);
    Service(target.service, database).run(request, onLine);
}

void restoreDatabase(const QString &backupFile, const ConnectionParams &database, const LineCallback &onLine)
{
    const Target target = splitTarget(database.database);
    ParamBuffer request;
    request.tag(isc_action_svc_restore)
        .longString(isc_spb_bkp_file, QFile::encodeName(backupFile))
        .longString(isc_spb_dbname, target.path)
        .rawNumber(isc_spb_options, isc_spb_res_create)
        .tag(isc_spb_verbose);
    Service(target.service, database).run(request, onLine);
}

} // namespace fb
