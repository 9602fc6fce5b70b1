/*
 * Drives the database through opened objects: entities, extended data, symbol tables, dictionaries
 * with Xrecords, blocks, DXF files and a separate database read for insertion. Every test starts
 * from a fixture with one polyline, changes objects opened for write, and reads the result back,
 * often through another route such as acdbEntGet or acdbTblSearch, so the routes have to agree. An
 * object is closed when its step is done, and chains made for a call are released by the caller.
 * The later tests change names and erased states between two equal lookups, because a remembered
 * result must not outlive the record it came from.
 */
#include "db_test_util.h"

#include "cadhost/dbobjects.h"
#include "cadhost/dxf.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <sstream>

namespace {

AcDbDatabase* db()
{
    return acdbHostApplicationServices()->workingDatabase();
}

// The dictionary tree below the named-object dictionary as text.
std::string describe_dictionaries()
{
    std::ostringstream s;
    // Held in a std::function so that the lambda can call itself for nested dictionaries. Depth
    // becomes two spaces a level, so an entry three levels down is indented by six.
    std::function<void(AcDbDictionary*, int)> walk = [&](AcDbDictionary* dict, int depth) {
        AcDbDictionaryIterator* it = dict->newIterator();
        for (; !it->done(); it->next()) {
            s << std::string(depth * 2, ' ') << it->name();
            AcDbObject* o = nullptr;
            if (it->getObject(o, AcDb::kForRead) != Acad::eOk) {
                s << " <unopened>\n";
                // Nothing was opened, so the close at the end of the loop is skipped.
                continue;
            }
            if (AcDbDictionary* sub = AcDbDictionary::cast(o)) {
                s << "/\n";
                walk(sub, depth + 1);
            } else if (AcDbXrecord* x = AcDbXrecord::cast(o)) {
                resbuf* rb = nullptr;
                // The chain is made for the caller, who releases it after printing.
                x->rbChain(&rb);
                s << " =";
                for (const resbuf* r = rb; r; r = r->rbnext) {
                    s << " " << r->restype << ":";
                    // The kind of a group's code decides which member of the value union may be
                    // read; reading another would print unrelated bytes.
                    if (cadhost::value_kind(r->restype) == cadhost::ValueKind::String) s << r->resval.rstring;
                    else if (cadhost::value_kind(r->restype) == cadhost::ValueKind::Real) s << r->resval.rreal;
                    else if (cadhost::value_kind(r->restype) == cadhost::ValueKind::Short) s << r->resval.rint;
                    else if (cadhost::value_kind(r->restype) == cadhost::ValueKind::Point)
                        s << r->resval.rpoint[0] << "," << r->resval.rpoint[1] << "," << r->resval.rpoint[2];
                    else if (cadhost::value_kind(r->restype) == cadhost::ValueKind::Name) s << std::hex << r->resval.rlname[0] << std::dec;
                }
                acutRelRb(rb);
                s << "\n";
            } else {
                s << " " << o->dxfName() << "\n";
            }
            // Closed after the recursion, since a nested dictionary is still being walked until
            // then.
            o->close();
        }
        delete it;
    };
    AcDbDictionary* root = nullptr;
    if (db()->getNamedObjectsDictionary(root, AcDb::kForRead) != Acad::eOk) return "<no root>";
    walk(root, 0);
    root->close();
    return s.str();
}

// Opens (creating for write) the dictionary at a path of names below the named-object dictionary.
AcDbDictionary* open_path(const std::vector<std::string>& names, AcDb::OpenMode mode)
{
    // Holds the one dictionary that stays open between steps. Each pass opens the child, closes
    // the parent and moves on; the last one is returned open, and the caller closes it.
    AcDbDictionary* cur = nullptr;
    if (db()->getNamedObjectsDictionary(cur, mode) != Acad::eOk) return nullptr;
    for (const std::string& n : names) {
        AcDbObject* o = nullptr;
        Acad::ErrorStatus es = cur->getAt(n.c_str(), o, mode);
        AcDbDictionary* next = nullptr;
        // A missing name is created only in write mode. In read mode next stays null and the
        // function returns null without changing the drawing.
        if (es == Acad::eKeyNotFound && mode == AcDb::kForWrite) {
            next = new AcDbDictionary();
            AcDbObjectId id;
            // Once setAt succeeds the new dictionary belongs to the drawing and stays open for the
            // next step. When it fails, the object is still the function's own and is deleted.
            if (cur->setAt(n.c_str(), next, id) != Acad::eOk) {
                delete next;
                cur->close();
                return nullptr;
            }
        } else if (es == Acad::eOk) {
            next = AcDbDictionary::cast(o);
        }
        cur->close();
        if (!next) {
            // The entry exists but is not a dictionary, so the opened object is closed before
            // giving up.
            if (o) o->close();
            return nullptr;
        }
        cur = next;
    }
    return cur;
}

// Puts a new Xrecord under a key and takes over the chain, which is released at the end. Callers
// can therefore pass a freshly built chain and forget it.
void set_text(const std::vector<std::string>& folder, const char* key, resbuf* chain)
{
    AcDbDictionary* d = open_path(folder, AcDb::kForWrite);
    ASSERT_NE(d, nullptr);
    // The result is ignored, as the key is missing on first use; on a second call this clears the
    // way for the replacement.
    d->remove(key);
    // Added to the dictionary first and filled afterwards, while it is still open from setAt.
    auto* x = new AcDbXrecord();
    AcDbObjectId id;
    ASSERT_EQ(d->setAt(key, x, id), Acad::eOk);
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(x->setFromRbChain(*chain), Acad::eOk);
    x->close();
    d->close();
    acutRelRb(chain);
}

// Gives each test a drawing with a polyline of two vertices and two registered applications. The
// polyline is kept both as an entity name and as an object id, so tests can reach it by either set
// of calls.
class ObjectTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        const double o[3] = {0, 0, 0}, a[3] = {1, 2, 0};
        ASSERT_EQ(acdbRegApp("TARNEX"), RTNORM);
        ASSERT_EQ(acdbRegApp("PNTNO"), RTNORM);
        // A polyline is made of separate calls: header, vertices, then the closing SEQEND. Only
        // the header is given the layer "OLD".
        ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 8, "OLD", 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, o, 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, a, 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
        // Gives the polyline's header, although the vertices and the SEQEND were made after it.
        acdbEntLast(pline);
        ASSERT_EQ(acdbGetObjectId(plineId, pline), Acad::eOk);
    }
    ads_name pline{};
    AcDbObjectId plineId;
};

