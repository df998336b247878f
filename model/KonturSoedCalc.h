#pragma once

// Geometry of a contour-to-contour joint: a sash bar laid along its frame bar
// at the adjacency header's overlap, or two coupled bars held at its gap with
// the joint over their common stretch. Runs after the joint chose its
// adjacency header.

class TQXSoed;

void RecalcKonturSoedGeometry(TQXSoed &soed);
