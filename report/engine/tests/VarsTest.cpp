/*
 * Exercises report-page variables on a fixture form holding one group page with header, detail and
 * footer levels. Each test creates levels and variables on the form, parents them to the page so
 * the page lists them, and drives them through Initialize and Step, the save-previous, mark-stale,
 * update order the page uses. The checks cover level ownership, page and date-time variables,
 * per-level totals with resets and look-ahead restore, error messages, forgetting freed
 * references, and reading and writing stored text.
 */
#include "report/engine/VynPage.h"
#include "report/engine/VynVars.h"

#include "platform/classes/Definition.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringTable.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

using namespace qel;

namespace
{

// A form holding one page with header, detail and footer levels.
struct Vars : ::testing::Test {
    void SetUp() override
    {
        // Messages are checked after AnsiToUtf8, so the ANSI code page must be set before any of
        // them is raised.
        SetAnsiCodePage(950);
        test::InstallFakePrinters();
        page = form.Create<TVynGrouppage>();
        page->SetName("Page");
        header = Level("ReportHeaderLevel", true);
        detail = Level("DetailLevel", false);
        footer = Level("ReportFooterLevel", false);
        // Renumbering gives each level its Index by order, so the detail level created second gets
        // 1.
        page->RenumberLevels();
    }
    TVynLevel *Level(const char *name, bool isHeader)
    {
        auto *l = form.Create<TVynLevel>();
        l->SetName(name);
        l->IsHeader = isHeader;
        l->SetParent(page);
        return l;
    }
    template <class T> T *Var(const char *name)
    {
        T *v = form.Create<T>();
        v->SetName(name);
        // Parenting to the page is what puts the variable into the page's Variables or Totals
        // lists.
        v->SetParent(page);
        return v;
    }
    // One update as the page does it: previous values saved, stale, updated.
    static void Step(TVynVar *v)
    {
        v->SavePrevious();
        // The cleared state is the stale mark; Update leaves it at 1, as the circular-reference
        // test shows.
        v->UpdateState = 0;
        v->Update();
    }
    TComponent form;
    TVynGrouppage *page = nullptr;
    TVynLevel *header = nullptr, *detail = nullptr, *footer = nullptr;
};

} // namespace

TEST_F(Vars, LevelsOnlyOnPages)
{
    ASSERT_EQ(page->Levels().size(), 3u);
    EXPECT_EQ(detail->Index, 1);
    EXPECT_EQ(detail->Page(), page);
    auto *other = form.Create<TVynControl>();
    // A level refuses a parent that is not a page, and the failed call leaves it on the page;
    // unparenting or freeing it drops it from the page's list.
    EXPECT_THROW(detail->SetParent(other), EAbort);
    EXPECT_EQ(detail->Parent(), page);
    detail->SetParent(nullptr);
    EXPECT_EQ(page->Levels().size(), 2u);
    form.Free(footer);
    EXPECT_EQ(page->Levels().size(), 1u);
}

TEST_F(Vars, PageVariableCountsItsUpdates)
{
    auto *pv = Var<TVynPageVar>("svarPage");
    pv->SetRunning(true);
    pv->Initialize();
    EXPECT_EQ(pv->DataType(), dtInteger);
    // This counter shadows the fixture's page pointer; each Step adds one, giving 1, 2, 3.
    for (int page = 1; page <= 3; ++page) {
        Step(pv);
        EXPECT_EQ(pv->GetAsInteger(), page);
    }
    // Reset clears the count to 0 and makes the value null.
    pv->UpdateState = 0;
    pv->Reset();
    EXPECT_EQ(pv->GetAsInteger(), 0);
    EXPECT_TRUE(pv->IsNull());
}

TEST_F(Vars, DateTimeVariableKeepsThePassStart)
{
    auto *dt = Var<TVynDateTimeVar>("svarDateTime");
    dt->SetRunning(true);
    dt->Initialize();
    double start = dt->GetAsDateTime();
    // A lower bound only, showing a real clock time was taken; the Step below must not move it.
    EXPECT_GT(start, EncodeDate(2020, 1, 1));
    Step(dt);
    EXPECT_EQ(dt->GetAsDateTime(), start);
    EXPECT_EQ(dt->Previous()->GetAsDateTime(), start);
}

