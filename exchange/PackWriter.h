#pragma once

#include "exchange/PackDocument.h"

#include <QDate>

#include <functional>

namespace fb {
class Transaction;
}

// The writer of order packages: reads the orders of a package (or single
// orders) with their customers, lines, construction rows, accessories, jobs
// and payments and adds them to a package document. It only reads, in the
// caller's transaction, and commits nothing.
namespace exchange {

struct PackContent
{
    bool aks = true;  // accessories
    bool job = true;  // the job rows ("job" is written for an order with jobs anyway)
    bool plat = true; // payments
};

// Shows the writer's progress texts.
using PackProgress = std::function<void(const QString &)>;

class PackWriter
{
public:
    PackWriter(fb::Transaction &transaction, const PackContent &content, PackProgress progress = {});
    ~PackWriter();
    PackWriter(const PackWriter &) = delete;
    PackWriter &operator=(const PackWriter &) = delete;

    // "materials" and one "zakaz" per order of the package.
    void WritePackBody(int idPack, PackNode &paket);
    void WritePackZakaz(int idDoc, PackNode &paket);
    void WritePackPred(int idPred, PackNode &pred);
    void WritePackIzdDetails(int idDoc, int idStr, PackNode &izd);
    void WritePackMaterial(int idMat, int idGroupZena, int idColor, PackNode &materials);

private:
    struct Queries;
    fb::Transaction &m_transaction;
    PackContent m_content;
    PackProgress m_progress;
    std::unique_ptr<Queries> q;
};

struct PackHeader
{
    int idDoc = 0;
    QDate docdate;
    int depno = 0;
    QString version;
};

// The whole document of a package: the root, "paket" with its four
// attributes and the body.
PackNode MakePackDocument(fb::Transaction &transaction, const PackHeader &header, const PackContent &content,
                          const PackProgress &progress = {});

} // namespace exchange
