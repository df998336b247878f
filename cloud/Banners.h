#pragma once

#include <QList>
#include <QString>

// The news pictures of the cloud: PNG files in the folder Banners of the
// per-user data folder, told apart by their size, each with an optional link
// kept in the registry key Banners under the MD5 of the file.

struct TQXBannerImgs
{
    QString Link;
    QString FileName; // full path
    QString Id;       // MD5 of the file's bytes, 32 lower-case hex digits
};

// The picture of 500 x 353 pixels for the splash window; empty FileName
// when there is none.
extern TQXBannerImgs SplashBanner;
// The pictures of 410 x 53 pixels for the main window's strip, in the
// order of the folder listing, and the index of the one shown last (-1
// when there are none).
extern QList<TQXBannerImgs> StripBanners;
extern int StripPos;

// The banner folder, ending with "/".
QString BannersFolder();

// Rebuilds the banner lists from the folder (created when missing) and the
// registry. Pictures of other sizes are ignored; a file that cannot be read
// or decoded ends the scan, keeps what was found so far and is logged.
void LoadBanners();
