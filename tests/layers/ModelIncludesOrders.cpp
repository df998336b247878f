// Must not build: the order code sits above the model.
#include "orders/AccSums.h"
