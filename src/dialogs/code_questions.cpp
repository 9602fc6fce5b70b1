/*
 * Asks two questions about point codes, each in a pop dialog built tile by tile. The ask function
 * lays out the texts and the radios of the group "choice" and runs the dialog through
 * RunPopDialog. The action of the OK button reads the checked radio's key from the group and turns
 * it into the done code, which the ask function returns as it is or translates for its caller.
 */
#include "dialogs/code_questions.h"

#include "cadhost/console.h"
#include "dialogs/pop_dialog.h"
#include "engine/description_normalize.h"
#include "engine/fieldpoint.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kClosedOtherwise = -1;  // done code of a dialog that no button ended

PopDialog* new_question(const char* title)
{
    PopDialog* d = new PopDialog(nullptr, nullptr);
    d->Create(0, 0, 0, 1, 0, 0, 1);
    d->SetWindowTextA(title);
    return d;
}

}  // namespace

// Maps the key of the checked radio to the split code the caller of ask_multiple_codes receives. A
// key that matches none of the four is reported on the command line and answered with kSplitNone,
// so the dialog still ends.
int ok_make_newpnt(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    char choice[16] = "";
    d->GetTile("choice", choice, sizeof choice);
    if (std::strcmp(choice, "all") == 0) d->DoneDialog(kSplitAll);
    else if (std::strcmp(choice, "none") == 0) d->DoneDialog(kSplitNone);
    else if (std::strcmp(choice, "yes") == 0) d->DoneDialog(kSplitThisOne);
    else if (std::strcmp(choice, "no") == 0) d->DoneDialog(kKeepThisOne);
    else {
        acutPrintf("\nError in function ok_make_newpnt");
        d->DoneDialog(kSplitNone);
    }
    return 0;
}

// Being weak, this definition gives way at link time to an ordinary one of the same name. A null
// point or code is shown as empty text. The keys in the radio table must match the strings
// ok_make_newpnt compares.
__attribute__((weak)) int ask_multiple_codes(FieldPoint* pt, const char* code)
{
    PopDialog* d = new_question("Possible Multiple Codes Found");
    d->AddText("txt1", 0, 0, "Multiple codes may have been found");
    d->EndRow();
    d->AddText("txt2", 0, 0, "on a single point.");
    d->EndRow();
    d->BeginColumn("c1", "");
    qlString shown;
    shown.Format("%s %s", pt ? pt->desc : "", code ? code : "");
    d->AddText("code", 0, 0, shown.buffer);
    d->EndColumn();
    d->EndRow();
    d->BeginColumn("c2", "");
    d->AddRadioGroup("choice", "");
    const char* radios[][2] = {{"all", "Split &all multiple codes."},
                               {"none", "Split &no multiple codes."},
                               {"yes", "&Split this one for now."},
                               {"no", "&Don't split this one."}};
    for (const auto& r : radios) {
        d->AddRadio(r[0], 0, r[1]);
        d->EndRow();
    }
    d->EndColumn();
    d->EndRow();
    d->SetTile("all", "1");
    d->AddButton("ok", 10, "OK", ok_make_newpnt);
    d->FocusTile("ok");
    return RunPopDialog(d, true);
}

int undefined_code_accept(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    char choice[16] = "";
    d->GetTile("choice", choice, sizeof choice);
    // The radio keys are the digits "0" to "2", so the key converts straight into the done code.
    d->DoneDialog(std::atoi(choice));
    return 0;
}

// Also weak. *keepAsking is cleared first and set again for one answer only: radio "0" returns 1,
// radio "1" returns 0 with *keepAsking at 1, and radio "2" returns 0 with *keepAsking at 0. A null
// keepAsking is allowed.
__attribute__((weak)) int ask_undefined_code(FieldPoint* point, const char* code, int* keepAsking)
{
    if (keepAsking) *keepAsking = 0;
    PopDialog* d = new_question("Undefined code found prior to drawing");
    qlString msg;
    msg.Format("Point '%s' has undefined code '%s'.", point ? point->name : "", code ? code : "");
    d->AddText("msg1", 0, 0, msg.buffer);
    d->EndRow();
    d->BeginColumn("c", "");
    d->AddRadioGroup("choice", "");
    d->AddRadio("0", 35, "Abort without drawing anything");
    d->EndRow();
    d->AddRadio("1", 35, "Use default settings for this point");
    d->EndRow();
    d->AddRadio("2", 35, "Use default settings for all undefined codes");
    d->EndColumn();
    d->EndRow();
    d->EndRow();
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("accept", 10, "OK", undefined_code_accept);
    d->AddText("space1", 0, 0, nullptr);
    d->SetTile("1", "1");
    d->FocusTile("accept");
    // A dialog closed without "OK" must not read as the answer 0 (abort).
    d->DoneDialog(kClosedOtherwise);
    // A dialog that ends with kClosedOtherwise fails both tests below and so counts like radio
    // "2".
    int result = RunPopDialog(d, true);
    if (result == 0) return 1;
    if (result == 1 && keepAsking) *keepAsking = 1;
    return 0;
}
