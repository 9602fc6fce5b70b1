/*
 * Stores records as linked lists of text values plus child and sibling chains. The adders go
 * through MakeOrReplace, which either rewrites a value in place or hands back a new one to be
 * linked; the getters go through FindField, so the first value of a name wins. Each change to the
 * value list must keep values.first and values.last in step, because AddField appends through last
 * without walking. AppendSibling, RemoveSibling and SetNext share appendCache, a shortcut to the
 * end of the sibling chain. Destroying a record frees its values and then its children, recursing
 * by nesting depth.
 */
#include "util/mt_uni_record.h"

#include "util/cstring_helpers.h"
#include "util/qlstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool same_text(const char* a, const char* b)
{
    // Null equals only null here: a null text and an empty one count as different.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

bool same_name(const char* a, const char* b)
{
    // Unlike same_text, two nulls do not match, so an unnamed value or record is never found by
    // name.
    return a && b && strcasecmp(a, b) == 0;
}

bool tag_is_one_of(const char* tag, const char* first, const char* second)
{
    // An untagged value passes for either kind of number; a tag has to match one of the two words.
    return !tag || !*tag || strcasecmp(tag, first) == 0 || strcasecmp(tag, second) == 0;
}

// A value that ignore names with a non-empty text is skipped by IsEqual.
bool ignored(MtUniRecord* ignore, MtUniValue* v)
{
    if (!ignore || !v) return false;
    // The lookup takes the first value of that name in ignore, without regard to case; if its text
    // is empty, the name is still compared.
    MtUniValue* f = ignore->FindField(v->GetName());
    return f && f->GetValueLength() > 0;
}

MtUniValue* skip_ignored(MtUniRecord* ignore, MtUniValue* v)
{
    while (v && ignored(ignore, v)) v = v->GetNext();
    return v;
}

}  // namespace

// --- MtUniValue -----------------------------------------------------------------------------

MtUniValue::~MtUniValue()
{
    std::free(name);
    std::free(value);
    std::free(typeTag);
}

int MtUniValue::GetValueLength() { return value ? static_cast<int>(std::strlen(value)) : 0; }
const char* MtUniValue::GetValue() { return value; }
const char* MtUniValue::GetName() { return name; }
const char* MtUniValue::GetType() { return typeTag; }
MtUniValue* MtUniValue::GetNext() { return next; }
void MtUniValue::SetValue(const char* text) { value = replace_strdup(value, text); }
void MtUniValue::SetName(const char* text) { name = replace_strdup(name, text); }

void MtUniValue::SetType(const char* text)
{
    // Null is handled here because replace_strdup would store an empty text, and same_text tells
    // an empty tag from a missing one.
    if (!text) {
        std::free(typeTag);
        typeTag = nullptr;
        return;
    }
    typeTag = replace_strdup(typeTag, text);
}

void MtUniValue::SetNext(MtUniValue* v) { next = v; }

int MtUniValue::IsEqual(MtUniValue* other)
{
    if (!other) return 0;
    return same_text(name, other->name) && same_text(value, other->value) &&
           same_text(typeTag, other->typeTag);
}

// Does not unlink the value; one that is still in a record's list has to go through RemoveField,
// which repairs the links.
void MtUniValue::Release() { delete this; }

// --- MtUniRecord ----------------------------------------------------------------------------

MtUniRecord::~MtUniRecord()
{
    ClearFields();
    DeleteChain(&child);
    std::free(name);
    std::free(type);
}

void MtUniRecord::SetName(const char* text) { name = replace_strdup(name, text); }
const char* MtUniRecord::GetName() { return name; }
const char* MtUniRecord::GetType() { return type; }
void MtUniRecord::SetType(const char* text) { type = replace_strdup(type, text); }

MtUniValue* MtUniRecord::FindField(const char* fieldName)
{
    if (!fieldName) return nullptr;
    for (MtUniValue* v = values.first; v; v = v->next)
        if (same_name(v->name, fieldName)) return v;
    return nullptr;
}

int MtUniRecord::GetFieldString(const char* fieldName, qlString* out)
{
    MtUniValue* v = FindField(fieldName);
    if (v && v->value) {
        if (out) *out = v->value;
        return 1;
    }
    if (out) *out = "";
    return 0;
}

int MtUniRecord::GetFieldLength(const char* fieldName)
{
    MtUniValue* v = FindField(fieldName);
    return v ? v->GetValueLength() : 0;
}

