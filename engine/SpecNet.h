#pragma once

// The mosquito-net rows of a sash: the lines of its net type sized from the
// sash's opening, for net cloth, frame pieces, corners and the like.

class TQXKontur;

// Appends the net rows of a sash with a net type to the contour's list;
// frames, sashes without a net and unknown net types add none.
void CalcKonturMoskSpec(TQXKontur &kontur);
