#include "model/IzdDocument.h"
#include "model/QXIzd.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Reads arbitrary bytes as a product document. What loads must write a
// document that loads again and writes the same bytes: the undo snapshot
// relies on it, and so does the recalculation that follows it. A crash, a
// sanitizer report, a leak, a hang or a product that does not come back the
// same is a fault.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString message;
    const std::unique_ptr<TQXIzd> izd =
        LoadIzdDocument(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), nullptr, message);
    if (!izd)
        return 0;
    const QByteArray first = SaveIzdDocument(*izd);
    const std::unique_ptr<TQXIzd> again = LoadIzdDocument(first, nullptr, message);
    if (!again) {
        std::fprintf(stderr, "written document does not load: %s\n%s\n", qPrintable(message),
                     first.constData());
        std::abort();
    }
    const QByteArray second = SaveIzdDocument(*again);
    if (second != first) {
        std::fprintf(stderr, "written document changes on reading:\n%s\n%s\n", first.constData(),
                     second.constData());
        std::abort();
    }
    // An undo rebuilds the product from its document and recalculates it.
    again->Recalc(false);
    return 0;
}
