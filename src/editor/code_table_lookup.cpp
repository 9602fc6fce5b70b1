/*
 * Answers whether a code has a definition, and which records carry it, without walking the table
 * on each query. CoveredCodes keeps upper-cased copies in two sets, while CodeRows keeps pointers
 * to the list's own records, so those must outlive it. Both are filled from the list once, and
 * records appended later have to be passed to Add to be found.
 */
#include "editor/code_table_lookup.h"

#include "engine/codetable.h"

#include <cctype>
#include <cstring>

namespace {

std::string upper(const char* text)
{
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

CoveredCodes::CoveredCodes(const FieldCodeDef* list)
{
    for (const FieldCodeDef* d = list; d; d = d->next) Add(d->code);
}

void CoveredCodes::Add(const char* code)
{
    if (!code || !code[0] || code[0] == '@') return;
    std::string u = upper(code);
    if (u.back() == '*') wildcards_.insert(u.substr(0, u.size() - 1));
    codes_.insert(std::move(u));
}

bool CoveredCodes::Covers(const char* code) const
{
    if (!code || !code[0]) return false;
    const std::string u = upper(code);
    if (codes_.count(u)) return true;
    if (!wildcards_.empty())
        for (size_t len = 0; len <= u.size(); ++len)
            if (wildcards_.count(u.substr(0, len))) return true;
    // With "EP-12" this tries "EP-1", "EP-" and "EP"; an all-digit code stops before the empty
    // string.
    size_t len = u.size();
    while (len > 0 && (std::isdigit(static_cast<unsigned char>(u[len - 1])) || u[len - 1] == '-')) {
        --len;
        if (len > 0 && codes_.count(u.substr(0, len))) return true;
    }
    return false;
}

CodeRows::CodeRows(FieldCodeDef* list)
{
    for (FieldCodeDef* d = list; d; d = d->next) Add(d);
}

void CodeRows::Add(FieldCodeDef* def) { rows_[def->code].push_back(def); }

const std::vector<FieldCodeDef*>* CodeRows::Find(const char* code) const
{
    auto it = rows_.find(code);
    return it == rows_.end() ? nullptr : &it->second;
}

FieldCodeDef* table_tail()
{
    FieldCodeDef* tail = rooter;
    while (tail && tail->next) tail = tail->next;
    return tail;
}
