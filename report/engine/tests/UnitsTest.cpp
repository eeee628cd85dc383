/*
 * Checks the unit conversions, class-prefix stripping, identifier making and unique naming helpers
 * against fixed expected values.
 */
#include "report/engine/VynUtil.h"

#include <gtest/gtest.h>

using namespace qel;

TEST(Units, ConversionTable)
{
    TVynUnitMaster u;
    struct Case {
        // A pointer to a const member taking a unit and a value lets one table drive all six
        // conversions through u.*op.
        double (TVynUnitMaster::*op)(TVynUnits, double) const;
        TVynUnits unit;
        double x, expected;
    } cases[] = {
        {&TVynUnitMaster::ToInches, unitInches, 2, 2},
        {&TVynUnitMaster::ToInches, unitMiliMeters, 25.4, 1},
        {&TVynUnitMaster::ToInches, unitCentiMeters, 2.54, 1},
        {&TVynUnitMaster::ToMillimetres, unitInches, 1, 25.4},
        {&TVynUnitMaster::ToMillimetres, unitCentiMeters, 2, 20},
        {&TVynUnitMaster::ToCentimetres, unitMiliMeters, 15, 1.5},
        {&TVynUnitMaster::FromInches, unitMiliMeters, 8.5, 215.9},
        {&TVynUnitMaster::FromInches, unitCentiMeters, 11, 27.94},
        {&TVynUnitMaster::FromMillimetres, unitInches, 254, 10},
        {&TVynUnitMaster::FromMillimetres, unitCentiMeters, 297, 29.7},
        {&TVynUnitMaster::FromCentimetres, unitMiliMeters, 2.1, 21},
        {&TVynUnitMaster::FromCentimetres, static_cast<TVynUnits>(7), 5, 0},
        {&TVynUnitMaster::ToInches, static_cast<TVynUnits>(3), 5, 0},
    };
    // Units cast from the bare numbers 7 and 3 are expected to yield 0; the streamed unit and
    // input identify a failing case.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ((u.*c.op)(c.unit, c.x), c.expected) << c.unit << " " << c.x;
    // Unlike the loop's tolerant comparison, this requires the centimetre result to be exactly
    // 1.0.
    EXPECT_EQ(u.ToInches(unitCentiMeters, 2.54), 1.0);
}

TEST(Units, IdentifiersAndPrefixes)
{
    EXPECT_EQ(StripClassPrefix("TVynDataSourceGuide"), "DataSourceGuide");
    // Matching of the prefix ignores case.
    EXPECT_EQ(StripClassPrefix("tvynX1"), "X1");
    // Only a prefix with something after it is stripped whole: TVyn alone loses just its T, and a
    // lone T is kept.
    EXPECT_EQ(StripClassPrefix("TVyn"), "Vyn");
    EXPECT_EQ(StripClassPrefix("TBand"), "Band");
    EXPECT_EQ(StripClassPrefix("T"), "T");
    EXPECT_EQ(StripClassPrefix("Band"), "Band");
    // The leading digit and the space each become an underscore; passing true also strips the
    // class prefix.
    EXPECT_EQ(MakeIdentifier("1st Band", false), "_st_Band");
    EXPECT_EQ(MakeIdentifier("TVynLevel", true), "Level");
    // Each of the two escaped bytes maps to one underscore.
    EXPECT_EQ(MakeIdentifier("\xA4\x40x", false), "__x");
}

TEST(Units, UniqueNames)
{
    TComponent form;
    form.Create<TComponent>()->SetName("ReportPage");
    form.Create<TComponent>()->SetName("ReportPage1");
    TComponent *c = form.Create<TComponent>();
    // ReportPage and ReportPage1 are taken, so the first free suffix is 2.
    EXPECT_TRUE(SetUniqueName(*c, "ReportPage", false));
    EXPECT_EQ(c->Name(), "ReportPage2");
    TComponent *g = form.Create<TComponent>();
    EXPECT_TRUE(SetUniqueName(*g, "TVynDataSourceGuide", true));
    EXPECT_EQ(g->Name(), "DataSourceGuide");
    // An empty base, a name already used and one starting with a digit all fail and leave the name
    // as it was.
    EXPECT_FALSE(SetUniqueName(*g, "", false));
    EXPECT_FALSE(TrySetName(*g, "ReportPage"));
    EXPECT_FALSE(TrySetName(*g, "9lives"));
    EXPECT_EQ(g->Name(), "DataSourceGuide");
}
