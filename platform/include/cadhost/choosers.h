// Choosers: the small windows of the host and of the companion stand-ins that offer a list of
// choices (AutoCAD's colour dialog "acad_colordlg", the layer and symbol pickers, the template
// editor). Each prints its title and its choices on the command line and takes its answer from
// the answers file (`chooser TITLE VALUE`, `chooser TITLE cancel`); nothing waits for a person.
//
// "acad_colordlg" (colour [allowByLayer]) is defined by the host: "Select Color" lists the
// current colour and the choices 1-255, 256 (BYLAYER) and 0 (BYBLOCK); an answer 0-256 is
// returned as a short, Cancel or no answer gives nil, any other answer prints
// "\nSelect Color: VALUE is no colour index (0-256).\n" and gives nil.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cadhost {

// Prints "\n[TITLE]\n" and the choices (one line each, at most the first 40 and a count of the
// rest), then takes the first chooser answer whose title pattern matches. The answer as given,
// or nothing for "cancel" and for no answer (reported as "[no answer] chooser TITLE").
std::optional<std::string> choose_from_answers(const std::string& title, const std::vector<std::string>& choices);

}  // namespace cadhost
