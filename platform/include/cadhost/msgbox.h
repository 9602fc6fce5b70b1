// The host's message box. Every box is written to the command-line transcript and answered by the
// installed answerer (the answers file). With the screen open and no "msgbox" event left, the box
// is a window of its own (its text line by line above its buttons, the default button with the
// focus; Enter presses the button with the focus, Esc and the close box answer Cancel, or OK for a
// box with OK alone); else it takes its default button.
#pragma once
#include "cadhost/win32types.h"
#include <functional>
#include <string>

// Buttons and icons (low bits) and modality.
enum : UINT {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40,
    MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000
};
// Answers.
enum { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

namespace cadhost {

// The answer a box gets when nobody answers: its default button (MB_DEFBUTTON2/3 select the second or third).
int default_message_box_answer(UINT type);

// Decides the answer of a box; returns 0 to leave it to the default.
using MessageBoxAnswerer = std::function<int(const std::string& caption, const std::string& text, UINT type)>;
void set_message_box_answerer(MessageBoxAnswerer answerer);

}  // namespace cadhost
