#pragma once

// Order lines sold without a construction: a mosquito net (line kind 2) and
// a filling (kind 3), with their picture, one contour and one object row,
// and specification rows computed from the net's or the filling type's
// reference data.

#include <QByteArray>
#include <QString>

namespace fb {
class Transaction;
}

// mode 0 writes a new line (idStr ignored), 1 rewrites line idStr (its kind,
// system, parameters and number stay; its rows are replaced; its accessory
// rows stay). Returns the line's id_str, or 0 for another mode or a filling
// type the books do not hold, which writes nothing. Runs in the given transaction inside a savepoint, committing
// nothing: a failure leaves the order as it was.
int SaveIzdToAcc(fb::Transaction &transaction, int idDoc, int idStr, int idMosk, int idDiff, int kol, int mode,
                 double w, double h, double kurs, const QString &komment, const QString &params);
int SaveZapolnIzdToAcc(fb::Transaction &transaction, int idDoc, int idStr, int idZapoln, int idDiff, int kol, int mode,
                       double w, double h, double kurs, const QString &komment);

// The picture of a net (kind 2) or a filling (kind 3) of w x h with its
// sizes: a metafile of round(w + 120) x round(h + 120) units. glassColor is
// the filling's glass (a Windows colour value).
QByteArray LineIzdPicture(int typIzd, double w, double h, quint32 glassColor);
