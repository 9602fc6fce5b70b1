// Scoped access to host state through result buffers: a result buffer that owns its value, a
// system variable put back at the end of a scope, an AutoLISP variable cleared at the end of a
// scope, a layer name that may refer to the current layer, and an entity's data list indexed by
// group code.
#pragma once
#include "cadhost/adscodes.h"
#include "util/qlstring.h"

#include <map>

// Value kind of a byte chunk {length, bytes} owned by the object.
constexpr int kValueKindBytes = 5024;

struct ByteChunk {
    int length;
    const char* bytes;
};

class ADSResultBuffer : public resbuf {
public:
    ADSResultBuffer();
    ADSResultBuffer(const short& type, const short& value);
    ADSResultBuffer(const ADSResultBuffer& other);
    ADSResultBuffer& operator=(const ADSResultBuffer& other);
    virtual ~ADSResultBuffer();
    void SetType(const short& type) { restype = type; }
    void SetShort(const short& value);
    void SetString(const char* text);
    void SetBytes(const ByteChunk& chunk);
    const char* GetString() const;  // "" unless a text is held
    int ValueKind() const { return valueKind; }

protected:
    void FreeValue();
    // Takes over a value the host filled in (a text it allocated becomes owned).
    void AdoptHostValue(const resbuf& value);
    int valueKind = RTNIL;
};

// Reads a system variable; with restore, writes the value read back at the end of the scope
// (only when the read succeeded).
class ADSSysVar : public ADSResultBuffer {
public:
    ADSSysVar(const char* name, const int& kind, bool restore);
    ~ADSSysVar() override;
    bool ReadOk() const { return readOk; }

protected:
    bool restore;
    bool readOk = false;
    ADSResultBuffer savedValue;
    qlString name;
};

// Reads an AutoLISP variable; with clearOnExit, sets it to nil at the end of the scope.
class ADSSymbol : public ADSResultBuffer {
public:
    ADSSymbol(const char* symbol, const int& kind, bool clearOnExit);
    ~ADSSymbol() override;
    void Refresh();
    void Set(const ADSResultBuffer* value);

private:
    bool clearOnExit;
    qlString name;
};

// A layer name; one that begins with "CLAYER" (any case) names the current layer followed by
// the rest of the name.
class ADSCLayer : public ADSSysVar {
public:
    explicit ADSCLayer(const char* layerName);
};

// An entity's data list indexed by group code, in chain order.
class ADSResultBufferMultiMap : public std::multimap<short, resbuf*> {
public:
    ADSResultBufferMultiMap(const ads_name entity, const resbuf* applications);
    ADSResultBufferMultiMap(resbuf* chain, bool own);
    virtual ~ADSResultBufferMultiMap();
    ADSResultBufferMultiMap(const ADSResultBufferMultiMap&) = delete;
    ADSResultBufferMultiMap& operator=(const ADSResultBufferMultiMap&) = delete;
    void Index(resbuf* chain);
    void Clear();
    void SetOwner(bool owns) { own = owns; }
    resbuf* Find(short groupCode) const;
    resbuf* Chain() const { return chain; }

private:
    resbuf* chain = nullptr;
    bool own = false;
};
