/*
 * Wraps host result buffers in objects that release what they hold. The base buffer records in
 * valueKind what its union contains, and that field, not restype, decides how a value is copied
 * and freed. The system variable and symbol wrappers fill this base from the host on construction
 * and write back to the host in their destructors when asked to. The layer name builds on the
 * system variable read, while the multimap indexes a whole chain by pointers into it and frees
 * that chain only if it owns it.
 */
#include "util/ads_wrappers.h"

#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// --- ADSResultBuffer ---------------------------------------------------------------------------

ADSResultBuffer::ADSResultBuffer()
{
    rbnext = nullptr;
    restype = RTNIL;
    std::memset(&resval, 0, sizeof resval);
}

ADSResultBuffer::ADSResultBuffer(const short& type, const short& value) : ADSResultBuffer()
{
    restype = type;
    resval.rint = value;
    valueKind = RTSHORT;
}

ADSResultBuffer::ADSResultBuffer(const ADSResultBuffer& other) : ADSResultBuffer() { *this = other; }

// Copies the value deeply but leaves rbnext alone, so a copy never joins the source's chain.
ADSResultBuffer& ADSResultBuffer::operator=(const ADSResultBuffer& other)
{
    if (this == &other) return *this;
    FreeValue();
    restype = other.restype;
    valueKind = other.valueKind;
    // For text and bytes this briefly shares the source's pointer; the branches below replace it
    // with an own copy.
    resval = other.resval;
    if (valueKind == RTSTR) {
        resval.rstring = other.resval.rstring ? acad_strdup(other.resval.rstring) : nullptr;
    } else if (valueKind == kValueKindBytes) {
        int n = other.resval.rbinary.clen;
        resval.rbinary.buf = static_cast<char*>(std::malloc(n > 0 ? n : 1));
        if (n > 0) std::memcpy(resval.rbinary.buf, other.resval.rbinary.buf, n);
    }
    return *this;
}

ADSResultBuffer::~ADSResultBuffer() { FreeValue(); }

// Text goes back through acad_free and bytes through free, matching how each was allocated.
// Resetting the kind to RTNIL makes a second call harmless; restype is kept.
void ADSResultBuffer::FreeValue()
{
    if (valueKind == RTSTR) acad_free(resval.rstring);
    if (valueKind == kValueKindBytes) std::free(resval.rbinary.buf);
    std::memset(&resval, 0, sizeof resval);
    valueKind = RTNIL;
}

void ADSResultBuffer::SetShort(const short& value)
{
    FreeValue();
    valueKind = RTSHORT;
    resval.rint = value;
}

void ADSResultBuffer::SetString(const char* text)
{
    FreeValue();
    valueKind = RTSTR;
    resval.rstring = acad_strdup(text ? text : "");
}

void ADSResultBuffer::SetBytes(const ByteChunk& chunk)
{
    FreeValue();
    valueKind = kValueKindBytes;
    int n = chunk.length > 0 ? chunk.length : 0;
    resval.rbinary.clen = static_cast<short>(n);
    // At least one byte is requested, so an empty chunk does not depend on what malloc(0) returns.
    resval.rbinary.buf = static_cast<char*>(std::malloc(n > 0 ? n : 1));
    if (n > 0) std::memcpy(resval.rbinary.buf, chunk.bytes, n);
}

const char* ADSResultBuffer::GetString() const
{
    return valueKind == RTSTR && resval.rstring ? resval.rstring : "";
}

// Takes the text pointer without copying it, so the caller must not release that text afterwards
// or must replace the pointer with a copy first.
void ADSResultBuffer::AdoptHostValue(const resbuf& value)
{
    FreeValue();
    restype = value.restype;
    resval = value.resval;
    if (cadhost::value_kind(value.restype) == cadhost::ValueKind::String) valueKind = RTSTR;
}

// --- ADSSysVar -----------------------------------------------------------------------------------

ADSSysVar::ADSSysVar(const char* varName, const int& kind, bool restoreAtEnd) : restore(restoreAtEnd), name(varName)
{
    valueKind = kind;
    resbuf read{};
    if (acedGetVar(varName, &read) == RTNORM) {
        valueKind = RTNIL;
        AdoptHostValue(read);
        if (valueKind == RTNIL) valueKind = kind;
        // A deep copy, so later changes to this object do not alter what the destructor writes
        // back.
        savedValue = *this;
        readOk = true;
    } else {
        valueKind = RTNIL;
    }
}

