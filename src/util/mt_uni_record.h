// MtUniRecord and MtUniValue: a general in-memory record.
//
// A record is a named, typed node holding an ordered list of named text values (each with an
// optional type tag), a chain of child records (owned) and a link to its next sibling (not
// owned). Values are always text: typed adders format numbers, typed getters parse them back
// after checking the tag. Names of values and records are compared without case.
//
// Ownership: a record owns its values, its whole child chain and its texts; destroying it
// leaves its next siblings alone (ReleaseChain / DeleteChain free a sibling chain).
#pragma once

class qlString;

class MtUniValue;
class MtUniRecord;

class MtUniValueBase {
public:
    virtual ~MtUniValueBase() = default;
    virtual int GetValueLength() = 0;
    virtual const char* GetValue() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetType() = 0;
    virtual MtUniValue* GetNext() = 0;
    virtual void SetValue(const char* text) = 0;
    virtual void SetName(const char* text) = 0;
    virtual void SetType(const char* text) = 0;
    virtual void SetNext(MtUniValue* value) = 0;
    virtual int IsEqual(MtUniValue* other) = 0;
    virtual void Release() = 0;
};

class MtUniValue : public MtUniValueBase {
public:
    MtUniValue() = default;
    MtUniValue(const MtUniValue&) = delete;
    MtUniValue& operator=(const MtUniValue&) = delete;
    ~MtUniValue() override;
    int GetValueLength() override;           // 0 when the value is null
    const char* GetValue() override;
    const char* GetName() override;
    const char* GetType() override;          // null when untyped
    MtUniValue* GetNext() override;
    void SetValue(const char* text) override;  // null stores the empty text
    void SetName(const char* text) override;
    void SetType(const char* text) override;   // null removes the tag
    void SetNext(MtUniValue* value) override;
    // 1 when other is given and name, value and tag are each equal (both null, or both present
    // and equal by strcmp).
    int IsEqual(MtUniValue* other) override;
    void Release() override;

    char* name = nullptr;     // malloc copy, owned
    char* value = nullptr;    // malloc copy, owned
    char* typeTag = nullptr;  // malloc copy, owned; null = untyped
    MtUniValue* next = nullptr;
};

class MtUniRecordBase {
public:
    virtual ~MtUniRecordBase() = default;
    virtual void SetName(const char* text) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetType() = 0;
    virtual void SetType(const char* text) = 0;
    virtual int GetFieldString(const char* name, qlString* out) = 0;
    virtual int GetFieldLength(const char* name) = 0;
    virtual int GetFieldText(const char* name, char* out) = 0;
    virtual int GetFieldDouble(const char* name, double* out) = 0;
    virtual int GetFieldLong(const char* name, long* out) = 0;
    virtual int Compare(MtUniRecord* other, const char* fieldName, int descending) = 0;
    virtual int IsEqual(MtUniRecord* other, MtUniRecord* ignore) = 0;
    virtual void AddField(const char* name, const char* value, int replace, const char* typeTag) = 0;
    virtual void AddFieldShort(const char* name, short value, int replace, const char* typeTag) = 0;
    virtual void AddFieldInt(const char* name, int value, int replace, const char* typeTag) = 0;
    virtual void AddFieldDouble(const char* name, double value, int replace, const char* typeTag) = 0;
    virtual void PrependField(const char* name, const char* value, int replace, const char* typeTag) = 0;
    virtual MtUniRecord* FindRecord(const char* name) = 0;
    virtual MtUniRecord* GetNth(int n) = 0;
    virtual void AppendSibling(MtUniRecord* record) = 0;
    virtual void RemoveSibling(MtUniRecord* record) = 0;
    virtual int CountSiblings() = 0;
    virtual MtUniValue* GetFirstValue() = 0;
    virtual MtUniRecord* GetChild() = 0;
    virtual void SetNext(MtUniRecord* record) = 0;
    virtual void SetChild(MtUniRecord* record) = 0;
    virtual MtUniRecord* GetNext() = 0;
    virtual MtUniRecord* Clone() = 0;
    virtual MtUniValue* FindField(const char* name) = 0;
    virtual void RemoveField(MtUniValue* value) = 0;
    virtual void Release() = 0;
    virtual void ReleaseChain() = 0;
    virtual void ClearFields() = 0;
};

