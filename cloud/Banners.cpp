/*
 * Keeps the cloud's banner pictures on disk and their links in the registry, and shows them in a
 * label. SaveBanner writes both parts; Load later hashes the files it scans and joins each to its
 * link through that hash. TBanners is a snapshot: SaveBanner and DeleteBanner change only disk and
 * registry, so a new Load is needed to see their effect. ShowNextStrip moves StripPos, and
 * StripLink reads the link there.
 */
#include "cloud/Banners.h"

#include "platform/file/PrivateFile.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/forms/StartUp.h"
#include "platform/registry/Registry.h"
#include "platform/rtf/PictureDecode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>

#include <stdexcept>

namespace {

const QString kBannersKey = QStringLiteral("Banners");

// A banner file that cannot be read or is no picture.
class EBannerError : public std::runtime_error
{
public:
    explicit EBannerError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A registry value name holds no key separator.
bool isValueName(const QString &id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\'));
}

// The name is appended to the folder path, so whatever could lead out of that folder is refused.
// The ".." test matches anywhere, so "a..b.png" is refused too.
bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QLatin1String(".."));
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw EBannerError(file.errorString() + QStringLiteral(": ") + path);
}

} // namespace

QString BannersFolder()
{
    return GetDataFolder() + QStringLiteral("Banners/");
}

void TBanners::Load()
{
    // Cleared first, so that a scan cut short leaves nothing of the previous Load behind.
    Splash = TQXBannerImgs();
    Strip.clear();
    StripPos = -1;

    const reg::Key links = reg::Key::create(kBannersKey);
    const QString folder = BannersFolder();
    QDir().mkpath(folder);
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files | QDir::Hidden, QDir::NoSort);
    // The try encloses the whole loop, so files listed after the first bad one are not looked at.
    // The listing is unsorted: which banners are kept then depends on the directory's order.
    try {
        for (const QString &name : files) {
            TQXBannerImgs banner;
            banner.FileName = folder + name;
            QFile file(banner.FileName);
            if (!file.open(QIODevice::ReadOnly))
                throw EBannerError(file.errorString() + QStringLiteral(": ") + banner.FileName);
            const QByteArray bytes = file.readAll();
            // The link is found only if SaveBanner was given this same lower-case hex hash as the
            // id.
            banner.Id = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());

            // Weighed by its header, not decoded: a banner is told by its
            // size, and one whose decoding costs past a picture's bounds is
            // never decoded (it would be at every start, and when shown).
            const std::optional<picture::Cost> cost = picture::Measure(bytes);
            if (!cost)
                throw EBannerError(QStringLiteral("No picture: ") + banner.FileName);
            if (!picture::Within(*cost, {}))
                throw EBannerError(QStringLiteral("Decoding costs more than a picture may: ") + banner.FileName);
            if (links.valueExists(banner.Id))
                banner.Link = links.readString(banner.Id);

            if (cost->size == QSize(500, 353)) {
                Splash = banner;
            } else if (cost->size == QSize(410, 53)) {
                Strip.append(banner);
                // ShowNextStrip advances before it shows: with three strip pictures the calls
                // after Load show index 1, 2, 0.
                StripPos = 0;
            }
        }
    } catch (const std::exception &e) {
        WriteLogCode(QLatin1Char('E'), ExceptionClassName(e) + QLatin1Char(' ') +
                                           msg(MsgId::BannersErrorWithMessage) + QStringLiteral(": ") +
                                           QString::fromUtf8(e.what()));
    }
}

bool SaveBanner(const QString &fileName, const QByteArray &body, const QString &link, const QString &id)
{
    if (!isBareFileName(fileName) || !isValueName(id))
        return false;
    const QString folder = BannersFolder();
    QDir().mkpath(folder);
    // Written whole or not at all: a broken transfer leaves no half picture.
    if (const QString reason = privatefile::Write(folder + fileName, body); !reason.isEmpty())
        throw EBannerError(reason + QStringLiteral(": ") + folder + fileName);
    // The file is already in place here: if the link cannot be written, the picture stays in the
    // folder without it.
    reg::Key links = reg::Key::create(kBannersKey);
    if (!links.writeString(id, link))
        throw EBannerError(kBannersKey + QStringLiteral(": ") + id);
    return true;
}

void DeleteBanner(const TBanners &loaded, const QString &id)
{
    const QString key = id.trimmed();
    if (key.isEmpty() || !isValueName(key))
        return;
    reg::Key links = reg::Key::open(kBannersKey);
    if (links.valueExists(key))
        links.deleteValue(key);
    if (!loaded.Splash.FileName.isEmpty() && loaded.Splash.Id == key) {
        removeFile(loaded.Splash.FileName);
        return;
    }
    // Stops at the first match. Copies of one picture under different names share an id, so a
    // further copy keeps its file.
    for (const TQXBannerImgs &banner : loaded.Strip)
        if (banner.Id == key) {
            removeFile(banner.FileName);
            return;
        }
}

void TBanners::ShowNextStrip(QLabel *image)
{
    if (Strip.isEmpty()) {
        image->hide();
        return;
    }
    // Wraps to 0 after the last index. StripPos moves even when the picture then fails to load, so
    // the next call tries the following one instead of sticking at a missing file.
    StripPos = StripPos + 1 < Strip.size() ? StripPos + 1 : 0;
    QPixmap picture;
    if (!picture.load(Strip.at(StripPos).FileName)) {
        image->hide();
        return;
    }
    image->setPixmap(picture);
    image->show();
}

QString TBanners::StripLink() const
{
    return StripPos >= 0 && StripPos < Strip.size() ? Strip.at(StripPos).Link : QString();
}
