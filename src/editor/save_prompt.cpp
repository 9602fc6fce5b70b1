/*
 * Puts up a Save/No question and, when Save ended it, writes the definitions before returning; the
 * returned code names the button that closed the prompt and says nothing about the outcome of the
 * write.
 */
#include "editor/save_prompt.h"

#include "editor/editor_commands.h"
#include "editor/editor_state.h"
#include "dialogs/pop_dialog.h"

int ask_save_definitions(PopDialog* mainDialog)
{
    PopDialog* d = new_editor_dialog("CRD To Field Code Definitions");
    d->AddText("txt1", 45, 0, "The current field code definition file has been changed.");
    d->EndRow();
    d->AddText("txt2", 45, 0, "Do you want to save the changes?");
    d->EndRow();
    d->AddButton("save", 0, "&Save", save_prompt_save_cb);
    d->AddButton("no", 0, "&No", save_prompt_no_cb);
    const int code = RunPopDialog(d, true);
    if (code == kSavePromptSave) save_definitions(mainDialog);
    return code;
}
