#pragma once

#include "model/IzdDocument.h"

#include <QByteArray>

// A product document of the largest kind the program reads: a contour of
// bars up to the bound on elements.
inline QByteArray LargestProductDocument()
{
    QByteArray d = "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"1\" params=\"A===\">"
                   "<cons id=\"1\" vid=\"4\" parent_kontur=\"0\">"
                   "<soed id=\"2\" vid=\"1\" tip_soed=\"1\" id_elem1=\"3\" id_elem2=\"3\"/>";
    for (int id = 3; id < MaxIzdDocumentNodes + 1; ++id)
        d += "<elem id=\"" + QByteArray::number(id) +
             "\" vid=\"2\" soed1=\"2\" soed2=\"2\" id_mat=\"101\" w1=\"60\" w2=\"60\" h1=\"70\" h2=\"70\"/>";
    return d + "</cons></izd></Orvanex_4>";
}
