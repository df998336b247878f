#pragma once

#include "exchange/PackDocument.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/TempDatabase.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

// Databases for the order package tests: the fixture window's books, and in
// the source two orders of department 3 in package 1 — the window saved
// into an order with a customer, an accessory of the order itself, a job and
// two payments, and an order without customer with a payment.
namespace packtest {

std::unique_ptr<TempDatabase> BooksDatabase();
// Needs the fixture window's books loaded (fixturewindow::Books).
std::unique_ptr<TempDatabase> SourceDatabase();
// Adds `count` copies of the first order (numbers 100, 101, ...) to package 1.
void AddCopies(TempDatabase &db, int count);

using exchangetest::Exec;
using exchangetest::Scalar;

// Package 1 of the database as a document and as an archive.
exchange::PackNode ExportPackage(TempDatabase &db, int idPack = 1);
QByteArray ExportArchive(TempDatabase &db, const QString &password = {});

// The order rows of the database as the package carries them, ordered by
// order number, line number and the rows' own keys; NULL written as the
// format writes it.
QStringList CarriedRows(TempDatabase &db);
QStringList CarriedRows(fb::Connection &db);

} // namespace packtest
