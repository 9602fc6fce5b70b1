// State:
//   chosenMode  the mode the open bad-symbol dialog writes when "OK" is pressed; null outside it
#include "dialogs/bad_symbol_dialog.h"

#include "dialogs/pop_dialog.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "util/cstring_helpers.h"

#include <cstdio>

namespace {

int* chosenMode = nullptr;
constexpr int kShownSymbolSize = 16;  // the symbol is shown shortened to 15 characters

const char* const kRadioLabels[] = {"Choose new symbol", "Erase this bad symbol", "Erase ALL bad symbols",
                                    "Skip this bad symbol", "Skip ALL bad symbols"};

}  // namespace

int bad_symbol_ok(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    // chosenMode is null unless run_bad_symbol_dialog is running, so a press outside it has
    // nowhere to write and is ignored.
    if (!d || !chosenMode) return 0;
    *chosenMode = kEraseAllBadSymbols;
    // The radio keys end in the mode they stand for: with "BadSymbol3" checked, only i = 3 reads
    // "1" and *chosenMode becomes 3. The value set before the loop stands when no radio reads as
    // checked.
    for (int i = 0; i < 5; ++i) {
        char key[16], value[4];
        std::snprintf(key, sizeof key, "BadSymbol%d", i);
        if (d->GetTile(key, value, sizeof value) && value[0] == '1') *chosenMode = i;
    }
    d->StopModal();
    return 0;
}

void run_bad_symbol_dialog(const FieldCodeDef& def, int* mode)
{
    PopDialog* dialog = new PopDialog(nullptr, nullptr);
    dialog->Create(0, 0, 0, 1, 0, 0, 1);
    dialog->SetWindowTextA("Field to Tarnex");
    qlString line;
    line.Format("Field Code Definition: %s", def.code);
    dialog->AddText("text1", 0, 0, line.buffer);
    dialog->EndRow();
    char shown[kShownSymbolSize];
    shorten_path(def.symbol, shown, kShownSymbolSize);
    line.Format("Unknown symbol name: %s", shown);
    dialog->AddText("text2", 0, 0, line.buffer);
    dialog->EndRow();
    dialog->AddRadioGroup("group1", "");
    for (int i = 0; i < 5; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "BadSymbol%d", i);
        dialog->AddRadio(key, 0, kRadioLabels[i]);
        dialog->EndRow();
    }
    dialog->SetTile(*mode == kChooseNewSymbol ? "BadSymbol0" : "BadSymbol1", "1");
    dialog->AddButton("BadSymbolOK", 0, "OK", bad_symbol_ok);
    dialog->ActionTile("BadSymbolOK", bad_symbol_ok, kDefaultReasonMask);
    dialog->FocusTile("BadSymbolOK");

    // Messages pumped below could open a second dialog of this kind. Keeping the earlier pointer
    // and putting it back after the loop lets the outer dialog still write to its own mode.
    int* outer = chosenMode;
    chosenMode = mode;
    dialog->Show(1, 0);
    // The caller is held here until the dialog stops running, for example through StopModal in
    // bad_symbol_ok. The 5 ms sleep keeps the wait from using a whole processor.
    while (dialog->Running()) {
        Sleep(5);
        dialog->PumpMessages();
    }
    chosenMode = outer;
    delete dialog;
}
