// Choosers answered from the answers file, and the host's colour dialog "acad_colordlg".
//
// State: none (the colour dialog is defined once, when the library is loaded).
#include "cadhost/choosers.h"

#include "cadhost/adscodes.h"
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <cstdlib>
#include <strings.h>

namespace cadhost {
namespace {

// Shows a titled list of choices on the console and takes the reply from the next fitting chooser
// event. The colour dialog is built on top of that: it is registered as a native AutoLISP function
// during static initialisation, asks through choose_from_answers and turns the reply into a colour
// number.
constexpr size_t kChoicesShown = 40;
constexpr int kByBlock = 0, kByLayer = 256;

bool integer_text(const std::string& s, int* value)
{
    // Six characters at most keep the number well within int, so the later cast cannot lose
    // anything. On failure *value is left alone.
    if (s.empty() || s.size() > 6) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end) return false;
    *value = static_cast<int>(v);
    return true;
}

int colour_dialog(const resbuf* args, resbuf** result)
{
    int current = kByLayer;
    if (args && args->restype == RTSHORT) current = args->resval.rint;
    else if (args && args->restype == RTLONG) current = static_cast<int>(args->resval.rlong);
    const std::vector<std::string> choices = {"current " + std::to_string(current), "1-255 colour index",
                                              "256 BYLAYER", "0 BYBLOCK"};
    // The choices are only for show; the reply is checked as a number from 0 to 256, so "7" is
    // accepted and "BYLAYER" is refused.
    std::optional<std::string> answer = choose_from_answers("Select Color", choices);
    if (!answer) return RTNORM;  // nil
    int colour = -1;
    if (!integer_text(*answer, &colour) || colour < kByBlock || colour > kByLayer) {
        print("\nSelect Color: " + *answer + " is no colour index (0-256).\n");
        return RTNORM;
    }
    *result = acutBuildList(RTSHORT, colour, 0);
    return RTNORM;
}

// The comma expression runs define_native while the constant is initialised, then yields true.
const bool colourDialogDefined = (define_native("acad_colordlg", colour_dialog), true);

}  // namespace

std::optional<std::string> choose_from_answers(const std::string& title, const std::vector<std::string>& choices)
{
    (void)colourDialogDefined;
    std::string shown = "\n[" + title + "]\n";
    for (size_t i = 0; i < choices.size() && i < kChoicesShown; ++i) shown += "  " + choices[i] + "\n";
    // With 45 choices, 40 are listed and the last line says 5 more.
    if (choices.size() > kChoicesShown) shown += "  ... " + std::to_string(choices.size() - kChoicesShown) + " more\n";
    print(shown);
    std::optional<Answer> a = take_answer(AnswerKind::Chooser, [&](const Answer& e) {
        return !e.words.empty() && title_matches(e.words[0], title);
    });
    if (!a) {
        report_unanswered("chooser " + title);
        return std::nullopt;
    }
    const std::string& value = a->words[1];
    print(title + ": " + value + "\n");
    if (strcasecmp(value.c_str(), "cancel") == 0) return std::nullopt;
    // The reply is returned without checking it against choices; that is left to the caller.
    return value;
}

}  // namespace cadhost