TEST_F(ObjectTest, OpenEraseAndModesByName)
{
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, plineId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(e->dxfName(), "POLYLINE");
    // An object opened for read refuses changes and says so; the same erase succeeds after
    // upgradeOpen() below.
    EXPECT_EQ(e->erase(), Acad::eNotOpenForWrite);
    EXPECT_EQ(e->setColorIndex(1), Acad::eNotOpenForWrite);
    char* layer = e->layer();
    EXPECT_STREQ(layer, "OLD");
    // layer() returns a string the caller must free, unlike getName() below, whose pointer is only
    // borrowed.
    acad_free(layer);
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, e->blockId(), AcDb::kForRead), Acad::eOk);
    const char* spaceName = nullptr;
    space->getName(spaceName);
    EXPECT_STREQ(spaceName, ACDB_MODEL_SPACE);
    space->close();
    ASSERT_EQ(e->upgradeOpen(), Acad::eOk);
    EXPECT_EQ(e->erase(), Acad::eOk);
    e->close();
    EXPECT_TRUE(cadhost::is_erased(pline));
    ads_name v;
    // Starting from null asks for the first entity of the drawing, so an error means that none is
    // left.
    EXPECT_EQ(acdbEntNext(nullptr, v), RTERROR) << "the vertices went with it";

    AcDbObject* o = nullptr;
    EXPECT_EQ(acdbOpenObject(o, plineId, AcDb::kForWrite), Acad::eWasErased);
    EXPECT_EQ(o, nullptr);
    // An erased object can be opened only when the last argument allows it, which is also the way
    // to bring it back.
    ASSERT_EQ(acdbOpenObject(o, plineId, AcDb::kForWrite, true), Acad::eOk);
    EXPECT_EQ(o->erase(false), Acad::eOk);
    o->close();
    EXPECT_FALSE(cadhost::is_erased(pline));

    AcDbDictionary* notADict = nullptr;
    // The id is valid but the pointer asks for a dictionary; the open is refused and the pointer
    // stays null.
    EXPECT_EQ(acdbOpenObject(notADict, plineId, AcDb::kForRead), Acad::eNotThatKindOfClass);
    EXPECT_EQ(notADict, nullptr);
    AcDbObjectId bad;
    // Joins a made-up first half to the second half of a real name, so no entity answers to it.
    // The id stays null, and opening it gives a different error from an erased object.
    ads_name never = {123456, pline[1]};
    EXPECT_EQ(acdbGetObjectId(bad, never), Acad::eInvalidAdsName);
    EXPECT_EQ(acdbOpenObject(o, bad, AcDb::kForRead), Acad::eNullObjectId);
    cadhost::reset_drawing();
    EXPECT_EQ(acdbOpenObject(o, plineId, AcDb::kForRead), Acad::eNullObjectId) << "ids of a replaced drawing";
}

TEST_F(ObjectTest, SetLayerTakesSubEntitiesAlong)
{
    ASSERT_TRUE(cadhost::ensure_layer("NEW"));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, plineId, AcDb::kForWrite), Acad::eOk);
    // An unknown layer is an error here and is not created, which is why "NEW" was made first.
    EXPECT_EQ(e->setLayer("MISSING"), Acad::eKeyNotFound);
    // Given in lower case, but the entities must show the name as the layer record spells it,
    // "NEW".
    ASSERT_EQ(e->setLayer("new"), Acad::eOk);
    ASSERT_EQ(e->setColorIndex(3), Acad::eOk);
    e->close();
    ads_name sub;
    ads_name_set(pline, sub);
    // Four passes cover the header, the two vertices and the SEQEND. acdbEntNext gets the same
    // name as input and output, so sub moves forward in place.
    for (int i = 0; i < 4; ++i) {
        Chain c(acdbEntGet(sub));
        EXPECT_EQ(c.str(8), "NEW") << c.str(0);
        EXPECT_EQ(c.find(62)->resval.rint, 3);
        acdbEntNext(sub, sub);
    }
    ASSERT_EQ(acdbOpenObject(e, plineId, AcDb::kForWrite), Acad::eOk);
    // With false the change stops at the header, so the first vertex keeps "NEW" from the call
    // before.
    ASSERT_EQ(e->setLayer("0", false), Acad::eOk);
    e->close();
    ads_name v;
    acdbEntNext(pline, v);
    Chain c(acdbEntGet(v));
    EXPECT_EQ(c.str(8), "NEW");
}

TEST_F(ObjectTest, ExtendedDataPerApplication)
{
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, plineId, AcDb::kForWrite), Acad::eOk);
    // An object without extended data gives a null chain, not an empty one.
    EXPECT_EQ(o->xData(), nullptr);
    // This chain starts with the -3 marker and the next one doesn't; both forms are accepted.
    resbuf* both = acutBuildList(-3, 1001, "TARNEX", 1000, "a.crd", 1000, "1,2", 1001, "PNTNO", 1070, 5, 0);
    ASSERT_EQ(o->setXData(both), Acad::eOk);
    acutRelRb(both);
    // Names one application only. Its data is replaced as a whole, so "1,2" goes too, while the
    // data of PNTNO stays.
    resbuf* tarnexOnly = acutBuildList(1001, "TARNEX", 1000, "b.crd", 0);
    ASSERT_EQ(o->setXData(tarnexOnly), Acad::eOk);
    acutRelRb(tarnexOnly);
    resbuf* unregistered = acutBuildList(1001, "NOPE", 1000, "x", 0);
    EXPECT_EQ(o->setXData(unregistered), Acad::eRegappIdNotFound);
    acutRelRb(unregistered);
    o->close();

    ASSERT_EQ(acdbOpenObject(o, plineId, AcDb::kForRead), Acad::eOk);
    Chain t(o->xData("tarnex"));
    EXPECT_EQ(t.codes(), "1001 1000");
    EXPECT_EQ(t.str(1000), "b.crd");
    Chain all(o->xData());
    EXPECT_EQ(all.count(1001), 2);
    EXPECT_EQ(all.find(1070)->resval.rint, 5) << "PNTNO data kept";
    // "*" gives the data of all applications, the same as no argument.
    Chain star(o->xData("*"));
    EXPECT_EQ(star.count(1001), 2);
    // An application without data on this object gives null.
    EXPECT_EQ(o->xData("ACAD"), nullptr);
    resbuf* rb = acutBuildList(1001, "PNTNO", 0);
    EXPECT_EQ(o->setXData(rb), Acad::eNotOpenForWrite);
    acutRelRb(rb);
    o->close();
}

