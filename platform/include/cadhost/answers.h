// The answers file: what the user would have typed, clicked or chosen, one event per line.
//
// Nothing in the host waits for a person. Every request (prompt, message box, file dialog, DCL
// dialog, companion AutoLISP function, user break) takes the first queued event of its kind that
// fits it; a request that finds none gets the cancel answer of its kind and one transcript line
// "[no answer] ..." saying what was asked.
//
// Grammar (blank-separated words; "double quotes" keep blanks, \" and \\ inside them; '#' starts a
// comment outside quotes; blank lines are ignored; verbs are compared without case):
//   prompt text WORD            typed input: text, a number, a point "x,y[,z]", a keyword
//   prompt point X,Y[,Z]        a picked point
//   prompt keyword WORD         a keyword (as typed)
//   prompt enter                the empty answer (Enter)
//   prompt esc                  cancel (Esc)
//   msgbox BUTTON [CAPTION]     ok cancel abort retry ignore yes no; CAPTION a pattern of the box title
//   file TITLE PATH             a file dialog whose title matches TITLE answers PATH
//   file TITLE cancel           ... is cancelled
//   chooser TITLE VALUE         a chooser of the host or a companion (the colour dialog, the layer
//                               and symbol pickers, the template editor) whose title matches TITLE
//                               answers VALUE (see cadhost/choosers.h)
//   chooser TITLE cancel        ... is cancelled
//   tile DIALOG KEY VALUE [dclick]  a DCL tile gets VALUE and its action runs (reason select, or double click)
//   press DIALOG KEY            a DCL button is pressed
//   pick HANDLE[,HANDLE...] [X,Y[,Z]]  entities picked (hex handles, or "last"): acedEntSel takes the
//                               first with the pick point; a user selection of acedSSGet takes them all
//   pick none | pick esc        nothing picked (Enter) | the selection cancelled
//                               (without pick events, object selection takes the prompt answers:
//                               a point picks the last entity there)
//   break N                     the user break is raised at the N-th poll
//   lisp NAME ARG... => VALUE   a canned answer of an AutoLISP function; ARGs and VALUE are AutoLISP
//                               literals (numbers, "strings", nil, T, (lists)); the ARG * matches anything
//   dialog TITLE [has KEY], type KEY TEXT, leave KEY, enter KEY, click KEY, choose KEY ITEM,
//   select KEY INDEX..., dclick KEY INDEX, esc, close, wait MS, expect tile KEY VALUE,
//   expect enabled KEY 0|1, expect done N   tile-dialog gestures, taken by the dialog on top
// TITLE, CAPTION and DIALOG are patterns: compared without case, '*' matches any run of characters.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cadhost {

enum class AnswerKind { Prompt, MessageBox, File, Dcl, Pick, Lisp, Break, Gesture, Chooser };

struct Answer {
    AnswerKind kind = AnswerKind::Prompt;
    std::string verb;                // lower-case first word (prompt: its second word)
    std::vector<std::string> words;  // the words after the verb, quotes removed (lisp: the function
                                     // name, then the rest of the line)
    std::string where;               // "FILE:LINE" of the event
    std::string text;                // the line as written, without its comment
};

// Reads an answers file and queues its events after those already queued; installs the
// message-box answerer, the user selection of acedSSGet and the canned AutoLISP functions. False with a message "FILE:LINE: ..."
// on an unreadable file or a malformed line (nothing of that file is queued then).
bool load_answers_file(const std::string& path, std::string* error);
bool load_answers_text(const std::string& text, const std::string& name, std::string* error);

// Forgets every queued event, the recorded calls and the count of unanswered requests; removes the
// canned AutoLISP functions, the message-box answerer and the user selection.
void clear_answers();

// Takes the first queued event of the kind that `fits` accepts (any when `fits` is empty).
std::optional<Answer> take_answer(AnswerKind kind, const std::function<bool(const Answer&)>& fits = {});
// True when an event of the kind is queued.
bool answer_waiting(AnswerKind kind);

// A request that found no answer: counts it and writes "\n[no answer] WHAT\n" to the transcript.
void report_unanswered(const std::string& what);
int unanswered_requests();

// A gesture that cannot be carried out (a missing tile, a failed expect, the wrong dialog on
// top): counts it and writes "\n[script failed] WHERE: WHAT\n" to the transcript.
void report_script_failure(const std::string& where, const std::string& what);
int script_failures();

// Events never consumed, as "FILE:LINE: text".
std::vector<std::string> leftover_answers();

// Calls of canned AutoLISP functions in order, as AutoLISP forms: (name arg ...).
const std::vector<std::string>& recorded_lisp_calls();

// Pattern match of titles and dialog names: without case, '*' matches any run of characters.
bool title_matches(const std::string& pattern, const std::string& title);

// The user break: the answers file asks for it at the N-th poll of acedUsrBrk (1 = the next poll).
// It hands the request to the progress unit (raise_user_break_at_poll), and ignores it where that
// unit is absent.
void raise_user_break_at(int poll);

}  // namespace cadhost
