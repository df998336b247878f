#include "orders/ProgramWindows.h"

TProgramWindows ProgramWindows;
