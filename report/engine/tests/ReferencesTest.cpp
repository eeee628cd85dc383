// References between report components: a reference however it is set drops out when the
// component it names is freed, and bands attached to each other in a ring are refused.
#include "report/engine/tests/EngineFixture.h"

#include "platform/classes/Definition.h"
#include "platform/rtl/CodePage.h"
#include "report/engine/VynApp.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::test;

namespace
{

std::string Items(int n)
{
    std::string sql = "CREATE TABLE items(amount FLOAT);";
    for (int i = 0; i < n; ++i)
        sql += "INSERT INTO items VALUES(" + std::to_string(i + 1) + ");";
    return sql;
}

class References : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
    }
};

class TRefForm : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
};

} // namespace

const TClassInfo &TRefForm::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TRefForm>("TRefForm", &TComponent::StaticClassInfo()).Creatable().Build();
    return info;
}

TEST_F(References, BandReferencesSetInCodeDropOutWhenTheBandIsFreed)
{
    std::string folder = FreshFolder("refs");
    MakeDatabase(folder, "items", Items(3));
    TTestReport r(folder, "items");
    // Bands that are on no page: only the references themselves can hear of their end.
    auto *spacer = r.Form->Create<TVynBand>();
    spacer->Height = 30;
    r.Detail->ReserveSpace().Band = spacer;
    auto *other = r.Form->Create<TVynBand>();
    other->Height = 10;
    r.PageFoot->ReserveSpace().SetBand(other);
    auto *lost = r.Form->Create<TVynBand>();
    r.Page->Foot = lost;
    EXPECT_EQ(r.Detail->ReserveSpace().Needed(), 30);
    r.Form->Free(spacer);
    r.Form->Free(other);
    r.Form->Free(lost);
    EXPECT_EQ(r.Detail->ReserveSpace().Band, nullptr);
    EXPECT_EQ(r.PageFoot->ReserveSpace().Band, nullptr);
    EXPECT_EQ(r.Page->Foot, nullptr);
    EXPECT_EQ(r.Detail->ReserveSpace().Needed(), 0);
    r.Page->Foot = r.Foot;
    auto doc = r.RunToFile(folder + "refs.qel");
    EXPECT_EQ(doc->PageCount(), 1);
}

TEST_F(References, AttachedBandsInARingAreRefusedWhenTheDefinitionLoads)
{
    RegisterClass(TRefForm::StaticClassInfo());
    auto definition = [](const std::string &aBand, const std::string &bBand) {
        return "object Form: TRefForm\n"
               "  object Report: TVynReport\n"
               "    object Page: TVynGrouppage\n"
               "      Detail = Detail\n"
               "      object Detail: TVynBand\n"
               "      end\n"
               "      object SubA: TVynSubBand\n"
               "        Band = " + aBand + "\n"
               "      end\n"
               "      object SubB: TVynSubDataBand\n"
               "        Band = " + bBand + "\n"
               "      end\n"
               "    end\n"
               "  end\n"
               "end\n";
    };
    struct Case {
        std::string a, b, message;
    } cases[] = {
        {"SubB", "SubA", "Attached bands in a ring: SubA -> SubB -> SubA"},
        {"SubA", "Detail", "Attached bands in a ring: SubA -> SubA"},
    };
    for (const Case &c : cases) {
        try {
            CreateFromDefinition(definition(c.a, c.b));
            ADD_FAILURE() << c.a << " " << c.b;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_NO_THROW(CreateFromDefinition(definition("Detail", "SubA")));

    // Set in code, a ring is refused the same way and the band keeps what it had; a band without
    // a name is named by its class.
    TTestReport r;
    auto *a = r.NewAttached<TVynSubBand>("A", r.Detail, 10);
    auto *b = r.NewAttached<TVynSubBand>("", a, 10);
    try {
        a->SetAttachedTo(b);
        ADD_FAILURE() << "no ring found";
    } catch (const EComponentError &e) {
        EXPECT_EQ(e.Message(), "Attached bands in a ring: A -> (unnamed TVynSubBand) -> A");
    }
    EXPECT_EQ(a->AttachedTo(), r.Detail);
}

// In a long chain of attached bands, a ring is refused wherever it would close, also after the
// chain was checked once (the check remembers chains that end), and the chain prints in order.
TEST_F(References, RingsAreFoundInALongChainOfAttachedBands)
{
    const int n = 300;
    TTestReport r;
    std::vector<TVynSubBand *> chain;
    for (int i = 0; i < n; ++i)
        chain.push_back(r.NewAttached<TVynSubBand>("A" + std::to_string(i), i ? static_cast<TVynBand *>(chain.back()) : r.Detail, 2));
    struct Case {
        int band, to; // to: -1 the detail
        bool ring;
    } cases[] = {
        {0, n - 1, true},     // closes at the chain's far end
        {150, 200, true},     // from the middle, onto a band further down
        {150, -1, false},     // the chain splits in two
        {0, n - 1, false},    // the far part now ends at the detail without passing the first
        {150, 0, true},       // that closes the ring through the first part again
        {n - 1, 10, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.band) + " to " + std::to_string(c.to));
        TVynSubBand *band = chain[static_cast<size_t>(c.band)];
        TVynBand *before = band->AttachedTo();
        TVynBand *to = c.to < 0 ? r.Detail : chain[static_cast<size_t>(c.to)];
        if (c.ring) {
            EXPECT_THROW(band->SetAttachedTo(to), EComponentError);
            EXPECT_EQ(band->AttachedTo(), before);
        } else {
            EXPECT_NO_THROW(band->SetAttachedTo(to));
            EXPECT_EQ(band->AttachedTo(), to);
        }
    }
    // Back to one chain: it prints after the detail, each band below the one it is attached to.
    chain[0]->SetAttachedTo(r.Detail);
    chain[150]->SetAttachedTo(chain[149]);
    r.Page->DataRange = drSingleRecord;
    r.Page->OnDataStart = [](TObject *) {};
    r.RunToFile(FreshFolder("chain") + "chain.qel");
    std::vector<std::string> printed;
    for (const std::string &t : r.Trace)
        if (std::string name = t.substr(t.find(':') + 1, t.find('@') - t.find(':') - 1); name[0] == 'A')
            printed.push_back(name);
    ASSERT_EQ(printed.size(), size_t(n));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(printed[static_cast<size_t>(i)], "A" + std::to_string(i));
}