TEST_F(ObjectTest, RegisteredApplicationTableForWrite)
{
    AcDbRegAppTable* t = nullptr;
    ASSERT_EQ(db()->getRegAppTable(t, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(t->has("tarnex"));
    EXPECT_FALSE(t->has("SPT"));
    auto* r = new AcDbRegAppTableRecord();
    ASSERT_EQ(r->setName("SPT"), Acad::eOk);
    // After a successful add the record belongs to the table and is closed. The two refused
    // records below were never taken over, so the test deletes them.
    ASSERT_EQ(t->add(r), Acad::eOk);
    r->close();
    auto* dup = new AcDbRegAppTableRecord();
    dup->setName("spt");
    // Names that differ only in case count as duplicates.
    EXPECT_EQ(t->add(dup), Acad::eDuplicateRecordName);
    delete dup;
    auto* wrong = new AcDbLayerTableRecord();
    wrong->setName("L");
    EXPECT_EQ(t->add(wrong), Acad::eWrongObjectType);
    delete wrong;
    t->close();
    EXPECT_TRUE(cadhost::table_has("APPID", "SPT"));
    // The record added through the table is seen by acdbRegApp, which answers RTERROR for a name
    // that is already registered.
    EXPECT_EQ(acdbRegApp("SPT"), RTERROR);
}

TEST_F(ObjectTest, LayerAndTextStyleRecords)
{
    AcDbLayerTable* lt = nullptr;
    ASSERT_EQ(db()->getLayerTable(lt, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord();
    rec->setName("FENCE");
    rec->setIsFrozen(false);
    rec->setIsOff(false);
    rec->setVPDFLT(false);
    rec->setIsLocked(true);
    rec->setColor(AcCmColor(5));
    AcDbLinetypeTable* ltypes = nullptr;
    ASSERT_EQ(db()->getLinetypeTable(ltypes, AcDb::kForRead), Acad::eOk);
    // A layer refers to its linetype by id, so the id is looked up by name first.
    AcDbObjectId cont;
    ASSERT_EQ(ltypes->getAt("CONTINUOUS", cont), Acad::eOk);
    ltypes->close();
    ASSERT_EQ(rec->setLinetypeObjectId(cont), Acad::eOk);
    AcDbObjectId fenceId;
    ASSERT_EQ(lt->add(fenceId, rec), Acad::eOk);
    rec->close();
    AcDbLayerTableRecord* back = nullptr;
    // Reads the layer through a second object after the first was closed, so the values come from
    // the stored record.
    ASSERT_EQ(lt->getAt("fence", back, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(back->isLocked());
    EXPECT_FALSE(back->isFrozen());
    EXPECT_EQ(back->color().colorIndex(), 5);
    EXPECT_EQ(back->linetypeObjectId(), cont);
    back->close();
    lt->close();
    ASSERT_EQ(db()->setClayer(fenceId), Acad::eOk);
    // The current layer is set by id but the system variable reports it by name, so both must lead
    // to the same record.
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "FENCE");
    EXPECT_EQ(db()->clayer(), fenceId);
    // Color 256 means BYLAYER, the setting expected while no test step has chosen another.
    EXPECT_EQ(db()->cecolor().colorIndex(), 256);

    AcDbTextStyleTable* st = nullptr;
    ASSERT_EQ(db()->getTextStyleTable(st, AcDb::kForWrite), Acad::eOk);
    auto* style = new AcDbTextStyleTableRecord();
    style->setName("ROMANS");
    style->setFileName("ROMANS.SHX");
    style->setTextSize(2.5);
    AcDbObjectId styleId;
    ASSERT_EQ(st->add(styleId, style), Acad::eOk);
    // Changed after the record was added but before it is closed, so the lookup below must find
    // 0.0 and not the earlier 2.5.
    ASSERT_EQ(style->setTextSize(0.0), Acad::eOk);
    style->close();
    st->close();
    ASSERT_EQ(db()->setTextstyle(styleId), Acad::eOk);
    Chain s(acdbTblSearch("STYLE", "romans", 0));
    EXPECT_DOUBLE_EQ(s.find(40)->resval.rreal, 0.0);
    EXPECT_EQ(s.str(3), "ROMANS.SHX");
    EXPECT_EQ(cadhost::sysvar_str("TEXTSTYLE"), "ROMANS");
}

TEST_F(ObjectTest, NestedDictionariesAndXrecords)
{
    EXPECT_EQ(open_path({"MOLT_XML"}, AcDb::kForRead), nullptr) << "reading creates nothing";
    // The fixture's drawing has a single dictionary entry, which also shows that the failed read
    // above left nothing behind.
    EXPECT_EQ(describe_dictionaries(), "ACAD_GROUP/\n");
    set_text({"MOLT_XML", "CrdFiles", "2"}, "name", acutBuildList(1, "C:\\jobs\\a.crd", 0));
    set_text({"MOLT_XML", "CrdFiles", "3"}, "name", acutBuildList(1, "b.crd", 40, 2.5, 70, 7, 0));
    // Uses the folder and key of the first call again, so the listing must show one entry with the
    // new text.
    set_text({"MOLT_XML", "CrdFiles", "2"}, "name", acutBuildList(1, "replaced.crd", 0));
    EXPECT_EQ(describe_dictionaries(),
              "ACAD_GROUP/\nMOLT_XML/\n  CrdFiles/\n    2/\n      name = 1:replaced.crd\n"
              "    3/\n      name = 1:b.crd 40:2.5 70:7\n");

    AcDbDictionary* d = open_path({"MOLT_XML", "CrdFiles", "3"}, AcDb::kForWrite);
    ASSERT_NE(d, nullptr);
    AcDbObject* o = nullptr;
    EXPECT_EQ(d->getAt("missing", o, AcDb::kForRead), Acad::eKeyNotFound);
    // Fixes the numeric value of the status, for code that compares the number and not the name.
    EXPECT_EQ(Acad::eKeyNotFound, 22);
    EXPECT_EQ(o, nullptr);
    ASSERT_EQ(d->getAt("NAME", o, AcDb::kForWrite), Acad::eOk) << "keys ignore case";
    AcDbXrecord* x = AcDbXrecord::cast(o);
    ASSERT_NE(x, nullptr);
    // RTSTR is a result type code, not a DXF group code, so the chain is refused although it
    // carries a string.
    resbuf* typeCodes = acutBuildList(RTSTR, "raw type codes", 0);
    EXPECT_EQ(x->setFromRbChain(*typeCodes), Acad::eInvalidInput) << "an Xrecord takes DXF group codes only";
    acutRelRb(typeCodes);
    resbuf* handleGroup = acutBuildList(5, "1F", 0);
    EXPECT_EQ(x->setFromRbChain(*handleGroup), Acad::eInvalidInput);
    acutRelRb(handleGroup);
    resbuf* chain = nullptr;
    x->rbChain(&chain);
    Chain kept(chain);
    EXPECT_EQ(kept.str(1), "b.crd") << "a refused chain keeps the old data";
    x->close();
    EXPECT_EQ(d->numEntries(), 1);
    EXPECT_EQ(d->remove("name"), Acad::eOk);
    EXPECT_EQ(d->remove("name"), Acad::eKeyNotFound);
    EXPECT_EQ(d->numEntries(), 0);
    // An empty key is refused; the record was not taken over and is deleted here.
    auto* stray = new AcDbXrecord();
    AcDbObjectId id;
    EXPECT_EQ(d->setAt("", stray, id), Acad::eInvalidInput);
    delete stray;
    d->close();

    AcDbDictionary* readOnly = open_path({"MOLT_XML"}, AcDb::kForRead);
    ASSERT_NE(readOnly, nullptr);
    auto* x2 = new AcDbXrecord();
    // The dictionary was opened for read, so adding an entry fails and the new record remains the
    // test's to delete.
    EXPECT_EQ(readOnly->setAt("k", x2, id), Acad::eNotOpenForWrite);
    delete x2;
    readOnly->close();
}

// A chain held in resbufs of its own; its strings stay the caller's (one pointer may be given twice).
class ChainOfItems {
public:
    struct Item {
        int code = 0;
        const char* text = nullptr;  // for the string codes
        int num = 0;                 // for the others
    };
    // The vector gets its full size before any link is set and never grows, so the pointers from
    // one element to the next stay valid. A copy of the object would still link into the first
    // one's vector, so it has to be used where it was made.
    explicit ChainOfItems(const std::vector<Item>& items) : rbs_(items.size())
    {
        for (size_t i = 0; i < items.size(); ++i) {
            resbuf& rb = rbs_[i];
            rb.restype = static_cast<short>(items[i].code);
            rb.rbnext = i + 1 < items.size() ? &rbs_[i + 1] : nullptr;
            // The group code picks the union member to fill; kinds not named here get the short
            // number. The cast is needed because resbuf has a non-const string pointer, though the
            // string remains the caller's.
            if (cadhost::value_kind(items[i].code) == cadhost::ValueKind::String) rb.resval.rstring = const_cast<char*>(items[i].text);
            else if (cadhost::value_kind(items[i].code) == cadhost::ValueKind::Real) rb.resval.rreal = items[i].num;
            else if (cadhost::value_kind(items[i].code) == cadhost::ValueKind::Long) rb.resval.rlong = items[i].num;
            else rb.resval.rint = static_cast<short>(items[i].num);
        }
    }
    // An empty list of items gives a null chain, which one test passes to setXData on purpose.
    const resbuf* head() const { return rbs_.empty() ? nullptr : &rbs_[0]; }

private:
    std::vector<resbuf> rbs_;
};

// The extended data of an object as "code=value" words.
// The last entity made: its name, its id and the entity opened for write.
void open_last_for_write(ads_name e, AcDbObjectId& id, AcDbObject*& o)
{
    // The function returns void because fatal assertions need that. They end only this function,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE, and they close the object it leaves open.
    ASSERT_EQ(acdbEntLast(e), RTNORM);
    ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(o, id, AcDb::kForWrite), Acad::eOk);
}

std::string describe_xdata(const AcDbObject* o)
{
    std::ostringstream s;
    resbuf* x = o->xData();
    // Only the first group has no space before it, giving for example "1001=TARNEX 1000=old". An
    // object without data gives an empty string.
    for (const resbuf* r = x; r; r = r->rbnext) {
        s << (r == x ? "" : " ") << r->restype << "=";
        switch (cadhost::value_kind(r->restype)) {
        case cadhost::ValueKind::String: s << r->resval.rstring; break;
        case cadhost::ValueKind::Real: s << r->resval.rreal; break;
        case cadhost::ValueKind::Long: s << r->resval.rlong; break;
        default: s << r->resval.rint; break;
        }
    }
    // The chain was made for this call, so it is released once its values are in the stream.
    acutRelRb(x);
    return s.str();
}

TEST_F(ObjectTest, ExtendedDataChainsTakenOrRefused)
{
    const std::string longText(600, 'L');
    const char* shared = "7";  // one pointer at two places of a chain
    // One chain, the status setXData must return for it, and the data expected afterwards. For a
    // refused chain that is the old data, so a half-applied chain shows up.
    struct Case {
        std::vector<ChainOfItems::Item> chain;
        Acad::ErrorStatus status;
        std::string after;  // the object's data after the chain (all first "1001=TARNEX 1000=old")
    };
    const std::string old = "1001=TARNEX 1000=old";
    // An unknown application, an item before the first 1001 and a code not allowed in extended
    // data all give eRegappIdNotFound; unbalanced or wrong braces give eInvalidInput. In the long
    // accepted chain TARNEX comes last but keeps its first place on the object, and "pntno" is
    // stored as registered, "PNTNO". When an application is given twice the last data wins. One
    // given without items loses its data, and a null chain changes nothing.
    const Case cases[] = {
        {{{1001, "NOPE"}, {1000, "x"}}, Acad::eRegappIdNotFound, old},
        {{{1000, "x"}, {1001, "TARNEX"}, {1000, "y"}}, Acad::eRegappIdNotFound, old},
        {{{1001, "TARNEX"}, {1000, "y"}, {1001, "NOPE"}}, Acad::eRegappIdNotFound, old},
        {{{1001, "TARNEX"}, {8, "x"}}, Acad::eRegappIdNotFound, old},
        {{{1001, "TARNEX"}, {1072, nullptr, 1}}, Acad::eRegappIdNotFound, old},
        {{{1001, "TARNEX"}, {1002, "{"}, {1000, "y"}}, Acad::eInvalidInput, old},
        {{{1001, "TARNEX"}, {1002, "}"}}, Acad::eInvalidInput, old},
        {{{1001, "TARNEX"}, {1002, "["}}, Acad::eInvalidInput, old},
        {{{1001, "TARNEX"}, {1002, "{"}, {1001, "PNTNO"}, {1070, nullptr, 1}}, Acad::eInvalidInput, old},
        {{{1001, "TARNEX"}, {1002, "{"}, {1002, "{"}, {1000, "y"}, {1002, "}"}, {1002, "}"}, {1070, nullptr, 2}},
         Acad::eOk, "1001=TARNEX 1002={ 1002={ 1000=y 1002=} 1002=} 1070=2"},
        {{{1001, "TARNEX"}, {1000, longText.c_str()}}, Acad::eOk, "1001=TARNEX 1000=" + longText},
        {{{-3}, {1001, "pntno"}, {1000, shared}, {1070, nullptr, 3}, {1000, ""}, {1001, "TARNEX"}, {1000, "c.crd"},
          {1000, shared}, {1040, nullptr, 2}, {1071, nullptr, 70000}},
         Acad::eOk, "1001=TARNEX 1000=c.crd 1000=7 1040=2 1071=70000 1001=PNTNO 1000=7 1070=3 1000="},
        {{{1001, "PNTNO"}, {1070, nullptr, 4}}, Acad::eOk, old + " 1001=PNTNO 1070=4"},
        {{{1001, "TARNEX"}, {1000, "a"}, {1001, "TARNEX"}, {1000, "b"}}, Acad::eOk, "1001=TARNEX 1000=b"},
        {{{1001, "TARNEX"}}, Acad::eOk, ""},
        {{}, Acad::eOk, old},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Every case gets a new point with the same starting data, so no case depends on the one
        // before.
        ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, std::vector<double>{0, 0, 0}.data(), -3, 1001, "TARNEX",
                                     1000, "old", 0)),
                  RTNORM);
        ads_name e;
        AcDbObjectId id;
        AcDbObject* o = nullptr;
        ASSERT_NO_FATAL_FAILURE(open_last_for_write(e, id, o));
        // The temporary chain lives until the end of the whole statement, so its head stays valid
        // during the call.
        EXPECT_EQ(o->setXData(ChainOfItems(c.chain).head()), c.status) << "case " << i;
        EXPECT_EQ(describe_xdata(o), c.after) << "case " << i;
        o->close();
    }
}

// Data given to an object holding three applications: each application replaced in its place
// (by more or fewer items), removed or added at the end, the same through setXData and acdbEntMod.
TEST_F(ObjectTest, ExtendedDataMergedIntoSeveralApplications)
{
    ASSERT_EQ(acdbRegApp("SPT"), RTNORM);
    ASSERT_EQ(acdbRegApp("HARDBRK"), RTNORM);
    // Three applications with two, one and three items. Changing the middle one must move its
    // neighbours correctly, whether its data grows or shrinks.
    const std::vector<ChainOfItems::Item> start = {{1001, "TARNEX"}, {1000, "a"},        {1000, "b"},
                                                   {1001, "PNTNO"},  {1070, nullptr, 1}, {1001, "SPT"},
                                                   {1000, "c"},      {1000, "d"},        {1000, "e"}};
    // The expected text of each application on its own; the cases join the unchanged ones around
    // what they replace.
    const std::string t = "1001=TARNEX 1000=a 1000=b", p = "1001=PNTNO 1070=1", s = "1001=SPT 1000=c 1000=d 1000=e";
    struct Case {
        std::vector<ChainOfItems::Item> chain;
        std::string after;
    };
    // In the first case PNTNO grows from one item to three and stays between the other two.
    // HARDBRK is not on the object yet, so with items it goes to the end, and without items it
    // changes nothing. The last chain has valid data for SPT before an unknown application, and
    // the whole of it must be refused.
    const Case cases[] = {
        {{{1001, "PNTNO"}, {1070, nullptr, 2}, {1070, nullptr, 3}, {1000, "x"}}, t + " 1001=PNTNO 1070=2 1070=3 1000=x " + s},
        {{{1001, "tarnex"}, {1000, "z"}}, "1001=TARNEX 1000=z " + p + " " + s},
        {{{1001, "SPT"}, {1000, "f"}}, t + " " + p + " 1001=SPT 1000=f"},
        {{{1001, "PNTNO"}}, t + " " + s},
        {{{1001, "SPT"}, {1001, "TARNEX"}}, p},
        {{{1001, "HARDBRK"}, {1070, nullptr, 9}, {1001, "TARNEX"}}, p + " " + s + " 1001=HARDBRK 1070=9"},
        {{{1001, "PNTNO"}, {1070, nullptr, 4}, {1001, "PNTNO"}, {1070, nullptr, 5}, {1070, nullptr, 6}},
         t + " 1001=PNTNO 1070=5 1070=6 " + s},
        {{{1001, "HARDBRK"}}, t + " " + p + " " + s},
        {{{1001, "TARNEX"}, {1000, "y"}, {1001, "PNTNO"}, {1001, "SPT"}, {1000, "g"}, {1000, "h"}},
         "1001=TARNEX 1000=y 1001=SPT 1000=g 1000=h"},
        {{{1001, "SPT"}, {1000, "i"}, {1001, "NOPE"}}, t + " " + p + " " + s},
    };
    // Runs all cases by both routes, as they must merge in the same way.
    for (const bool byEntMod : {false, true})
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, std::vector<double>{0, 0, 0}.data(), 0)), RTNORM);
            ads_name e;
            AcDbObjectId id;
            AcDbObject* o = nullptr;
            ASSERT_NO_FATAL_FAILURE(open_last_for_write(e, id, o));
            ASSERT_EQ(o->setXData(ChainOfItems(start).head()), Acad::eOk);
            ASSERT_EQ(describe_xdata(o), t + " " + p + " " + s);
            const ChainOfItems given(c.chain);
            // The refused chain is recognised by its position, so new cases have to go before it.
            const bool refused = i + 1 == std::size(cases);
            if (byEntMod) {
                // Closed first, since acdbEntMod changes the entity by its name while the test
                // holds no open object.
                o->close();
                // Builds the entity list by hand: the -1 group with the entity name, then the -3
                // marker, then the given chain. The two resbufs are on the stack and the rest
                // belongs to the chain object, so there is nothing to release.
                resbuf name{}, mark{};
                name.restype = -1;
                name.resval.rlname[0] = e[0];
                name.resval.rlname[1] = e[1];
                name.rbnext = &mark;
                mark.restype = -3;
                mark.rbnext = const_cast<resbuf*>(given.head());
                EXPECT_EQ(acdbEntMod(&name), refused ? RTREJ : RTNORM) << "case " << i;
                // Opened again so that both branches reach the description and the close with an
                // open object.
                ASSERT_EQ(acdbOpenObject(o, id, AcDb::kForRead), Acad::eOk);
            } else {
                EXPECT_EQ(o->setXData(given.head()), refused ? Acad::eRegappIdNotFound : Acad::eOk) << "case " << i;
            }
            EXPECT_EQ(describe_xdata(o), c.after) << "case " << i << (byEntMod ? " by acdbEntMod" : " by setXData");
            o->close();
        }
}

