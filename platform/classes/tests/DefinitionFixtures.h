// Classes with one property of every kind, for the definition reader and writer tests.
#pragma once

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/StringList.h"

namespace qel::test
{

enum TTestAlign { taNone, taTop, taClient };
enum TTestOption { toBold, toItalic, toWide };
extern const TEnumInfo TestAlignInfo;
extern const TEnumInfo TestOptionInfo;
extern const TIdentMap TestTintIdents; // ttRed 255, ttSystem -2147483643

// A nested object with published and custom properties (a margin written only when not 0.5, a
// version identifier always written, binary data when there is any).
class TTestSetup : public TPersistent
{
    QEL_CLASS_INFO()
public:
    TTestAlign Align = taNone;
    double Height = 11.0;
    double Margin = 0.5;
    AnsiString Version = "v1";
    int Serial = 0; // a custom integer, written when not 0
    std::vector<uint8_t> Data;
    void DefineProperties(TFiler &filer) override;
};

class TTestColumn : public TCollectionItem
{
    QEL_CLASS_INFO()
public:
    int Width = 0;
    AnsiString Title;
};

class TTestThing : public TComponent
{
    QEL_CLASS_INFO()
public:
    explicit TTestThing(TComponent *owner);
    int Count = 0;
    int32_t Tint = 0;  // an integer that also reads the identifiers of TestTintIdents
    uint8_t Level = 0; // an integer of a narrower type
    double Ratio = 0;
    bool Enabled = true;
    AnsiString Caption;
    TTestAlign Align = taNone;
    uint32_t Options = 0;
    TTestThing *Buddy = nullptr;
    TNotifyEvent OnClick;
    TTestSetup Setup;
    TStringList Lines;
    TCollection Columns;
    TTestThing *Parent = nullptr;
    std::vector<TTestThing *> Children;
    int LoadedCalls = 0;

    TTestSetup *GetSetup() { return &Setup; }
    TStringList *GetLines() { return &Lines; }
    TCollection *GetColumns() { return &Columns; }
    TComponent *GetParentComponent() const override { return Parent; }
    void SetParentComponent(TComponent *parent) override;
    void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root) override;
    void Loaded() override;
};

void RegisterTestClasses();

} // namespace qel::test
