// The tile-dialog gestures of the answers file, carried out on the dialog on top.
//
// Each gesture becomes the messages a person's keys and clicks would make (focus, text, keys,
// clicks, list choices), queued for the dialog's modal loop; "expect" lines check tiles at once;
// a gesture naming a tile the dialog lacks, a disabled or hidden tile, or a failed expectation
// fails the script (cadhost::report_script_failure) and is skipped.
//
// With no gesture left, the no-answer rule runs: "[no answer] dialog TITLE", then the Esc rule;
// a dialog still open at the next pass gets the close request, and one still open after that
// is stopped (done code as it was).
#pragma once

class PopDialog;

// The transcript lines of a dialog that starts running: its title, then each text it shows.
void show_dialog_texts(const PopDialog* dialog);
// Takes and carries out the next gesture for dialog. True when one was taken (or the no-answer
// rule ran).
bool feed_next_gesture(PopDialog* dialog);
// After a loop ended: a leading "expect done N" is checked against the done code.
void check_done_expectation(PopDialog* dialog);
