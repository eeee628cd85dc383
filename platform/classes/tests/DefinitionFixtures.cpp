/*
 * Defines the class descriptions for the test classes, registering one published property of each
 * kind through the builder. TTestSetup adds custom properties, each with a condition for when it
 * is written. TTestThing keeps its own parent and child links apart from ownership, so components
 * can nest below the root while the root owns them all.
 */
#include "DefinitionFixtures.h"

#include "platform/classes/Filer.h"

namespace qel::test
{

// The names are listed in the same order as the enumerators of TTestAlign and TTestOption.
const TEnumInfo TestAlignInfo{"TTestAlign", {"taNone", "taTop", "taClient"}};
const TEnumInfo TestOptionInfo{"TTestOption", {"toBold", "toItalic", "toWide"}};
const TIdentMap TestTintIdents{"TTestTint", {{"ttRed", 255}, {"ttSystem", -2147483643}}};

const TClassInfo &TTestSetup::StaticClassInfo()
{
    // Height has no default in its entry. The test that checks defaults shows Setup.Height written
    // even at its initial 11.0.
    static const TClassInfo info = TClassBuilder<TTestSetup>("TTestSetup", &TPersistent::StaticClassInfo())
                                       .Enum("Align", &TTestSetup::Align, &TTestSetup::Align, TestAlignInfo, taNone)
                                       .Float("Height", &TTestSetup::Height, &TTestSetup::Height)
                                       .Build();
    return info;
}

void TTestSetup::DefineProperties(TFiler &filer)
{
    // The write condition matches the field's initial 0.5, so an untouched margin is not written.
    filer.DefineProperty(
        "Margin", [this](TReader &r) { Margin = r.ReadFloat(); },
        [this](TWriter &w) { w.WriteFloat(Margin); }, Margin != 0.5);
    // Version is always written, which is why "Setup.Version = v1" appears even for a plain
    // component.
    filer.DefineProperty(
        "Version", [this](TReader &r) { Version = r.ReadIdent(); },
        [this](TWriter &w) { w.WriteIdent(Version); }, true);
    filer.DefineProperty(
        "Serial", [this](TReader &r) { Serial = r.ReadInteger(); }, [this](TWriter &w) { w.WriteInteger(Serial); },
        Serial != 0);
    // The read callback sizes Data from the stream it is given and reads all of it.
    filer.DefineBinaryProperty(
        "Data",
        [this](TStream &s) {
            Data.resize(static_cast<size_t>(s.Size()));
            s.ReadBuffer(Data.data(), s.Size());
        },
        [this](TStream &s) { s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); }, !Data.empty());
}

const TClassInfo &TTestColumn::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TTestColumn>("TTestColumn", &TCollectionItem::StaticClassInfo())
                                       .Integer("Width", &TTestColumn::Width, &TTestColumn::Width, 0)
                                       .String("Title", &TTestColumn::Title, &TTestColumn::Title)
                                       .Build();
    return info;
}

// The collection is given a factory, so every item it creates while reading is a TTestColumn.
TTestThing::TTestThing(TComponent *owner)
    : TComponent(owner), Columns([] { return std::make_unique<TTestColumn>(); })
{
}

const TClassInfo &TTestThing::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TTestThing>("TTestThing", &TComponent::StaticClassInfo())
                                       .Creatable()
                                       .Integer("Count", &TTestThing::Count, &TTestThing::Count, 0)
                                       .Integer("Tint", &TTestThing::Tint, &TTestThing::Tint, 0, &TestTintIdents)
                                       .Integer("Level", &TTestThing::Level, &TTestThing::Level, 0)
                                       .Float("Ratio", &TTestThing::Ratio, &TTestThing::Ratio)
                                       .Boolean("Enabled", &TTestThing::Enabled, &TTestThing::Enabled, true)
                                       .String("Caption", &TTestThing::Caption, &TTestThing::Caption)
                                       .Enum("Align", &TTestThing::Align, &TTestThing::Align, TestAlignInfo, taNone)
                                       .Set("Options", &TTestThing::Options, &TTestThing::Options, TestOptionInfo)
                                       .Component("Buddy", &TTestThing::Buddy, &TTestThing::Buddy)
                                       .Event("OnClick", &TTestThing::OnClick)
                                       .Nested("Setup", &TTestThing::GetSetup)
                                       .Nested("Lines", &TTestThing::GetLines)
                                       .Collection("Columns", &TTestThing::GetColumns)
                                       .Build();
    return info;
}

void TTestThing::SetParentComponent(TComponent *parent)
{
    auto *p = dynamic_cast<TTestThing *>(parent);
    // The link is skipped when one is already set, when the parent is not a TTestThing, or when
    // the parent is the owner. So only components below a non-owner component, such as Deep under
    // Inner, get a Parent. Components directly under the root remain only in the owner's list.
    if (Parent || !p || p == Owner())
        return;
    Parent = p;
    p->Children.push_back(this);
}

void TTestThing::GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root)
{
    // For the root, the children are its owned components. Everywhere else they come from the
    // Children list, which makes Deep appear inside Inner, though root owns it.
    if (this == root) {
        TComponent::GetChildren(proc, root);
        return;
    }
    for (TTestThing *c : Children)
        proc(c);
}

void TTestThing::Loaded()
{
    TComponent::Loaded();
    // Counted after the base Loaded. The definition tests expect exactly one call per component
    // read.
    ++LoadedCalls;
}

void RegisterTestClasses()
{
    // Only TTestThing is registered by name. The fixture calls this again for each test.
    RegisterClass(TTestThing::StaticClassInfo());
}

} // namespace qel::test
