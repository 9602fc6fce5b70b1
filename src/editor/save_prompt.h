// The question before a changed code table is replaced: save the definition file first?
#pragma once

class PopDialog;

// Asks whether to save; "&Save" (11) writes DefName (the main dialog, when given, shows the
// result in its "message" tile), "&No" (6) writes nothing. The prompt has no Esc target. The
// done code.
int ask_save_definitions(PopDialog* mainDialog);
