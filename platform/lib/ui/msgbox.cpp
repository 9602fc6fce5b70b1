// The message box: written to the transcript, answered without a person.
#include "cadhost/msgbox.h"
#include "cadhost/console.h"

namespace {
// The installed answerer (the answers file); empty = default buttons.
cadhost::MessageBoxAnswerer& answerer()
{
    static cadhost::MessageBoxAnswerer a;
    return a;
}

const char* button_name(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
    }
}
}  // namespace

namespace cadhost {

int default_message_box_answer(UINT type)
{
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    UINT kind = type & 0xF;
    if (kind > 5) kind = 0;
    int which = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    return buttons[kind][which];
}

void set_message_box_answerer(MessageBoxAnswerer a) { answerer() = std::move(a); }

}  // namespace cadhost

int MessageBoxA(HWND, const char* text, const char* caption, UINT type)
{
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    cadhost::flush_console();  // everything printed before the box is out when it shows
    int answer = answerer() ? answerer()(c, t, type) : 0;
    if (answer == 0) answer = cadhost::default_message_box_answer(type);
    cadhost::print("\n[" + c + "] " + t + " -> " + button_name(answer) + "\n");
    return answer;
}