TEST_F(ObjectTest, ExtendedDataTextsFollowTheChainsStrings)
{
    // One buffer given again with other contents, at the same place and at another.
    char buffer[8] = "one";
    // Each chain stores the address of the buffer, not its text, which is filled in only when the
    // step runs. An address met before therefore says nothing about the text now behind it. The
    // last step also gives TARNEX no items, so just PNTNO is left.
    const std::vector<std::pair<std::vector<ChainOfItems::Item>, std::string>> steps = {
        {{{1001, "TARNEX"}, {1000, buffer}}, "1001=TARNEX 1000=one"},
        {{{1001, "TARNEX"}, {1000, buffer}}, "1001=TARNEX 1000=two"},
        {{{1001, "TARNEX"}, {1000, "x"}, {1000, buffer}}, "1001=TARNEX 1000=x 1000=two"},
        {{{1001, "TARNEX"}, {1000, buffer}, {1000, "x"}}, "1001=TARNEX 1000=three 1000=x"},
        {{{1001, "TARNEX"}, {1000, buffer}, {1000, buffer}}, "1001=TARNEX 1000= 1000="},
        {{{1001, "TARNEX"}, {1000, buffer}}, "1001=TARNEX 1000=four"},
        {{{1001, "TARNEX"}, {1001, "PNTNO"}, {1000, buffer}}, "1001=PNTNO 1000=five"},
    };
    // One entry for each step, at the same position. The longest, "three", takes six bytes with
    // its zero and fits the buffer.
    const char* contents[] = {"one", "two", "two", "three", "", "four", "five"};
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, plineId, AcDb::kForWrite), Acad::eOk);
    for (size_t i = 0; i < steps.size(); ++i) {
        // Must come before the chain is handed over, because setXData reads the strings through
        // the pointers.
        std::strcpy(buffer, contents[i]);
        EXPECT_EQ(o->setXData(ChainOfItems(steps[i].first).head()), Acad::eOk) << "step " << i;
        EXPECT_EQ(describe_xdata(o), steps[i].second) << "step " << i;
    }
    o->close();
}

