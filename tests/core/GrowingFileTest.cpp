#include "core/GrowingFile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <mutex>
#include <thread>

namespace {

// A writer appending pieces to a file the reader follows, each piece told
// with Grew(); the reader's sink keeps what it got.
struct Follow
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("growing.bin"));
    std::mutex mutex;
    QByteArray got;
    std::promise<void> firstPiece;
    bool firstTold = false;
    bool refuse = false;

    TGrowingFileReader::Sink sink()
    {
        return [this](const char *data, qint64 size) {
            const std::lock_guard lock(mutex);
            if (refuse)
                return false;
            got.append(data, size);
            if (!firstTold) {
                firstTold = true;
                firstPiece.set_value();
            }
            return true;
        };
    }
};

QByteArray piece(int i)
{
    return QByteArray(4096 + i * 37, char('a' + i % 26));
}

void append(QFile &file, const QByteArray &bytes)
{
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
}

} // namespace

// The file appears only after the reader started and grows in pieces; the
// reader hands on every byte in order and its sum is the finished file's.
TEST(GrowingFileReader, FollowsAFileThatAppearsAndGrowsToItsEnd)
{
    Follow f;
    TGrowingFileReader reader(f.path, f.sink());
    QByteArray written;
    QFile file(f.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 40; ++i) {
        append(file, piece(i));
        written += piece(i);
        reader.Grew();
    }
    file.close();
    ASSERT_TRUE(reader.Finish());
    EXPECT_EQ(f.got, written);
    const std::optional<TFileSum> whole = FileSum(f.path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(reader.Size(), whole->size);
    EXPECT_EQ(reader.Crc(), whole->crc);
}

// A writer that goes back to change what was already read leaves a file
// whose sum is not the reader's: the caller knows to read it again.
TEST(GrowingFileReader, AChangeBehindTheReaderShowsInTheSum)
{
    Follow f;
    QFile file(f.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    append(file, piece(0));
    TGrowingFileReader reader(f.path, f.sink());
    reader.Grew();
    f.firstPiece.get_future().wait();
    ASSERT_TRUE(file.seek(0));
    append(file, QByteArray("changed"));
    ASSERT_TRUE(file.seek(file.size()));
    append(file, piece(1));
    file.close();
    ASSERT_TRUE(reader.Finish());
    const std::optional<TFileSum> whole = FileSum(f.path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(reader.Size(), whole->size);
    EXPECT_NE(reader.Crc(), whole->crc);
}

TEST(GrowingFileReader, FailsWhenTheFileNeverCameOrTheSinkRefuses)
{
    {
        Follow f;
        TGrowingFileReader reader(f.path, f.sink());
        EXPECT_FALSE(reader.Finish());
        EXPECT_FALSE(FileSum(f.path));
    }
    {
        Follow f;
        f.refuse = true;
        QFile file(f.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        append(file, piece(0));
        TGrowingFileReader reader(f.path, f.sink());
        EXPECT_FALSE(reader.Finish());
    }
}

// A writer that fails never says it finished: the reader is stopped where it
// is, and going away does not wait for a file that will not grow.
TEST(GrowingFileReader, EndsWithoutTheWritersFinish)
{
    Follow f;
    QFile file(f.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    append(file, piece(0));
    {
        TGrowingFileReader reader(f.path, f.sink());
        f.firstPiece.get_future().wait();
    }
    const std::lock_guard lock(f.mutex);
    EXPECT_EQ(f.got, piece(0));
}
