#include "exchange/SettingsArchive.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as a settings archive, or, when they are no zip, as
// its document, and reads every value of what was read by its kind, as the
// import does. A refusal is an ArchiveError (a document type declaration
// among them); a crash, a sanitizer report, a leak, a hang, memory past the
// run's cap or any other exception is a fault.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    using namespace exchange;
    try {
        const SettingsDocument document =
            bytes.startsWith("PK") ? ReadArchive(bytes, QStringLiteral("secret")) : ReadDocument(bytes);
        for (const ArchiveElement &element : document.elements) {
            for (int row = 0; row < element.rowCount(); ++row) {
                for (int i = 0; i < element.width(); ++i) {
                    const QString &value = element.value(row, i);
                    try {
                        switch (element.table().attrs[size_t(i)].kind) {
                        case AttrKind::I:
                            TextToInteger(value);
                            break;
                        case AttrKind::N:
                            TextToNumber(value);
                            break;
                        case AttrKind::D:
                            TextToDate(value);
                            break;
                        case AttrKind::B:
                            Base64ToStr(value);
                            break;
                        case AttrKind::R:
                            TextToRaw(value);
                            break;
                        default:
                            break;
                        }
                    } catch (const ArchiveError &) {
                    }
                }
            }
        }
        // What was read writes and reads back the same.
        if (!(ReadDocument(WriteDocument(document)).elements == document.elements))
            __builtin_trap();
    } catch (const ArchiveError &) {
    }
    return 0;
}
