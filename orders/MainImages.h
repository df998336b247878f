#pragma once

#include <QIcon>

// The pictures of the main window's cloud button and actions by their index
// in the program's image list: 105 logged in to the cloud, 107 not; 85 the
// cloud's settings are those of the database, 87 newer settings wait there,
// 89 none are published; 127 to 136 a request document with 0 to 9 waiting,
// 137 with more; 138 to 147 an order package with 0 to 9 waiting, 148 with
// more. Any other index gives no picture.
QIcon MainImage(int index);

// The index of the cloud button by the login's outcome.
constexpr int CloudButtonImage(bool loggedIn)
{
    return loggedIn ? 105 : 107;
}
// The index of "Настройки" by the cloud's and the database's settings versions.
constexpr int CloudNstrImage(int cloudVersion, int databaseVersion)
{
    return cloudVersion == 0 ? 89 : databaseVersion < cloudVersion ? 87 : 85;
}
// The index of "Заказы" by the count of waiting packages.
constexpr int CloudPackImage(int waiting)
{
    return waiting > 9 ? 148 : 138 + (waiting < 0 ? 0 : waiting);
}
// The index of "Заявки" by the count of waiting measurements and requests.
constexpr int CloudDocImage(int count)
{
    return count > 9 ? 137 : 127 + (count < 0 ? 0 : count);
}

class QObject;

// Gives an action (or a button) the picture of an index and keeps the index
// in its property "imageIndex"; -1 when it has none.
void SetImageIndex(QObject *target, int index);
int ImageIndex(const QObject *target);