TEST_F(ObjectTest, ExtendedDataFollowsApplicationsRenamedOrErasedBetweenChains)
{
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, plineId, AcDb::kForWrite), Acad::eOk);
    // The part for TARNEX is the same each time, so successive chains differ only in the second
    // application and its number.
    const auto set = [&](const char* app, int value) {
        return o->setXData(ChainOfItems({{1001, "TARNEX"}, {1000, "a.crd"}, {1001, app}, {1070, nullptr, value}}).head());
    };
    ASSERT_EQ(set("PNTNO", 1), Acad::eOk);
    // Opens the record for write through a table opened only for read, applies the change and
    // closes both, so the next chain meets the finished change.
    const auto change_record = [](const char* name, const std::function<void(AcDbSymbolTableRecord*)>& change) {
        AcDbRegAppTable* t = nullptr;
        ASSERT_EQ(db()->getRegAppTable(t, AcDb::kForRead), Acad::eOk);
        AcDbSymbolTableRecord* r = nullptr;
        ASSERT_EQ(t->getAt(name, r, AcDb::kForWrite), Acad::eOk);
        change(r);
        r->close();
        t->close();
    };
    change_record("PNTNO", [](AcDbSymbolTableRecord* r) { EXPECT_EQ(r->setName("PNTNO2"), Acad::eOk); });
    EXPECT_EQ(set("PNTNO", 2), Acad::eRegappIdNotFound) << "renamed away";
    EXPECT_EQ(set("PNTNO2", 3), Acad::eOk);
    // Renaming the application doesn't rename data already on the object: "PNTNO" stays with 1,
    // and the new name is added beside it with 3.
    EXPECT_EQ(describe_xdata(o), "1001=TARNEX 1000=a.crd 1001=PNTNO 1070=1 1001=PNTNO2 1070=3");
    change_record("PNTNO2", [](AcDbSymbolTableRecord* r) { EXPECT_EQ(r->erase(), Acad::eOk); });
    EXPECT_EQ(set("PNTNO2", 4), Acad::eRegappIdNotFound) << "erased";
    // The refused chain changes nothing, and erasing the application doesn't remove the data
    // stored under its name.
    EXPECT_EQ(describe_xdata(o), "1001=TARNEX 1000=a.crd 1001=PNTNO 1070=1 1001=PNTNO2 1070=3");
    o->close();
}

