#include "cloud/Branch.h"
#include "cloud/MemTableStream.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as the table stream the tasks service sends inside a
// leaf (the measurements, their files): read whole, every value looked up by
// its field's name, written again and read back to the same table. A refusal
// is an answer; a crash, a sanitizer report, a leak, a hang, memory past the
// run's cap or a table that does not come back as it was read is a fault.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char *>(data), qsizetype(size));
    TMemTable table;
    try {
        table = ReadMemTable(stream);
    } catch (const TMemTableError &) {
        return 0;
    }
    // As the measurements window finds its fields: names are unique
    // whatever their case, so each name finds its own field.
    for (size_t i = 0; i < table.fields.size(); ++i)
        if (table.fieldIndex(table.fields[i].name) != int(i))
            __builtin_trap();
    // Inside a leaf of bytes, as the service's tree carries it.
    TLeaf leaf;
    leaf.SetValue(stream);
    if (leaf.LeafType != LeafBytes || leaf.GetValue().toByteArray() != stream)
        __builtin_trap();
    // Written again, the table reads as it was: the second writing is the
    // first byte for byte (a value not a number compares unequal to itself).
    const QByteArray again = WriteMemTable(table);
    const TMemTable reread = ReadMemTable(again);
    if (reread.fields != table.fields || reread.recordCount() != table.recordCount() ||
        WriteMemTable(reread) != again)
        __builtin_trap();
    return 0;
}