class MtUniRecord : public MtUniRecordBase {
public:
    MtUniRecord() = default;
    MtUniRecord(const MtUniRecord&) = delete;
    MtUniRecord& operator=(const MtUniRecord&) = delete;
    ~MtUniRecord() override;

    void SetName(const char* text) override;
    const char* GetName() override;
    const char* GetType() override;
    void SetType(const char* text) override;
    // 1 and out = the text of the first value of that name when it has one; else "" and 0.
    int GetFieldString(const char* name, qlString* out) override;
    int GetFieldLength(const char* name) override;  // 0 when missing
    // 1 and the text copied into out; else out = "" and 0. out must hold GetFieldLength + 1.
    int GetFieldText(const char* name, char* out) override;
    // out = -98765432.1 first; 1 and atof of the text when the tag is missing, empty, "real" or
    // "double" (any case).
    int GetFieldDouble(const char* name, double* out) override;
    // out = 0 first; 1 and atol of the text when the tag is missing, empty, "integer" or "long".
    int GetFieldLong(const char* name, long* out) override;
    // natural_compare of the names (fieldName null) or of that field's texts; 0 for null other.
    int Compare(MtUniRecord* other, const char* fieldName, int descending) override;
    // Equal names, types, values (skipping those named in ignore with a non-empty text) and
    // pairwise equal child chains.
    int IsEqual(MtUniRecord* other, MtUniRecord* ignore) override;
    // Appends a value; with replace an existing value of that name only gets the new text.
    void AddField(const char* name, const char* value, int replace, const char* typeTag) override;
    void AddFieldShort(const char* name, short value, int replace, const char* typeTag) override;
    void AddFieldInt(const char* name, int value, int replace, const char* typeTag) override;
    // "%.14f" cut after its last non-'0' behind the point (2.0 -> "2.").
    void AddFieldDouble(const char* name, double value, int replace, const char* typeTag) override;
    void PrependField(const char* name, const char* value, int replace, const char* typeTag) override;
    MtUniRecord* FindRecord(const char* name) override;  // along the next links, this one first
    MtUniRecord* GetNth(int n) override;                 // 0 = this one
    void AppendSibling(MtUniRecord* record) override;
    void RemoveSibling(MtUniRecord* record) override;    // unlinks and deletes it
    int CountSiblings() override;                        // this one included
    MtUniValue* GetFirstValue() override;
    MtUniRecord* GetChild() override;
    void SetNext(MtUniRecord* record) override;          // also clears appendCache
    void SetChild(MtUniRecord* record) override;         // the old child chain is not freed
    MtUniRecord* GetNext() override;
    MtUniRecord* Clone() override;                       // deep copy without value tags or next
    MtUniValue* FindField(const char* name) override;
    void RemoveField(MtUniValue* value) override;        // a value not in the list is ignored
    void Release() override;
    void ReleaseChain() override;
    void ClearFields() override;

    // Deletes *head and every record after it; *head becomes null.
    static void DeleteChain(MtUniRecord** head);

    struct ValueList {
        MtUniValue* first = nullptr;
        MtUniValue* last = nullptr;
    };
    ValueList values;
    MtUniRecord* child = nullptr;        // owned chain
    MtUniRecord* next = nullptr;         // not owned
    MtUniRecord* appendCache = nullptr;  // where AppendSibling starts looking for the end
    char* name = nullptr;                // owned
    char* type = nullptr;                // owned

private:
    MtUniValue* MakeOrReplace(const char* name, const char* value, int replace, const char* typeTag);
};
