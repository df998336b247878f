#pragma once

// Copies of whole orders and of order lines inside the database. Each is one
// unit of work (TUnitOfWork): on its own it publishes the copy, inside a
// caller's unit it becomes part of it; a failure part-way leaves nothing.
// A copy costs what its source costs: rates and prices go as they are, and
// nothing is priced or totalled anew.

#include <QDate>

namespace fb {
class Transaction;
}

// Copies an order with its order-level accessories, jobs and lines into a
// new order of the source's department dated `docdate`, under the next
// number of that department and year. The copy is unpaid (its debt is its
// total), not ready, in no package and without readiness date, status,
// creation, delivery address, user fields or cloud link. Its rate and totals
// are the source's, each line keeps its own rate and prices, and accessories
// and jobs of the order take the order's rate. Returns the new id.
int CopyAcc(fb::Transaction &transaction, int idDoc, const QDate &docdate);

// Copies an order line with its contours, elements and specification rows
// (and its accessory rows when `withAks`) to the end of the target order,
// which may be the source's. The copy keeps the source line's rate and
// prices, and its accessory rows take the line's rate; the target's totals
// are the caller's to bring up to date. A missing target ("Ошибка
// копирования изделия") or one in a package ("Счет в пакете заказов -
// копирование не возможно") is refused with its message and 0. Returns the
// new line's id_str.
int CopyAccCnt(fb::Transaction &transaction, int idDocSource, int idStrSource, int idDocTarget, bool withAks);
