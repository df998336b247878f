#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The documents with which the workshop tells the orders service which
// blanks the web offers and which departments (dealers) may order there.
// Root "QXCloud2", values as attributes; numbers are written with "." and
// read with "." or ",", a missing or unreadable number reads as 0. An empty
// stream is a valid answer: nothing.

struct TCloudDep
{
    QString user_name; // the dealer's telephone, his login on the web
    int depno = 0;
    QString name;
    double koeff_price = 0;
    bool is_act = false;
    QString user_code;

    bool operator==(const TCloudDep &) const = default;
};

struct TCloudBlank
{
    int id_blank = 0;
    QString name;
};

// "SendDeps": one "SPR_COMPANY_DEPS" per department, in order, `id_dep` 0.
QByteArray SendDepsDocument(const QList<TCloudDep> &deps);
// "ReceiveDeps"; nothing when the stream is no such document.
std::optional<QList<TCloudDep>> ReadDepsDocument(const QByteArray &stream);

// "SendSprBlanks": one "SPR_COMPANY_BLANK" per offered blank.
QByteArray SendSprBlanksDocument(const QList<TCloudBlank> &blanks);
// "ReceiveSprBlanks": the ids of the offered blanks; nothing when the
// stream is no such document.
std::optional<QSet<int>> ReadSprBlanksDocument(const QByteArray &stream);
