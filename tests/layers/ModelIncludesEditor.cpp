// Must not build: the editor sits above the model.
#include "editor/EditorCtl.h"