int MtUniRecord::GetFieldText(const char* fieldName, char* out)
{
    MtUniValue* v = FindField(fieldName);
    if (v && v->value) {
        if (out) std::strcpy(out, v->value);  // the caller sized out by GetFieldLength
        return 1;
    }
    if (out) *out = '\0';
    return 0;
}

int MtUniRecord::GetFieldDouble(const char* fieldName, double* out)
{
    // Written before the lookup, so out is defined on failure too. A value tagged "integer" is
    // refused and leaves this number in out.
    if (out) *out = -kNoValue;
    MtUniValue* v = FindField(fieldName);
    if (!v || !v->value || !tag_is_one_of(v->typeTag, "real", "double")) return 0;
    if (out) *out = std::atof(v->value);
    return 1;
}

int MtUniRecord::GetFieldLong(const char* fieldName, long* out)
{
    if (out) *out = 0;
    MtUniValue* v = FindField(fieldName);
    if (!v || !v->value || !tag_is_one_of(v->typeTag, "integer", "long")) return 0;
    // atol stops at the first character that is not part of a whole number: an untagged "2.7"
    // gives 2.
    if (out) *out = std::atol(v->value);
    return 1;
}

int MtUniRecord::Compare(MtUniRecord* other, const char* fieldName, int descending)
{
    if (!other) return 0;
    int result;
    if (!fieldName) {
        result = natural_compare(name ? name : "", other->name ? other->name : "");
    } else {
        // A missing field compares as the empty text, so records without it can still be sorted.
        MtUniValue* a = FindField(fieldName);
        MtUniValue* b = other->FindField(fieldName);
        const char* ta = a && a->value ? a->value : "";
        const char* tb = b && b->value ? b->value : "";
        result = natural_compare(ta, tb);
    }
    return descending ? -result : result;
}

int MtUniRecord::IsEqual(MtUniRecord* other, MtUniRecord* ignore)
{
    if (!other || !same_text(name, other->name) || !same_text(type, other->type)) return 0;
    // Both sides step over ignored values on their own, so these may differ in place or number:
    // with "time" ignored, a, time, b equals a, b. The remaining values must come in the same
    // order.
    MtUniValue* a = skip_ignored(ignore, values.first);
    MtUniValue* b = skip_ignored(ignore, other->values.first);
    while (a && b) {
        if (!a->IsEqual(b)) return 0;
        a = skip_ignored(ignore, a->next);
        b = skip_ignored(ignore, b->next);
    }
    if (a) {
        std::printf("Val1 %s\n", a->name ? a->name : "");
        return 0;
    }
    if (b) {
        std::printf("Val2 %s\n", b->name ? b->name : "");
        return 0;
    }
    MtUniRecord* ca = child;
    MtUniRecord* cb = other->child;
    for (; ca && cb; ca = ca->next, cb = cb->next)
        if (!ca->IsEqual(cb, ignore)) return 0;
    // Both chains must end together; a surplus child on either side makes the records unequal.
    return !ca && !cb;
}

// With replace, an existing value of the name gets the text (its tag stays) and null is
// returned; otherwise a new unlinked value.
MtUniValue* MtUniRecord::MakeOrReplace(const char* fieldName, const char* value, int replace,
                                       const char* typeTag)
{
    if (replace) {
        if (MtUniValue* old = FindField(fieldName)) {
            old->SetValue(value);
            return nullptr;
        }
    }
    MtUniValue* v = new MtUniValue;
    v->SetName(fieldName);
    v->SetValue(value);
    v->SetType(typeTag);
    return v;
}

void MtUniRecord::AddField(const char* fieldName, const char* value, int replace, const char* typeTag)
{
    MtUniValue* v = MakeOrReplace(fieldName, value, replace, typeTag);
    if (!v) return;
    if (values.last) values.last->next = v;
    else values.first = v;
    values.last = v;
}

void MtUniRecord::PrependField(const char* fieldName, const char* value, int replace,
                               const char* typeTag)
{
    MtUniValue* v = MakeOrReplace(fieldName, value, replace, typeTag);
    if (!v) return;
    v->next = values.first;
    values.first = v;
    // In an empty list the new value is also the last; without this the next AddField would
    // overwrite values.first and lose it.
    if (!values.last) values.last = v;
}

void MtUniRecord::AddFieldShort(const char* fieldName, short value, int replace, const char* typeTag)
{
    AddFieldInt(fieldName, value, replace, typeTag);
}

void MtUniRecord::AddFieldInt(const char* fieldName, int value, int replace, const char* typeTag)
{
    // Room for the longest 32-bit int, "-2147483648": 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    AddField(fieldName, text, replace, typeTag);
}

