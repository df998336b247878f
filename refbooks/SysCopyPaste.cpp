#include "refbooks/SysCopyPaste.h"

TSysCopyPaste &SpecRowsClipboard()
{
    static TSysCopyPaste buffer;
    return buffer;
}
