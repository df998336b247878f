#include "exchange/Mail.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as a letter fetched from the mailbox, as the inbox
// does: the sender and every attachment taken out of its parts. A crash, a
// sanitizer report, a hang or memory past the run's cap is a fault; so is an
// attachment named by no text, or more of them than the bound on parts.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const exchange::ReceivedLetter letter = exchange::ParseLetter(bytes);
    if (letter.attachments.size() > size_t(exchange::MaxLetterParts))
        __builtin_trap();
    for (const exchange::LetterAttachment &attachment : letter.attachments)
        if (attachment.fileName.isNull())
            __builtin_trap();
    return 0;
}
