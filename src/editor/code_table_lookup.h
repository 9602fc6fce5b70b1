// Lookups over the code table that stay linear when run once per point or per imported line.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct FieldCodeDef;

// What find_def_in_list finds, answered from hash sets: an exact code (any case), a wildcard
// prefix, or the code with trailing digits and '-' dropped. Category rows never count.
class CoveredCodes {
public:
    explicit CoveredCodes(const FieldCodeDef* list);
    void Add(const char* code);
    bool Covers(const char* code) const;

private:
    std::unordered_set<std::string> codes_;      // upper-cased
    std::unordered_set<std::string> wildcards_;  // upper-cased text before the '*'
};

// The records of a list by exact, case-sensitive code, in list order.
class CodeRows {
public:
    explicit CodeRows(FieldCodeDef* list);
    void Add(FieldCodeDef* def);
    const std::vector<FieldCodeDef*>* Find(const char* code) const;

private:
    std::unordered_map<std::string, std::vector<FieldCodeDef*>> rows_;
};

// The last record of rooter, null when empty.
FieldCodeDef* table_tail();