TEST_F(Vars, TotalsPerLevelSkipHeadersAndNullsWhenAsked)
{
    auto *amount = Var<TVynVar>("amount");
    amount->SetDataType(dtFloat);
    amount->Initialize();
    auto *total = Var<TVynTotalvar>("total");
    total->SetVariable(amount);
    auto *strict = Var<TVynTotalvar>("strict");
    strict->SetVariable(amount);
    strict->IgnoreNulls = true;
    EXPECT_EQ(page->Totals().size(), 2u);
    for (TVynTotalvar *t : {total, strict})
        t->Initialize();
    ASSERT_EQ(total->SlotCount(), 3);
    EXPECT_TRUE(total->IsValid());

    struct Feed {
        double value;
        bool null;
    } feeds[] = {{2, false}, {3, false}, {7, true}};
    for (auto f : feeds) {
        amount->Data().Clear();
        amount->Data().SetAsFloat(f.value);
        // The null flag is set after the value, so the source still holds 7 while reading as null.
        amount->Data().IsNull = f.null;
        Step(total);
        Step(strict);
    }
    // A null amount counts unless IgnoreNulls is set (the source here still reads 7).
    EXPECT_EQ(total->Total(0), 0); // header level
    // 2 + 3 + 7 = 12 on the detail and footer levels; the header slot stays 0. The strict total
    // skips the null 7, leaving 5.
    EXPECT_EQ(total->Total(1), 12);
    EXPECT_EQ(total->Total(2), 12);
    EXPECT_EQ(strict->Total(1), 5);

    // After a level's bands: its total restarts at the next update, the saved total keeps it.
    total->MarkReset(1);
    // MarkReset defers the restart to the next update, so SaveLevel still stores 12; the next feed
    // of 1 then gives 1 on the detail level and 13 on the footer.
    total->SaveLevel(1);
    EXPECT_EQ(total->SavedTotal(1), 12);
    amount->Data().Clear();
    amount->Data().SetAsFloat(1);
    Step(total);
    EXPECT_EQ(total->Total(1), 1);
    EXPECT_EQ(total->Total(2), 13);
    // Save and restore around a look-ahead.
    total->SavePrevious();
    Step(total);
    EXPECT_EQ(total->Total(2), 14);
    total->RestorePrevious();
    EXPECT_EQ(total->Total(2), 13);
}

// A total's messages name it, or its class when it has no name.
TEST_F(Vars, TotalsRaiseTheirMessages)
{
    // The second pass uses an empty name, so the messages fall back to the class.
    for (const std::string name : {"selfish", ""}) {
        SCOPED_TRACE(name);
        const std::string shown = name.empty() ? "(unnamed TVynTotalvar)" : name;
        auto *self = Var<TVynTotalvar>(name.c_str());
        // A total fed by itself makes Update raise, and the state it set stays 1.
        self->SetVariable(self);
        self->Initialize();
        self->UpdateState = 0;
        try {
            self->Update();
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(AnsiToUtf8(e.Message()), "variable: " + shown + " 發生變數循環參考");
        }
        EXPECT_EQ(self->UpdateState, 1);
        // A total with no source variable rejects reads and is not valid.
        auto *plain = Var<TVynTotalvar>(name.empty() ? "" : "plain");
        plain->Initialize();
        try {
            plain->GetAsString();
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(AnsiToUtf8(e.Message()),
                      "無效存取 totalvar: " + (name.empty() ? shown : "plain"));
        }
        EXPECT_FALSE(plain->IsValid());
    }
}

TEST_F(Vars, LevelsAndSourcesFreedFirstAreForgotten)
{
    auto *v = Var<TVynPageVar>("p");
    v->SetUpdateLevel(footer);
    auto *t = Var<TVynTotalvar>("t");
    t->SetVariable(v);
    // Freeing the footer clears v's update level and freeing v clears t's source; t is then the
    // only listed variable.
    form.Free(footer);
    EXPECT_EQ(v->UpdateLevel(), nullptr);
    form.Free(v);
    EXPECT_EQ(t->Variable(), nullptr);
    EXPECT_EQ(page->Variables().size(), 1u);
}

TEST_F(Vars, StoredVariablesReadBack)
{
    // Class registration lets the reader create the classes named in the text.
    RegisterVynClasses();
    const char *text = "object Page: TVynGrouppage\n"
                       "  Left = 0\n  Top = 0\n  Width = 0\n  Height = 0\n"
                       "  PageSetup.Height = 11.0\n  PageSetup.Width = 8.5\n"
                       "  object PageHeaderLevel: TVynLevel\n"
                       "    Left = 0\n    Top = 0\n    Width = 0\n    Height = 0\n"
                       "    IsHeader = True\n"
                       "  end\n"
                       "  object svarPage: TVynPageVar\n"
                       "    Left = 0\n    Top = 0\n    Width = 0\n    Height = 0\n"
                       "    Visible = False\n"
                       "    UpdateLevel = PageHeaderLevel\n"
                       "    AutoVar = True\n"
                       "    ID = VIDPAGEVAR\n"
                       "  end\n"
                       "end\n";
    TVynGrouppage root;
    ReadComponentText(text, root);
    ASSERT_EQ(root.Levels().size(), 1u);
    EXPECT_TRUE(root.Levels()[0]->IsHeader);
    ASSERT_EQ(root.Variables().size(), 1u);
    TVynVar *v = root.Variables()[0];
    EXPECT_EQ(v->ID, vidPageVar);
    EXPECT_TRUE(v->AutoVar);
    EXPECT_EQ(v->UpdateLevel(), root.Levels()[0]);
    std::string written = WriteComponentText(root);
    // The ID read in upper case is written back as vidPageVar.
    EXPECT_NE(written.find("    ID = vidPageVar\n"), std::string::npos) << written;

    TVynGrouppage bad;
    try {
        ReadComponentText("object P: TVynGrouppage\n  object v: TVynVar\n    ID = vidNothing\n  end\nend\n", bad);
        FAIL();
    } catch (const Exception &e) {
        // An unknown ID names the line, the property and the enumeration it was looked up in.
        EXPECT_EQ(e.Message(), "Line 3: error reading ID: Cannot find vidNothing in TVynVarId");
    }
}
