// The module's modal message and the search of a result-buffer chain by type.
//
// State:
//   gszCompanyName  char[kCompanyNameSize]  company name in the message-box title; set at load
//                                           to "Quenlor Software", never written afterwards.
#pragma once
#include "cadhost/adscodes.h"

constexpr int kCompanyNameSize = 260;
extern char gszCompanyName[kCompanyNameSize];

// Shows the text in a task-modal box (OK button, no icon, title "<company> Message"); always 1.
int message_box(const char* text);

// The first result buffer of the chain whose type code is type; null when none or chain is null.
struct resbuf* find_resbuf(struct resbuf* chain, short type);
