#pragma once

#include <QList>
#include <QString>

class QLabel;

// The news pictures of the cloud: PNG files in the folder Banners of the
// per-user data folder, told apart by their size, each with an optional link
// kept in the registry key Banners under the MD5 of the file.

struct TQXBannerImgs
{
    QString Link;
    QString FileName; // full path
    QString Id;       // MD5 of the file's bytes, 32 lower-case hex digits
};

// The banners found in the folder: the picture of 500 x 353 pixels for the
// splash window (empty FileName when there is none), and the pictures of
// 410 x 53 pixels for the main window's strip, in the order of the folder
// listing, with the index of the one shown last (-1 when there are none).
// The program holds one; a cloud login run works on a copy.
struct TBanners
{
    TQXBannerImgs Splash;
    QList<TQXBannerImgs> Strip;
    int StripPos = -1;

    // Rebuilds the lists from the folder (created when missing) and the
    // registry. Pictures of other sizes are ignored; a file that cannot be
    // read or decoded ends the scan, keeps what was found so far and is
    // logged.
    void Load();
    // Shows the strip banner after the current one (the first after the
    // last) in the picture; the picture is hidden when there is none or its
    // file cannot be loaded.
    void ShowNextStrip(QLabel *image);
    // The link of the strip banner shown last; empty when it has none.
    QString StripLink() const;
};

// The banner folder, ending with "/".
QString BannersFolder();

// Stores a banner received from the cloud: the body as the file of that name
// in the folder and the link under the id. A name that is not a bare file
// name (empty, with a path separator, a drive colon or "..") or an id that
// cannot name a registry value is refused: false, nothing stored. Throws on
// a file or registry error. Runs on the cloud login run's thread.
bool SaveBanner(const QString &fileName, const QByteArray &body, const QString &link, const QString &id);
// Removes a banner by id: its link, and the file of the splash banner or of
// the first strip banner of `loaded` with that id. The lists change only at
// the next Load. An empty id does nothing. Throws on a file or registry
// error.
void DeleteBanner(const TBanners &loaded, const QString &id);
