/*
 * Checks MtUniRecord, a named and typed record with a list of text fields and links to child and
 * sibling records. Values are kept as text with an optional type tag, and the typed getters
 * convert them on reading if the tag allows it. The tests move from single fields through cloning
 * and sibling chains to comparison. Records made with new are ended by Release or DeleteChain, or
 * are handed to a parent with SetChild.
 */
#include "util/mt_uni_record.h"

#include "util/qlstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MtUniRecordFields, TypedGettersCheckTheTag)
{
    MtUniRecord r;
    double d = 0;
    EXPECT_EQ(r.GetFieldDouble("missing", &d), 0);
    // A failed double read stores this marker in the output instead of leaving it alone; a failed
    // long read stores 0.
    EXPECT_DOUBLE_EQ(d, -98765432.1);

    r.AddField("a", "12.5", 0, "Real");
    r.AddField("b", "7", 0, "text");
    r.AddField("c", "42", 0, "LONG");
    // An empty tag does not restrict the getter, whereas the "7" tagged as text is refused
    // although it would convert.
    r.AddField("d", "3", 0, "");
    EXPECT_EQ(r.GetFieldDouble("A", &d), 1);
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_EQ(r.GetFieldDouble("b", &d), 0);
    EXPECT_DOUBLE_EQ(d, -98765432.1);
    long l = -1;
    EXPECT_EQ(r.GetFieldLong("c", &l), 1);
    EXPECT_EQ(l, 42);
    EXPECT_EQ(r.GetFieldLong("a", &l), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r.GetFieldLong("d", &l), 1);
    EXPECT_EQ(l, 3);
}

TEST(MtUniRecordFields, DoublesAreCutAfterTheirLastDigit)
{
    // Trailing zeros are cut but the point stays, so 2.0 gives "2."; 1e-15 is lost in the fixed
    // number of decimals and gives "0.".
    const struct {
        double value;
        const char* text;
    } cases[] = {{2.0, "2."}, {0.25, "0.25"}, {1e-15, "0."}, {12.5, "12.5"}, {-3.125, "-3.125"}};
    for (const auto& c : cases) {
        MtUniRecord r;
        r.AddFieldDouble("x", c.value, 0, nullptr);
        EXPECT_STREQ(r.FindField("x")->GetValue(), c.text) << c.value;
    }
}

TEST(MtUniRecordFields, AddReplacePrependAndRemove)
{
    MtUniRecord r;
    r.AddField("k", "one", 0, "t1");
    // With 0 as third argument a second k is added behind the first, and FindField keeps returning
    // the first.
    r.AddField("k", "two", 0, nullptr);
    EXPECT_STREQ(r.FindField("K")->GetValue(), "one");
    // With 1 the first k gets the new text but keeps its tag t1; the tag passed here is ignored.
    r.AddField("k", "three", 1, "other");
    EXPECT_STREQ(r.FindField("k")->GetValue(), "three");
    EXPECT_STREQ(r.FindField("k")->GetType(), "t1");
    r.PrependField("first", "0", 0, nullptr);
    EXPECT_STREQ(r.GetFirstValue()->GetName(), "first");

    qlString s;
    EXPECT_EQ(r.GetFieldString("nope", &s), 0);
    EXPECT_STREQ(s.buffer, "");
    char buf[16];
    EXPECT_EQ(r.GetFieldText("k", buf), 1);
    EXPECT_STREQ(buf, "three");
    EXPECT_EQ(r.GetFieldLength("k"), 5);

    // Removing the last value keeps appends working; an unknown value is ignored.
    MtUniValue* last = r.values.last;
    // The list is first, k=three, k=two. Removing the tail must move values.last back, or the next
    // append would hang on a removed node; with z added, three values remain.
    r.RemoveField(last);
    MtUniValue stranger;
    r.RemoveField(&stranger);
    r.AddField("z", "end", 0, nullptr);
    EXPECT_STREQ(r.values.last->GetName(), "z");
    int n = 0;
    for (MtUniValue* v = r.GetFirstValue(); v; v = v->GetNext()) ++n;
    EXPECT_EQ(n, 3);
    r.ClearFields();
    EXPECT_EQ(r.GetFirstValue(), nullptr);
    // An emptied list must set both its first and its last pointer on the next add.
    r.AddField("again", "1", 0, nullptr);
    EXPECT_EQ(r.GetFirstValue(), r.values.last);
}

