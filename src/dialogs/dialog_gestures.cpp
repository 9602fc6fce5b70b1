// Tile-dialog gestures of the answers file turned into the messages of a person's input.
#include "dialogs/dialog_gestures.h"

#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "dialogs/pop_dialog.h"
#include "drawing/run_report.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

using cadhost::Answer;

constexpr int kLongestWait = 5000;  // ms; a longer wait is cut to this

// Accepts digits with an optional leading minus: "12" and "-3" pass, while an empty string, a lone
// "-" and "1a" do not.
bool is_number(const std::string& s)
{
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    return i < s.size() && std::all_of(s.begin() + static_cast<long>(i), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

void fail(const Answer& a, const std::string& what) { cadhost::report_script_failure(a.where, a.verb + ": " + what); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The control of the tile the gesture names, or null after reporting why not.
CWnd* usable_control(PopDialog* d, const Answer& a, int* index, bool mustBeEnabled = true)
{
    if (a.words.empty()) {
        fail(a, "no tile named");
        return nullptr;
    }
    int i = d->FindTile(a.words[0].c_str(), 1);
    if (i < 0) {
        fail(a, "dialog " + quoted(d->Title()) + " has no tile " + a.words[0]);
        return nullptr;
    }
    CWnd* c = d->Tile(i).control;
    if (!c || !c->GetSafeHwnd()) {
        fail(a, "tile " + a.words[0] + " has no control");
        return nullptr;
    }
    // A person could not use such a control, so the gesture fails instead of reaching it through a
    // posted message.
    if (mustBeEnabled && (!c->IsWindowEnabled() || !c->IsWindowVisible())) {
        fail(a, "tile " + a.words[0] + " is disabled or hidden");
        return nullptr;
    }
    if (index) *index = i;
    return c;
}

// Line number of a list tile from a number or an item's text; -1 when neither.
int line_of(PopDialog* d, int tile, const std::string& word)
{
    // A numeric word is taken as a line number before any text is compared, so an item whose own
    // text is "12" has to be chosen by its line.
    if (is_number(word)) return std::atoi(word.c_str());
    CWnd* c = d->Tile(tile).control;
    std::string text;
    int type = d->Tile(tile).type;
    for (int n = 0;; ++n) {
        // The casts rely on the tile type telling the control's class. Reading past the last item
        // gives a negative result, which ends the search. Other types, such as a list control, get
        // -1 at once and can be addressed by number only.
        int got = type == TILE_COMBO ? static_cast<CComboBox*>(c)->GetLBText(n, &text)
                  : type == TILE_LIST_BOX ? static_cast<CListBox*>(c)->GetText(n, &text)
                                          : -1;
        if (got < 0) return -1;
        if (text == word) return n;
    }
}

// Messages are queued, not sent, so they take effect when the dialog's loop next handles its
// input, in the order they were posted.
void post(CWnd* c, UINT message, WPARAM w = 0, const std::string& text = {})
{
    cadhost::post_input(c->GetSafeHwnd(), message, w, 0, text);
}

// Where a key press goes: the window with the focus when it lies in the dialog, else the dialog.
CWnd* key_target(PopDialog* d)
{
    CWnd* f = CWnd::GetFocus();
    return f && d->IsChild(f) ? f : d;
}

void expect(PopDialog* d, const Answer& a)
{
    const std::string what = a.words.empty() ? "" : a.words[0];
    // The "done" lines are taken by check_done_expectation after the loop. One that arrives here
    // was reached while the dialog still runs, which is a failure in itself.
    if (what == "done") {
        fail(a, "dialog " + quoted(d->Title()) + " is still open");
        return;
    }
    if ((what != "tile" && what != "enabled") || a.words.size() != 3) {
        fail(a, "expect tile KEY VALUE, expect enabled KEY 0|1 or expect done N");
        return;
    }
    const std::string& key = a.words[1];
    int i = d->FindTile(key.c_str(), 1);
    if (i < 0) {
        fail(a, "dialog " + quoted(d->Title()) + " has no tile " + key);
        return;
    }
    if (what == "tile") {
        qlString value;
        d->GetTileString(key.c_str(), &value);
        if (a.words[2] != value.buffer)
            fail(a, "tile " + key + " is " + quoted(value.buffer) + ", expected " + quoted(a.words[2]));
        return;
    }
    CWnd* c = d->Tile(i).control;
    // A tile without a control counts as disabled, so "expect enabled KEY 0" holds for it.
    int enabled = c && c->IsWindowEnabled() ? 1 : 0;
    if (std::atoi(a.words[2].c_str()) != enabled)
        fail(a, "tile " + key + (enabled ? " is enabled" : " is disabled"));
}

// Accepts "dialog TITLE" or "dialog TITLE has KEY"; the second form also needs the tile KEY, which
// tells apart dialogs with matching titles.
void check_dialog(PopDialog* d, const Answer& a)
{
    if (a.words.empty()) {
        fail(a, "no title given");
        return;
    }
    bool ok = cadhost::title_matches(a.words[0], d->Title());
    if (ok && a.words.size() >= 3 && a.words[1] == "has") ok = d->FindTile(a.words[2].c_str(), 1) >= 0;
    if (!ok) {
        fail(a, "expected dialog " + quoted(a.words[0]) + (a.words.size() >= 3 ? " has " + a.words[2] : "") +
                    ", the dialog on top is " + quoted(d->Title()));
        // With the count above zero, the next feed_next_gesture goes straight to no_answer and its
        // close request, so the gestures meant for another dialog are not spent on this one.
        d->m_unansweredTries = 1;  // the wrong dialog: close it as if nothing answered it
        d->OnCancel();
    }
}

// Verbs that need no tile are handled first and return. The rest share usable_control, which has
// already reported the reason when it gives null.
void carry_out(PopDialog* d, const Answer& a)
{
    const std::string& v = a.verb;
    int i = -1;
    if (v == "dialog") return check_dialog(d, a);
    if (v == "expect") return expect(d, a);
    if (v == "wait") {
        int ms = a.words.empty() ? 0 : std::atoi(a.words[0].c_str());
        // A negative wait becomes 0 and one of 9000 becomes 5000, so a script cannot hold up the
        // dialog for long.
        Sleep(static_cast<DWORD>(std::clamp(ms, 0, kLongestWait)));
        return;
    }
    if (v == "esc") {
        cadhost::post_input(key_target(d)->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    }
    if (v == "close") {
        cadhost::post_input(d->GetSafeHwnd(), WM_CLOSE, 0, 0);
        return;
    }
    CWnd* c = usable_control(d, a, &i);
    if (!c) return;
    if (v == "type") {
        if (d->Tile(i).type != TILE_EDIT) return fail(a, "tile " + a.words[0] + " is no edit");
        // The focus message goes first, as a person would enter the edit before typing. Without a
        // second word the text is empty, which clears the edit.
        post(c, WM_HOST_FOCUS);
        post(c, WM_SETTEXT, 0, a.words.size() > 1 ? a.words[1] : "");
    } else if (v == "leave") {
        // Tab is posted after the focus, so the key acts on this tile and moves on from it.
        post(c, WM_HOST_FOCUS);
        post(c, WM_KEYDOWN, VK_TAB);
    } else if (v == "enter") {
        post(c, WM_HOST_FOCUS);
        post(c, WM_KEYDOWN, VK_RETURN);
    } else if (v == "click") {
        post(c, WM_LBUTTONUP);
    } else if ((v == "choose" || v == "dclick" || v == "select") &&
               d->Tile(i).type != TILE_COMBO && d->Tile(i).type != TILE_LIST_BOX && d->Tile(i).type != TILE_LIST_CTRL) {
        fail(a, "tile " + a.words[0] + " is no list");
    } else if (v == "choose" || v == "dclick") {
        // A missing line word gives -1 and so fails in the same way as a line that is not found.
        int line = a.words.size() > 1 ? line_of(d, i, a.words[1]) : -1;
        if (line < 0) return fail(a, "tile " + a.words[0] + " has no line " + (a.words.size() > 1 ? a.words[1] : ""));
        post(c, v == "choose" ? WM_HOST_CHOOSE : WM_LBUTTONDBLCLK, static_cast<WPARAM>(line));
    } else if (v == "select") {
        std::string lines;
        for (size_t n = 1; n < a.words.size(); ++n) {
            int line = line_of(d, i, a.words[n]);
            if (line < 0) return fail(a, "tile " + a.words[0] + " has no line " + a.words[n]);
            lines += std::to_string(line) + " ";
        }
        post(c, WM_HOST_SELECT, 0, lines);
    }
}

// Steps up with each call for the same dialog: the first reports the missing answer and cancels,
// the second asks for a close, and later ones stop the loop. The count lives in the dialog, so
// each dialog starts at the first step.
void no_answer(PopDialog* d)
{
    int tries = d->m_unansweredTries++;
    if (tries == 0) {
        cadhost::report_unanswered("dialog \"" + d->Title() + "\"");
        note_unanswered_question(d->Title().c_str());
        d->OnCancel();
        if (d->PendingTile() == -1) d->CloseRequest();
    } else if (tries == 1) {
        d->CloseRequest();
    } else {
        cadhost::report_unanswered("dialog \"" + d->Title() + "\" stays open; stopped");
        d->StopModal();
    }
}

}  // namespace

// Collects the lines and prints them in one call. A dialog "Field to Tarnex" starts with [dialog
// "Field to Tarnex"], followed by each text tile that is not empty, indented by two spaces.
void show_dialog_texts(const PopDialog* dialog)
{
    if (!dialog) return;
    std::string shown = "\n[dialog " + quoted(dialog->Title()) + "]\n";
    for (int i = 0; i < dialog->TileCount(); ++i) {
        const TileRecord& t = dialog->Tile(i);
        if (t.type == TILE_TEXT && t.value.buffer && t.value.buffer[0]) shown += std::string("  ") + t.value.buffer + "\n";
    }
    cadhost::print(shown);
}

bool feed_next_gesture(PopDialog* dialog)
{
    if (!dialog) return false;
    // Once the no-answer rule has begun, no more gestures are taken for this dialog; they stay for
    // whatever comes after it.
    if (dialog->m_unansweredTries > 0) {
        no_answer(dialog);
        return true;
    }
    std::optional<Answer> a = cadhost::take_answer(cadhost::AnswerKind::Gesture);
    if (!a) {
        no_answer(dialog);
        return true;
    }
    carry_out(dialog, *a);
    return true;
}

void check_done_expectation(PopDialog* dialog)
{
    bool first = true;
    // The predicate can accept only the first answer it is shown. A "done" line further on belongs
    // to a later dialog and must not be taken here.
    auto leadingDone = [&first](const Answer& a) {
        bool fits = first && a.verb == "expect" && !a.words.empty() && a.words[0] == "done";
        first = false;
        return fits;
    };
    std::optional<Answer> a = cadhost::take_answer(cadhost::AnswerKind::Gesture, leadingDone);
    if (!a) return;
    // "expect done" without a number expects the code 0.
    int want = a->words.size() > 1 ? std::atoi(a->words[1].c_str()) : 0;
    if (want != dialog->DoneCode())
        fail(*a, "dialog " + quoted(dialog->Title()) + " ended with " + std::to_string(dialog->DoneCode()) +
                     ", expected " + std::to_string(want));
}