ADSSysVar::~ADSSysVar()
{
    if (restore && readOk) acedSetVar(name.buffer, &savedValue);
}

// --- ADSSymbol -----------------------------------------------------------------------------------

ADSSymbol::ADSSymbol(const char* symbol, const int& kind, bool clear) : clearOnExit(clear), name(symbol)
{
    valueKind = kind;
    Refresh();
}

ADSSymbol::~ADSSymbol()
{
    if (!clearOnExit) return;
    resbuf nil{};
    nil.restype = RTNIL;
    acedPutSym(name.buffer, &nil);
}

void ADSSymbol::Refresh()
{
    resbuf* value = nullptr;
    int kind = valueKind;
    if (acedGetSym(name.buffer, &value) == RTNORM && value && value->restype != RTNIL) {
        // For a list, the node after the RTLB marker is read: (3 4) yields 3.
        const resbuf* first = value->restype == RTLB && value->rbnext ? value->rbnext : value;
        AdoptHostValue(*first);
        // The adopted pointer belongs to the chain released below, so the text is duplicated
        // first.
        if (valueKind == RTSTR) resval.rstring = acad_strdup(first->resval.rstring ? first->resval.rstring : "");
        else valueKind = kind;
    } else {
        FreeValue();
        // The requested kind survives a nil value, so the next refresh still knows it.
        valueKind = kind;
        restype = RTNIL;
    }
    acutRelRb(value);
}

void ADSSymbol::Set(const ADSResultBuffer* value)
{
    // Slicing to a plain resbuf and cutting rbnext passes a single value even if the source is
    // linked. value must not be null.
    resbuf one = *value;
    one.rbnext = nullptr;
    acedPutSym(name.buffer, &one);
    Refresh();
}

// --- ADSCLayer -----------------------------------------------------------------------------------

namespace {

bool starts_with_clayer(const char* name)
{
    static const char kWord[] = "CLAYER";
    for (int i = 0; i < 6; ++i)
        if (!name[i] || std::toupper(static_cast<unsigned char>(name[i])) != kWord[i]) return false;
    return true;
}

}  // namespace

// With current layer "WALLS", "clayer-TXT" becomes "WALLS-TXT". Passing false for restore means
// CLAYER itself is never written.
ADSCLayer::ADSCLayer(const char* layerName) : ADSSysVar("CLAYER", RTSTR, false)
{
    const char* given = layerName ? layerName : "";
    if (std::strlen(given) >= 6 && starts_with_clayer(given)) {
        // Copied before SetString, which frees the text GetString points to.
        qlString resolved(GetString());
        resolved += given + 6;
        SetString(resolved.buffer);
    } else {
        SetString(given);
    }
}

// --- ADSResultBufferMultiMap -----------------------------------------------------------------

ADSResultBufferMultiMap::ADSResultBufferMultiMap(const ads_name entity, const resbuf* applications)
{
    Index(acdbEntGetX(entity, applications));
    own = true;
}

ADSResultBufferMultiMap::ADSResultBufferMultiMap(resbuf* given, bool owns)
{
    Index(given);
    own = owns;
}

ADSResultBufferMultiMap::~ADSResultBufferMultiMap() { Clear(); }

// Ownership carries over to the new chain. An owning map frees its old chain first, so it must not
// be given that same chain again.
void ADSResultBufferMultiMap::Index(resbuf* given)
{
    Clear();
    chain = given;
    // Equal group codes keep insertion order, so repeated groups iterate in chain order.
    for (resbuf* rb = chain; rb; rb = rb->rbnext) emplace(rb->restype, rb);
}

void ADSResultBufferMultiMap::Clear()
{
    clear();
    if (own) acutRelRb(chain);
    chain = nullptr;
}

// The result points into the chain and is valid only until Clear or Index releases it.
resbuf* ADSResultBufferMultiMap::Find(short groupCode) const
{
    auto it = find(groupCode);
    return it == end() ? nullptr : it->second;
}