TEST(MtUniRecordFields, CloneDropsValueTags)
{
    MtUniRecord r;
    r.SetName("n");
    r.SetType("t");
    r.AddField("x", "1.5", 0, "text");
    MtUniRecord* kid = new MtUniRecord;
    kid->SetName("kid");
    MtUniRecord* grandkid = new MtUniRecord;
    grandkid->SetName("gk");
    kid->SetChild(grandkid);
    r.SetChild(kid);

    double d;
    // The text tag blocks this read on the original. The clone loses the tags of its values, so
    // the same field reads as 1.5 there, while the record's own type is kept.
    EXPECT_EQ(r.GetFieldDouble("x", &d), 0);
    MtUniRecord* c = r.Clone();
    EXPECT_EQ(c->GetFieldDouble("x", &d), 1);
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_STREQ(c->GetType(), "t");
    ASSERT_NE(c->GetChild(), nullptr);
    ASSERT_NE(c->GetChild()->GetChild(), nullptr);
    EXPECT_STREQ(c->GetChild()->GetChild()->GetName(), "gk");
    EXPECT_EQ(c->GetNext(), nullptr);
    c->Release();
}

// The caller owns the new record until it is released or linked into a chain or under a parent.
MtUniRecord* named(const char* n)
{
    MtUniRecord* r = new MtUniRecord;
    r->SetName(n);
    return r;
}

TEST(MtUniRecordChain, AppendRemoveCountAndFind)
{
    MtUniRecord* head = named("head");
    EXPECT_EQ(head->CountSiblings(), 1);
    EXPECT_EQ(head->GetNth(0), head);
    MtUniRecord* a = named("a");
    MtUniRecord* b = named("b");
    MtUniRecord* c = named("c");
    head->AppendSibling(a);
    head->AppendSibling(b);
    head->AppendSibling(c);
    head->RemoveSibling(c);
    // The new record must follow b, since c was the tail and has been taken out; this makes head,
    // a, b, d, with d at index 3.
    head->AppendSibling(named("d"));
    EXPECT_EQ(head->CountSiblings(), 4);
    EXPECT_STREQ(head->GetNth(3)->GetName(), "d");
    EXPECT_EQ(head->GetNth(4), nullptr);
    EXPECT_EQ(head->FindRecord("B"), b);
    EXPECT_EQ(head->FindRecord("zz"), nullptr);
    // Linking the head behind itself would close the chain into a loop that no walk could leave.
    head->AppendSibling(head);  // ignored
    head->RemoveSibling(head);  // ignored
    EXPECT_EQ(head->CountSiblings(), 4);
    MtUniRecord::DeleteChain(&head);
    EXPECT_EQ(head, nullptr);
}

TEST(MtUniRecordChain, CompareIsNumericAware)
{
    MtUniRecord* p2 = named("P2");
    MtUniRecord* p10 = named("P10");
    // Digits compare as numbers, so 2 comes before 10, where plain text order would put P10 first.
    // The last argument 1 reverses the order.
    EXPECT_LT(p2->Compare(p10, nullptr, 0), 0);
    EXPECT_GT(p2->Compare(p10, nullptr, 1), 0);
    EXPECT_EQ(p2->Compare(nullptr, nullptr, 0), 0);
    p2->AddField("f", "10", 0, nullptr);
    EXPECT_GT(p2->Compare(p10, "f", 0), 0);  // a missing field counts as empty
    p2->Release();
    p10->Release();
}

TEST(MtUniRecordEqual, IgnoreRecordSkipsNamedFields)
{
    MtUniRecord a, b, ignore;
    for (MtUniRecord* r : {&a, &b}) {
        r->SetName("rev");
        r->AddField("id", "1", 0, nullptr);
    }
    a.AddField("time", "10:00", 0, nullptr);
    b.AddField("time", "11:00", 0, nullptr);
    EXPECT_EQ(a.IsEqual(&b, nullptr), 0);
    // Only the field name counts in the ignore record; its value "x" matches neither side.
    ignore.AddField("time", "x", 0, nullptr);
    EXPECT_EQ(a.IsEqual(&b, &ignore), 1);
    b.AddField("time", "12:00", 0, nullptr);  // an extra ignored value on one side
    EXPECT_EQ(a.IsEqual(&b, &ignore), 1);

    // IsEqual prints the field that made the records differ, so the output is captured to check
    // which one it named.
    testing::internal::CaptureStdout();
    b.AddField("extra", "1", 0, nullptr);
    EXPECT_EQ(a.IsEqual(&b, &ignore), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Val2 extra\n");

    MtUniRecord c, d;
    c.SetChild(named("k"));
    EXPECT_EQ(c.IsEqual(&d, nullptr), 0);  // child chains of different length
    d.SetChild(named("k"));
    EXPECT_EQ(c.IsEqual(&d, nullptr), 1);
}

}  // namespace