TEST_F(ObjectTest, DictionariesXdataAndTablesSurviveDxf)
{
    set_text({"MOLT_XML", "CrdFiles", "1"}, "name", acutBuildList(1, "first.crd", 0));
    // A caret starts the written form of a control character in DXF, so a real caret and a bell
    // character in one text test both directions of that encoding.
    set_text({"MOLT_XML", "CrdFiles", "12"}, "name", acutBuildList(1, "caret ^ and \x07 bell", 10,
                                                                   std::vector<double>{1, 2, 3}.data(), 0));
    // Stores a reference to the polyline itself. The listing prints its handle, so the entity must
    // keep that handle through saving and loading.
    set_text({"MOLT_XML"}, "ref", acutBuildList(330, pline, 0));
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, plineId, AcDb::kForWrite), Acad::eOk);
    resbuf* x = acutBuildList(1001, "TARNEX", 1000, "a.crd", 1000, "1-5", 0);
    ASSERT_EQ(o->setXData(x), Acad::eOk);
    acutRelRb(x);
    o->close();
    // Both descriptions are taken before saving and compared with the drawing that was read back.
    std::string dicts = describe_dictionaries();
    std::string drawingText = describe_drawing();
    std::string path = test_file(".dxf");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    // Empties the drawing, so everything found afterwards must come from the file.
    cadhost::reset_drawing();
    ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
    EXPECT_EQ(describe_dictionaries(), dicts);
    EXPECT_EQ(describe_drawing(), drawingText);
    EXPECT_EQ(cadhost::check_drawing(), "");
    EXPECT_DXF_AUDIT_CLEAN(path);
    std::remove(path.c_str());
}

}  // namespace

