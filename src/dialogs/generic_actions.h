// Tile actions that end their dialog with a fixed done code.
#pragma once

class CWnd;

// "OK" buttons: done code 1.
int generic_ok_cb(CWnd* dialog, char* key, int reason);
// "Cancel" buttons: done code 0.
int generic_cancel_cb(CWnd* dialog, char* key, int reason);
