// Message boxes answered in tests without a person: their texts are kept in order.
#pragma once
#include "cadhost/msgbox.h"

#include <string>
#include <vector>

// Every box shown from now on appends its text to texts and is answered 0; undo with
// cadhost::set_message_box_answerer(nullptr).
inline void record_message_boxes(std::vector<std::string>& texts)
{
    cadhost::set_message_box_answerer([&texts](const std::string&, const std::string& text, UINT) {
        texts.push_back(text);
        return 0;
    });
}