namespace {

TEST_F(ObjectTest, SeparateDatabaseReadsASymbolDrawingForInsert)
{
    std::string base = test_file("_SYM");
    ASSERT_TRUE(cadhost::save_dxf(base + ".dxf", nullptr)) << "the fixture's polyline as a symbol drawing";
    EXPECT_DXF_AUDIT_CLEAN(base + ".dxf");
    // The symbol is now only in the file, so the block and the layer checked below must arrive
    // through the insertion.
    cadhost::reset_drawing();
    auto* sep = new AcDbDatabase(false, true);
    AcDbLayerTable* lt = nullptr;
    // A separate database that has read nothing offers no layer table.
    EXPECT_EQ(sep->getLayerTable(lt, AcDb::kForRead), Acad::eNotApplicable);
    EXPECT_EQ(sep->readDwgFile((base + "_missing.dwg").c_str()), Acad::eFileNotFound);
    ASSERT_EQ(sep->readDwgFile((base + ".dwg").c_str()), Acad::eOk) << "NAME.dwg is read from NAME.dxf";
    AcDbObjectId blockId;
    ASSERT_EQ(db()->insert(blockId, "SYM", sep), Acad::eOk);
    // The caller still owns the separate database after insert() and deletes it; the checks below
    // must work without it.
    delete sep;
    EXPECT_FALSE(blockId.isNull());
    // The polyline counts as one entity; its vertices and SEQEND are not counted.
    EXPECT_EQ(cadhost::block_entity_count("SYM"), 1);
    EXPECT_TRUE(cadhost::table_has("LAYER", "OLD"));
    // Reading a file into the working database is refused, in contrast to the separate one above.
    EXPECT_EQ(db()->readDwgFile((base + ".dxf").c_str()), Acad::eNotApplicable);
    std::remove((base + ".dxf").c_str());
}

}  // namespace

namespace {

// The lookups of table names remember what they found; renames, erasures and new records must
// still be seen by the next lookup.
TEST_F(ObjectTest, TableNameLookupsFollowRenamesErasuresAndNewRecords)
{
    EXPECT_FALSE(cadhost::table_has("LAYER", "FENCE"));  // remembered as missing...
    AcDbLayerTable* lt = nullptr;
    ASSERT_EQ(db()->getLayerTable(lt, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord();
    rec->setName("FENCE");
    AcDbObjectId id;
    ASSERT_EQ(lt->add(id, rec), Acad::eOk);
    rec->close();
    lt->close();
    EXPECT_TRUE(cadhost::table_has("LAYER", "fence"));  // ...until a record is added

    AcDbLayerTableRecord* open = nullptr;
    // The record is opened by id, not by name, so the rename reaches it without another name
    // lookup.
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(open->setName("WALL"), Acad::eOk);
    open->close();
    EXPECT_FALSE(cadhost::table_has("LAYER", "FENCE"));
    // The old name must stop answering and the new one must be found in any case, though neither
    // result was true at the last lookup.
    EXPECT_TRUE(cadhost::table_has("LAYER", "Wall"));

    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(open->erase(), Acad::eOk);
    open->close();
    // Fills the memory with a miss, which the restore below has to make invalid again.
    EXPECT_FALSE(cadhost::table_has("LAYER", "WALL"));
    // The record is erased at this point, so opening it needs the last argument to be true.
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite, true), Acad::eOk);
    ASSERT_EQ(open->erase(false), Acad::eOk);
    open->close();
    EXPECT_TRUE(cadhost::table_has("LAYER", "WALL"));
}

// The block found last for a name is given again only while it holds that name and is not erased.
TEST_F(ObjectTest, BlockLookupsFollowRenamesAndErasures)
{
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db()->getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord();
    rec->setName("FENCE");
    AcDbObjectId id;
    ASSERT_EQ(bt->add(id, rec), Acad::eOk);
    rec->close();
    bt->close();
    // Looks the block up in two spellings before the rename, so that a remembered answer for
    // either would be noticed when both are asked again.
    EXPECT_TRUE(cadhost::block_exists("FENCE"));
    EXPECT_TRUE(cadhost::block_exists("fence"));

    AcDbBlockTableRecord* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(open->setName("WALL"), Acad::eOk);
    open->close();
    EXPECT_FALSE(cadhost::block_exists("FENCE"));
    EXPECT_FALSE(cadhost::block_exists("fence"));
    // Finding the new name here also means the erasure below is tested against a block that was
    // just found.
    EXPECT_TRUE(cadhost::block_exists("WALL"));

    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(open->erase(), Acad::eOk);
    open->close();
    EXPECT_FALSE(cadhost::block_exists("WALL"));
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite, true), Acad::eOk);
    ASSERT_EQ(open->erase(false), Acad::eOk);
    open->close();
    // The same name was reported missing just before, so a remembered miss must not hide the
    // restored block.
    EXPECT_TRUE(cadhost::block_exists("WALL"));
}

}  // namespace

