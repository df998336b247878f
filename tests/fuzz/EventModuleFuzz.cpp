#include "orders/EventScriptsModule.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as an event-script module file (".zlm") the way the
// import does, then writes each script as the export does and reads it back:
// the same script, its body byte for byte. A refusal is an answer; a crash,
// a sanitizer report, a leak, a hang, memory past the run's cap or a script
// that comes back otherwise is a fault.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<TEventScriptRow> rows;
    try {
        rows = ReadEventModule(xml);
    } catch (const TEventModuleError &) {
        return 0;
    }
    for (const TEventScriptRow &row : rows) {
        if (row.IS_ACT != QLatin1String("F") || row.ID_LANG != QVariant(0))
            __builtin_trap();
        QList<TEventScriptRow> again;
        try {
            again = ReadEventModule(EventModuleXml(row, QStringLiteral("1.2.3.4")));
        } catch (const TEventModuleError &) {
            __builtin_trap();
        }
        if (again.size() != 1)
            __builtin_trap();
        const TEventScriptRow &back = again.front();
        if (back.NAME != row.NAME || back.VID != row.VID || back.IDX != row.IDX || back.NEW_ID_STATUS != row.NEW_ID_STATUS ||
            back.BODY_CODING != row.BODY_CODING ||
            EventBodyBytes(back.BODY, back.BODY_CODING) != EventBodyBytes(row.BODY, row.BODY_CODING))
            __builtin_trap();
    }
    return 0;
}
