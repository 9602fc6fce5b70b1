// The message box: written to the transcript, answered from the answers file, else on the screen
// when it is open, else by its default button.
#include "cadhost/msgbox.h"
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/mfc_dialogs.h"
#include "cadhost/painter.h"
#include "cadhost/screen.h"

#include <algorithm>
#include <memory>
#include <vector>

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

// The button texts on the screen, mnemonics marked.
const char* button_text(int id)
{
    switch (id) {
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return button_name(id);
    }
}

// The buttons of a box, left to right.
std::vector<int> buttons_of(UINT type)
{
    static const std::vector<int> kinds[] = {
        {IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO}, {IDRETRY, IDCANCEL},
    };
    UINT kind = type & 0xF;
    return kinds[kind > 5 ? 0 : kind];
}

// The answer of Esc and the close box: Cancel where the box has it, OK for OK alone, else none (0).
int escape_answer(const std::vector<int>& buttons)
{
    if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end()) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0] : 0;
}

class BoxWindow : public CDialog {
public:
    int answer = 0;
    int escape = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
            answer = LOWORD(wParam);
            return 1;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    void OnOK() override {}
    void OnCancel() override { answer = escape; }
};

constexpr int kMargin = 12, kLineHeight = 16, kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6,
              kLeastWidth = 160;

// The box as a window of its own: its text line by line above the buttons, the default button with
// the focus. Enter presses the button with the focus, Esc and the close box answer Cancel (OK for
// a box with OK alone; nothing for Yes/No). 0 when the screen shows nothing to answer it.
int screen_box(const std::string& caption, const std::string& text, UINT type)
{
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::vector<int> ids = buttons_of(type);
    int textWidth = 0;
    for (const std::string& l : lines) textWidth = std::max(textWidth, cadhost::text_width(l, 13));
    const int buttonsWidth = static_cast<int>(ids.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max({textWidth + 2 * kMargin, buttonsWidth + 2 * kMargin, kLeastWidth});
    const int textBottom = kMargin + static_cast<int>(lines.size()) * kLineHeight;
    const int height = textBottom + kMargin + kButtonHeight + kMargin;

    const HWND focusBefore = GetFocus();  // has the focus again when the box is gone
    BoxWindow box;
    if (!box.CreatePopup(WS_POPUP | WS_CAPTION | WS_SYSMENU, width, height + GetSystemMetrics(SM_CYCAPTION), nullptr))
        return 0;
    box.SetWindowText(caption.c_str());
    box.escape = escape_answer(ids);
    std::vector<std::unique_ptr<CWnd>> controls;  // destroyed before the box
    for (size_t i = 0; i < lines.size(); ++i) {
        auto line = std::make_unique<CStatic>();
        const int top = kMargin + static_cast<int>(i) * kLineHeight;
        line->Create(lines[i].c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, RECT{kMargin, top, width - kMargin, top + kLineHeight},
                     &box);
        controls.push_back(std::move(line));
    }
    const int which = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    CWnd* defaultButton = nullptr;
    int left = (width - buttonsWidth) / 2;
    for (size_t i = 0; i < ids.size(); ++i, left += kButtonWidth + kButtonGap) {
        auto button = std::make_unique<CButton>();
        const RECT r{left, textBottom + kMargin, left + kButtonWidth, textBottom + kMargin + kButtonHeight};
        button->Create(button_text(ids[i]), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r, &box,
                       static_cast<UINT>(ids[i]));
        if (static_cast<int>(i) == std::min<int>(which, static_cast<int>(ids.size()) - 1)) defaultButton = button.get();
        controls.push_back(std::move(button));
    }
    box.CenterWindow(nullptr);
    box.ShowWindow(SW_SHOW);
    if (defaultButton) defaultButton->SetFocus();
    while (!box.answer) {
        const bool taking = cadhost::take_screen_input(box.GetSafeHwnd(), [&](const MSG& m) {
            if (box.answer) return;
            if (m.message != WM_KEYDOWN) {
                DispatchMessage(&m);
                return;
            }
            if (m.wParam == VK_RETURN) {
                CWnd* focus = CWnd::GetFocus();
                box.answer = focus && box.IsChild(focus) && focus->GetDlgCtrlID() ? focus->GetDlgCtrlID()
                                                                                   : ids[std::min<size_t>(which, ids.size() - 1)];
            } else if (m.wParam == VK_ESCAPE) {
                box.OnCancel();
            } else if (m.wParam == VK_TAB) {
                MSG tab = m;
                box.IsDialogMessage(&tab);
            }
        });
        if (!taking) break;
    }
    const int answer = box.answer;
    box.DestroyWindow();
    if (focusBefore && IsWindow(focusBefore)) SetFocus(focusBefore);
    return answer;
}
}  // namespace

namespace cadhost {

int default_message_box_answer(UINT type)
{
    const std::vector<int> ids = buttons_of(type);
    const size_t which = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    return which < ids.size() ? ids[which] : ids.back();
}

void set_message_box_answerer(MessageBoxAnswerer a) { answerer() = std::move(a); }

}  // namespace cadhost

int MessageBoxA(HWND, const char* text, const char* caption, UINT type)
{
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    cadhost::flush_console();  // everything printed before the box is out when it shows
    int answer = 0;
    if (cadhost::screen_is_open() && !cadhost::answer_waiting(cadhost::AnswerKind::MessageBox))
        answer = screen_box(c, t, type);  // the answers file's boxes are used up: a person answers
    else if (answerer())
        answer = answerer()(c, t, type);
    if (answer == 0) answer = cadhost::default_message_box_answer(type);
    cadhost::print("\n[" + c + "] " + t + " -> " + button_name(answer) + "\n");
    return answer;
}