namespace {

// Opens the record of a name in a symbol table for write (null when there is none).
template <class Table>
AcDbSymbolTableRecord* open_record(const char* name, bool erased = false)
{
    Table* t = nullptr;
    if (db()->getSymbolTable(t, AcDb::kForRead) != Acad::eOk) return nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = t->getAt(name, id, erased);
    // The table can be closed before the record is opened, as the id is all that is needed from
    // it. The record is returned open and the caller closes it. The erased flag goes to both the
    // search and the open, since each would otherwise pass over an erased record.
    t->close();
    AcDbSymbolTableRecord* r = nullptr;
    if (es != Acad::eOk || acdbOpenObject(r, id, AcDb::kForWrite, erased) != Acad::eOk) return nullptr;
    return r;
}

// New entities remember the layer and style records they named; a rename or an erasure of the
// record must still be seen by the next entity that names it.
TEST_F(ObjectTest, EntityRecordLookupsFollowRenamesAndErasures)
{
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0};
    // Naming an unknown layer creates it, so this line gives the test its "FENCE" record.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "FENCE", 10, o, 11, a, 0)), RTNORM);
    AcDbSymbolTableRecord* fence = open_record<AcDbLayerTable>("FENCE");
    ASSERT_NE(fence, nullptr);
    ASSERT_EQ(fence->setName("WALL"), Acad::eOk);
    fence->close();
    // The same entity list as before the rename. Taking the remembered record would put the line
    // on "WALL" and leave "FENCE" missing.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "FENCE", 10, o, 11, a, 0)), RTNORM);
    EXPECT_TRUE(cadhost::table_has("LAYER", "FENCE"));  // made again, not the renamed record
    EXPECT_TRUE(cadhost::table_has("LAYER", "WALL"));
    fence = open_record<AcDbLayerTable>("FENCE");
    ASSERT_NE(fence, nullptr);
    ASSERT_EQ(fence->erase(), Acad::eOk);
    fence->close();
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "FENCE", 10, o, 11, a, 0)), RTNORM);
    EXPECT_TRUE(cadhost::table_has("LAYER", "FENCE"));  // made again, not the erased record

    AcDbTextStyleTable* st = nullptr;
    ASSERT_EQ(db()->getTextStyleTable(st, AcDb::kForWrite), Acad::eOk);
    auto* style = new AcDbTextStyleTableRecord();
    style->setName("ROMANS");
    AcDbObjectId styleId;
    ASSERT_EQ(st->add(styleId, style), Acad::eOk);
    style->close();
    st->close();
    // Unlike a layer, a text style is not created on demand, so the result of making this text
    // tells whether "ROMANS" was found.
    auto text = [&] { return make(acutBuildList(RTDXF0, "TEXT", 10, o, 40, 1.0, 1, "x", 7, "ROMANS", 0)); };
    ASSERT_EQ(text(), RTNORM);
    struct Change {
        const char* what;
        std::function<void(AcDbSymbolTableRecord*)> apply;
        int expected;
    };
    // The changes build on each other and must stay in this order: the style is renamed away and
    // back, then erased and restored. A lost name gives RTREJ and a regained one RTNORM, so both a
    // remembered hit and a remembered miss are tested.
    const Change changes[] = {
        {"renamed", [](AcDbSymbolTableRecord* r) { ASSERT_EQ(r->setName("OTHER"), Acad::eOk); }, RTREJ},
        {"renamed back", [](AcDbSymbolTableRecord* r) { ASSERT_EQ(r->setName("ROMANS"), Acad::eOk); }, RTNORM},
        {"erased", [](AcDbSymbolTableRecord* r) { ASSERT_EQ(r->erase(), Acad::eOk); }, RTREJ},
        {"restored", [](AcDbSymbolTableRecord* r) { ASSERT_EQ(r->erase(false), Acad::eOk); }, RTNORM},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        AcDbSymbolTableRecord* r = nullptr;
        // Always opened with erased records allowed, because the "restored" step meets an erased
        // one.
        ASSERT_EQ(acdbOpenObject(r, styleId, AcDb::kForWrite, true), Acad::eOk);
        c.apply(r);
        r->close();
        EXPECT_EQ(text(), c.expected);
    }
}

}  // namespace

namespace {

// The layer CLAYER names, looked up in the table afresh.
AcDbObjectId layer_named_by_clayer()
{
    AcDbLayerTable* t = nullptr;
    if (db()->getLayerTable(t, AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
    AcDbObjectId id;
    // Falls back to layer "0" when the variable gives no text. A name that isn't in the table
    // gives a null id, so this result can be compared even after the current layer is erased.
    if (t->getAt(cadhost::sysvar_str("CLAYER", "0").c_str(), id) != Acad::eOk) id = AcDbObjectId::kNull;
    t->close();
    return id;
}

// The current layer's id is remembered; a new CLAYER, a rename or an erasure must still be seen.
TEST_F(ObjectTest, CurrentLayerFollowsClayerRenamesAndErasures)
{
    AcDbLayerTable* layers = nullptr;
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "FENCE", 10, o, 11, a, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "WALL", 10, o, 11, a, 0)), RTNORM);
    // The ids are kept before anything is renamed, so later steps can reach the records without
    // their names.
    AcDbObjectId fence, wall;
    ASSERT_EQ(db()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(layers->getAt("FENCE", fence), Acad::eOk);
    ASSERT_EQ(layers->getAt("WALL", wall), Acad::eOk);
    layers->close();
    // Goes through the system variable and not setClayer, so the remembered id has to notice a
    // change that came in by name.
    auto set_clayer = [](const char* name) {
        resbuf v{};
        v.restype = RTSTR;
        v.resval.rstring = const_cast<char*>(name);
        return acedSetVar("CLAYER", &v);
    };
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // Each step starts from the state the one before left. The rename and the erasure both hit the
    // layer that is current at that moment, the case in which a remembered id would be out of
    // date.
    const Step steps[] = {
        {"FENCE current", [&] { ASSERT_EQ(set_clayer("FENCE"), RTNORM); }},
        {"WALL current", [&] { ASSERT_EQ(set_clayer("WALL"), RTNORM); }},
        {"WALL renamed",
         [&] {
             AcDbSymbolTableRecord* r = nullptr;
             ASSERT_EQ(acdbOpenObject(r, wall, AcDb::kForWrite), Acad::eOk);
             ASSERT_EQ(r->setName("OTHER"), Acad::eOk);
             r->close();
         }},
        {"FENCE current again", [&] { ASSERT_EQ(set_clayer("FENCE"), RTNORM); }},
        {"FENCE erased",
         [&] {
             AcDbSymbolTableRecord* r = nullptr;
             ASSERT_EQ(acdbOpenObject(r, fence, AcDb::kForWrite), Acad::eOk);
             ASSERT_EQ(r->erase(), Acad::eOk);
             r->close();
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(db()->clayer(), layer_named_by_clayer());  // remembered before the change
        s.apply();
        // No fixed id is expected: the answer only has to agree with a fresh lookup, whether that
        // finds a layer or gives null.
        EXPECT_EQ(db()->clayer(), layer_named_by_clayer());
    }
}

}  // namespace
