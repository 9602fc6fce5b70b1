/*
 * Button actions that look up the dialog behind the window and end it; other windows are ignored.
 */
#include "dialogs/generic_actions.h"

#include "dialogs/pop_dialog.h"

int generic_ok_cb(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(1);
    return 0;
}

int generic_cancel_cb(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(0);
    return 0;
}
