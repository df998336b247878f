#pragma once

#include "cloud/Banners.h"
#include "tests/core/TempHome.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

// A PNG of that size; the colour makes files of one size differ.
inline QByteArray BannerPng(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Puts a file into the banner folder; its full path.
inline QString PutBanner(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(BannersFolder());
    QFile file(BannersFolder() + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

inline QString BannerMd5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A home of its own with the banner folder and a registry of its own.
class BannersFixture : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ASSERT_TRUE(m_registry.isValid());
    }

    static QByteArray png(int width, int height, QRgb colour) { return BannerPng(width, height, colour); }
    static QString put(const QString &name, const QByteArray &bytes) { return PutBanner(name, bytes); }
    static QString md5(const QByteArray &bytes) { return BannerMd5(bytes); }

    TempRegistry m_registry;
};
