// The module's modal message and the search of a result-buffer chain by type.
#include "util/message_box.h"

#include "util/qlstring.h"

#include "cadhost/msgbox.h"

char gszCompanyName[kCompanyNameSize] = "Quenlor Software";

namespace {

// The window that owns a message: the host has no main window, so the box has no owner.
HWND message_owner() { return nullptr; }

}  // namespace

int message_box(const char* text)
{
    qlString title;
    title.Format("%s Message", gszCompanyName);
    MessageBoxA(message_owner(), text ? text : "", title.buffer, MB_OK | MB_TASKMODAL);
    return 1;
}

struct resbuf* find_resbuf(struct resbuf* chain, short type)
{
    for (struct resbuf* rb = chain; rb; rb = rb->rbnext)
        if (rb->restype == type) return rb;
    return nullptr;
}
