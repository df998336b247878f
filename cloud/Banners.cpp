#include "cloud/Banners.h"

#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/forms/StartUp.h"
#include "platform/registry/Registry.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <stdexcept>

TQXBannerImgs SplashBanner;
QList<TQXBannerImgs> StripBanners;
int StripPos = -1;

namespace {

const QString kBannersKey = QStringLiteral("Banners");

// A banner file that cannot be read or is no picture.
class EBannerError : public std::runtime_error
{
public:
    explicit EBannerError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace

QString BannersFolder()
{
    return GetDataFolder() + QStringLiteral("Banners/");
}

void LoadBanners()
{
    SplashBanner = TQXBannerImgs();
    StripBanners.clear();
    StripPos = -1;

    const reg::Key links = reg::Key::create(kBannersKey);
    const QString folder = BannersFolder();
    QDir().mkpath(folder);
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files | QDir::Hidden, QDir::NoSort);
    try {
        for (const QString &name : files) {
            TQXBannerImgs banner;
            banner.FileName = folder + name;
            QFile file(banner.FileName);
            if (!file.open(QIODevice::ReadOnly))
                throw EBannerError(file.errorString() + QStringLiteral(": ") + banner.FileName);
            const QByteArray bytes = file.readAll();
            banner.Id = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());

            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            QImage picture;
            if (!reader.read(&picture))
                throw EBannerError(reader.errorString() + QStringLiteral(": ") + banner.FileName);
            if (links.valueExists(banner.Id))
                banner.Link = links.readString(banner.Id);

            if (picture.size() == QSize(500, 353)) {
                SplashBanner = banner;
            } else if (picture.size() == QSize(410, 53)) {
                StripBanners.append(banner);
                StripPos = 0;
            }
        }
    } catch (const std::exception &e) {
        WriteLogCode(QLatin1Char('E'), ExceptionClassName(e) + QLatin1Char(' ') +
                                           msg(MsgId::BannersErrorWithMessage) + QStringLiteral(": ") +
                                           QString::fromUtf8(e.what()));
    }
}