void MtUniRecord::AddFieldDouble(const char* fieldName, double value, int replace, const char* typeTag)
{
    qlString text;
    text.Format("%.14f", value);
    // Only zeros behind the point are cut: 0.125 is formatted as "0.12500000000000" and stored as
    // "0.125", while 100.0 keeps its whole part as "100.".
    if (char* point = std::strchr(text.buffer, '.')) {
        char* end = text.buffer + std::strlen(text.buffer);
        while (end > point + 1 && end[-1] == '0') --end;
        *end = '\0';
    }
    AddField(fieldName, text.buffer, replace, typeTag);
}

MtUniRecord* MtUniRecord::FindRecord(const char* recordName)
{
    for (MtUniRecord* r = this; r; r = r->next)
        if (same_name(r->name, recordName)) return r;
    return nullptr;
}

MtUniRecord* MtUniRecord::GetNth(int n)
{
    MtUniRecord* r = this;
    for (int i = 0; r && i < n; ++i) r = r->next;
    // A negative n skips the loop and would otherwise yield this record; an n past the end has
    // already made r null.
    return n < 0 ? nullptr : r;
}

void MtUniRecord::AppendSibling(MtUniRecord* record)
{
    // A record that already has a successor is refused, so only single records can be appended,
    // not chains.
    if (!record || record == this || record->next) return;
    MtUniRecord* end = appendCache ? appendCache : this;
    while (end->next) end = end->next;
    end->SetNext(record);
    // Must follow SetNext, which clears the cache of end, and end may be this very record.
    appendCache = record;
}

void MtUniRecord::RemoveSibling(MtUniRecord* record)
{
    if (!record || record == this) return;
    MtUniRecord* before = this;
    while (before->next && before->next != record) before = before->next;
    if (before->next != record) return;
    before->next = record->next;
    record->next = nullptr;
    // The cache would otherwise point at the record about to be deleted.
    if (appendCache == record) appendCache = nullptr;
    delete record;
}

int MtUniRecord::CountSiblings()
{
    int n = 0;
    for (MtUniRecord* r = this; r; r = r->next) ++n;
    return n;
}

MtUniValue* MtUniRecord::GetFirstValue() { return values.first; }
MtUniRecord* MtUniRecord::GetChild() { return child; }

void MtUniRecord::SetNext(MtUniRecord* record)
{
    // The cached record may not be on the new chain, so the next append has to walk from here
    // again.
    next = record;
    appendCache = nullptr;
}

void MtUniRecord::SetChild(MtUniRecord* record) { child = record; }
MtUniRecord* MtUniRecord::GetNext() { return next; }

MtUniRecord* MtUniRecord::Clone()
{
    MtUniRecord* copy = new MtUniRecord;
    copy->SetName(name);
    if (type) copy->SetType(type);
    // Replace is 0 so that repeated names are all copied, in their order.
    for (MtUniValue* v = values.first; v; v = v->next) copy->AddField(v->name, v->value, 0, nullptr);
    MtUniRecord* last = nullptr;
    for (MtUniRecord* c = child; c; c = c->next) {
        MtUniRecord* cc = c->Clone();
        if (last) last->next = cc;
        else copy->child = cc;
        last = cc;
    }
    return copy;
}

void MtUniRecord::RemoveField(MtUniValue* value)
{
    if (!value) return;
    MtUniValue* before = nullptr;
    MtUniValue* v = values.first;
    while (v && v != value) {
        before = v;
        v = v->next;
    }
    if (!v) return;
    if (before) before->next = v->next;
    else values.first = v->next;
    // When the only value goes, before is null, and first and last both end up null.
    if (values.last == v) values.last = before;
    delete v;
}

void MtUniRecord::Release() { delete this; }

void MtUniRecord::ReleaseChain()
{
    // The siblings are detached first and freed in a loop, this record last. Call it on the head
    // of a chain, since an earlier record would keep its link to this one.
    MtUniRecord* rest = next;
    next = nullptr;
    DeleteChain(&rest);
    delete this;
}

void MtUniRecord::ClearFields()
{
    MtUniValue* v = values.first;
    while (v) {
        MtUniValue* after = v->next;
        delete v;
        v = after;
    }
    // Leaves an empty list, so the record can take new values afterwards.
    values.first = values.last = nullptr;
}

void MtUniRecord::DeleteChain(MtUniRecord** head)
{
    if (!head) return;
    MtUniRecord* r = *head;
    while (r) {
        MtUniRecord* after = r->next;
        r->next = nullptr;
        delete r;
        r = after;
    }
    *head = nullptr;
}
