// Builds: the model sees its own headers.
#include "model/QXIzd.h"
